#include "frmMain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>

#include <algorithm>
#include <span>

#include "appearance.h"
#include "framework.h"
#include "inputrules.h"
#include "layout.h"
#include "storedtext.h"

namespace {

namespace fields = army::ArmyFields;

// The name a new unit gets, in the name field at start and by Create New.
constexpr char kNewUnitName[] = "New Unit";

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The row of NumericFields of a control; a name without a row stops the program.
const army::NumericField& NumericFieldOf(std::string_view control) {
    for (const army::NumericField& field : army::NumericFields) {
        if (field.control == control) return field;
    }
    qFatal("no numeric field is named %.*s", static_cast<int>(control.size()), control.data());
}

// The text of a label the layout leaves to the field: a numeric field's label from its row,
// the description's counter before any change.
QString LabelTextOf(std::string_view control) {
    if (control == "txtDescription") return editor::DescriptionCounterText(0);
    return Text(NumericFieldOf(control).label);
}

// A path from a dialog, spelled as the file system spells it.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Sets a text only when it differs: setting a field to the text it already has is no change.
void SetText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

}  // namespace

TForm1::TForm1(const std::vector<std::string>& args, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(editor::WindowFont());
    editor::UseCompactListStyle();
    setWindowIcon(editor::ProgramIcon());
    CreateFields();
    CreateMenu();
    PlaceControls();
    SetCaption(QString::fromUtf8(kNewUnitName));
    framework::Guard(this, [&] { FormCreate(args); });
}

void TForm1::CreateFields() {
    auto* client = new QWidget(this);
    client->setFixedSize(editor::kClientWidth, editor::kClientHeight);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    txtName = new QLineEdit(QString::fromUtf8(kNewUnitName), client);
    txtName->setValidator(new editor::CodePageValidator(editor::kNameLimit, txtName));

    txtDescription = new QPlainTextEdit(client);
    txtDescription->setTabChangesFocus(true);
    txtDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(new editor::DescriptionRules(txtDescription), &editor::DescriptionRules::changed, this,
            [this](std::size_t stored) {
                framework::Guard(this, [&] { txtDescriptionChange(stored); });
            });

    auto* numericKeyFilter = new editor::NumericKeyFilter(this);
    for (std::size_t i = 0; i < army::NumericFields.size(); ++i) {
        const army::NumericField& field = army::NumericFields[i];
        auto* edit = new QLineEdit(QString::fromUtf8(field.initialText), client);
        edit->setObjectName(QString::fromUtf8(field.control));
        edit->setMaxLength(field.limit);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(numericKeyFilter);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, edit, &field] {
            framework::Guard(this, [&] { txtNumericChange(edit, field); });
        });
        numericEdits[i] = edit;
    }
    BindNumericEdits();

    auto list = [client](std::span<const std::string_view> entries) {
        auto* combo = new QComboBox(client);
        for (std::string_view entry : entries)
            combo->addItem(QString::fromUtf8(entry));
        combo->setCurrentIndex(0);
        return combo;
    };
    cbSpecial = list(army::SpecialAbilities);
    cbCombatBonus = list(army::CombatBonusTerrains);
    cbRace1 = list(army::Races);
    cbRace2 = list(army::Races);
    cbMoveSound = list(army::MoveSounds);
    cbFacing = list(army::Facings);
    cbMoveBonus1 = list(army::MoveBonuses);
    cbMoveBonus2 = list(army::MoveBonuses);
    cbMoveBonus3 = list(army::MoveBonuses);
    cbMoveBonus4 = list(army::MoveBonuses);

    const std::pair<QWidget*, const char*> names[] = {
        {txtName, "txtName"},           {txtDescription, "txtDescription"},
        {cbSpecial, "cbSpecial"},       {cbCombatBonus, "cbCombatBonus"},
        {cbRace1, "cbRace1"},           {cbRace2, "cbRace2"},
        {cbMoveSound, "cbMoveSound"},   {cbFacing, "cbFacing"},
        {cbMoveBonus1, "cbMoveBonus1"}, {cbMoveBonus2, "cbMoveBonus2"},
        {cbMoveBonus3, "cbMoveBonus3"}, {cbMoveBonus4, "cbMoveBonus4"},
    };
    for (const auto& [widget, name] : names)
        widget->setObjectName(QString::fromUtf8(name));
}

// Each numeric member names the row of NumericFields whose edit it is. A member whose name has
// no row stops the program at once, in every build: the window cannot work without it.
void TForm1::BindNumericEdits() {
    const std::pair<QLineEdit * TForm1::*, std::string_view> members[] = {
        {&TForm1::edStrength, "edStrength"}, {&TForm1::edHits, "edHits"},
        {&TForm1::edMove, "edMove"},         {&TForm1::edView, "edView"},
        {&TForm1::edMedal, "edMedal"},       {&TForm1::edCost, "edCost"},
        {&TForm1::edTurns, "edTurns"},       {&TForm1::edSetup, "edSetup"},
        {&TForm1::edUpkeep, "edUpkeep"},     {&TForm1::edSpecial, "edSpecial"},
        {&TForm1::edCombat, "edCombat"},     {&TForm1::edSounds, "edSounds"},
        {&TForm1::edSign, "edSign"},
    };
    static_assert(std::size(members) == army::NumericFields.size());
    for (const auto& [member, control] : members)
        this->*member = Named<QLineEdit>(NumericFieldOf(control).control);
}

void TForm1::CreateMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    miFile = MainMenu1->addMenu(QStringLiteral("&File"));
    miFile->setObjectName(QStringLiteral("miFile"));
    miCreateNew = miFile->addAction(QStringLiteral("&Create New"));
    miOpen = miFile->addAction(QStringLiteral("&Open"));
    miSave = miFile->addAction(QStringLiteral("&Save"));
    miSaveAs = miFile->addAction(QStringLiteral("Save &As..."));
    N1 = miFile->addSeparator();
    miExit = miFile->addAction(QStringLiteral("&Exit"));
    miCreateNew->setObjectName(QStringLiteral("miCreateNew"));
    miOpen->setObjectName(QStringLiteral("miOpen"));
    miSave->setObjectName(QStringLiteral("miSave"));
    miSaveAs->setObjectName(QStringLiteral("miSaveAs"));
    N1->setObjectName(QStringLiteral("N1"));
    miExit->setObjectName(QStringLiteral("miExit"));
    miSave->setEnabled(false);

    const std::pair<QAction*, void (TForm1::*)()> commands[] = {
        {miCreateNew, &TForm1::miCreateNewClick}, {miOpen, &TForm1::miOpenClick},
        {miSave, &TForm1::miSaveClick},           {miSaveAs, &TForm1::miSaveAsClick},
        {miExit, &TForm1::miExitClick},
    };
    for (const auto& [action, command] : commands) {
        connect(action, &QAction::triggered, this,
                [this, command = command] { framework::Guard(this, [&] { (this->*command)(); }); });
    }
}

// A file dialog starts in the folder Qt picks for a new one, which after a dialog was used is
// the folder last visited in it. Both dialogs start where the first one made started, as when
// they were made together.
QFileDialog* TForm1::CreateDialog(const char* name, bool save) {
    const QFileDialog::AcceptMode mode = save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen;
    auto* dialog = new QFileDialog(this);
    if (dialogStartFolder_.isEmpty()) {
        dialogStartFolder_ = dialog->directory().absolutePath();
    } else {
        dialog->setDirectory(dialogStartFolder_);
    }
    dialog->setObjectName(QString::fromUtf8(name));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Quorvel Army (*.arm)"));
    dialog->setDefaultSuffix(QStringLiteral("arm"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, mode == QFileDialog::AcceptOpen);
    return dialog;
}

QFileDialog& TForm1::OpenDialog() {
    if (!dlgOpen) dlgOpen = CreateDialog("dlgOpen", false);
    return *dlgOpen;
}

QFileDialog& TForm1::SaveDialog() {
    if (!dlgSave) dlgSave = CreateDialog("dlgSave", true);
    return *dlgSave;
}

template <typename Widget>
Widget* TForm1::Named(std::string_view name) const {
    auto* widget = centralWidget()->findChild<Widget*>(Text(name));
    if (!widget)
        qFatal("the window has no control %.*s", static_cast<int>(name.size()), name.data());
    return widget;
}

void TForm1::PlaceControls() {
    QWidget* client = centralWidget();
    QWidget* previous = nullptr;
    for (const editor::Placement& p : editor::kLayout) {
        auto* control = Named<QWidget>(p.control);
        control->setGeometry(p.x, p.y, p.width, p.height);
        if (p.label) {
            auto* label = new QLabel(client);
            label->setObjectName(QString::fromUtf8(p.label));
            label->setText(p.labelText ? QString::fromUtf8(p.labelText) : LabelTextOf(p.control));
            label->move(p.labelX, p.labelY);
            label->adjustSize();
            label->setBuddy(control);
            control->setAccessibleName(label->text());
            if (control == txtDescription) lbDescription = label;
        }
        if (previous) setTabOrder(previous, control);
        previous = control;
    }
    for (const army::AccessibleName& a : army::AccessibleNames)
        Named<QWidget>(a.control)->setAccessibleName(Text(a.name));
    txtName->setFocus(Qt::OtherFocusReason);
    txtName->selectAll();

    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TForm1::FormCreate(const std::vector<std::string>& args) {
    if (args.empty()) return;
    ArmyFileName = args.front();
    if (!army::FileExists(ArmyFileName)) {
        framework::Beep();
        return;
    }
    army::ReadArmyFile(ArmyFileName, ArmyRec);
    miSave->setEnabled(true);
    LoadArmy();
}

void TForm1::LoadArmy() {
    SetText(txtName, editor::ShownText(army::FieldToStr(ArmyRec, fields::Name)));
    const QString description =
        editor::ShownDescription(army::FieldToStr(ArmyRec, fields::Description));
    if (editor::DescriptionShown(*txtDescription) != description) {
        txtDescription->setPlainText(description);
    }
    SetCaptionFromRecord();

    auto show = [this](QLineEdit* edit, const army::ArmyField& field) {
        SetText(edit, QString::number(army::GetNumber(ArmyRec, field)));
    };
    show(edStrength, fields::Strength);
    show(edHits, fields::Hits);
    show(edMove, fields::Move);
    show(edView, fields::View);
    show(edMedal, fields::Medal);
    show(edCost, fields::Cost);
    show(edTurns, fields::Turns);
    show(edSetup, fields::Setup);
    show(edUpkeep, fields::Upkeep);
    show(edCombat, fields::CombatValue);
    show(edSpecial, fields::SpecialValue);

    auto number = [this](const army::ArmyField& field) { return army::GetNumber(ArmyRec, field); };
    auto text = [this](const army::ArmyField& field) { return army::FieldToStr(ArmyRec, field); };
    cbSpecial->setCurrentIndex(0);
    cbSpecial->setCurrentIndex(army::ShownSpecialIndex(number(fields::SpecialCode)));
    cbCombatBonus->setCurrentIndex(army::ShownTerrainIndex(text(fields::CombatTerrain)));
    cbRace1->setCurrentIndex(army::ShownRaceIndex(text(fields::Race), cbRace1->currentIndex()));
    cbRace2->setCurrentIndex(
        army::ShownRaceIndex(text(fields::SecondRace), cbRace2->currentIndex()));
    cbMoveBonus1->setCurrentIndex(army::ShownMoveBonusIndex(text(fields::MoveBonus1)));
    cbMoveBonus2->setCurrentIndex(army::ShownMoveBonusIndex(text(fields::MoveBonus2)));
    cbMoveBonus3->setCurrentIndex(army::ShownMoveBonusIndex(text(fields::MoveBonus3)));
    cbMoveBonus4->setCurrentIndex(army::ShownMoveBonusIndex(text(fields::MoveBonus4)));
    cbFacing->setCurrentIndex(army::FacingIndex(number(fields::Facing)));
    cbMoveSound->setCurrentIndex(army::MoveSoundIndex(number(fields::MoveSound)));

    show(edSounds, fields::Sounds);
    show(edSign, fields::Sign);
}

void TForm1::CollectArmy(const std::string& path) {
    auto parse = [this](const QLineEdit* edit, const army::ArmyField& field) {
        army::PutNumber(ArmyRec, field, army::StrToInt(edit->text().toStdString()));
    };
    auto lowerCaseOf = [](const QComboBox* list) {
        return army::LowerCase(list->currentText().toStdString());
    };

    army::StrToField(ArmyRec, fields::Name, editor::StoredName(txtName->text()));
    army::StrToField(ArmyRec, fields::Description,
                     editor::StoredDescription(editor::DescriptionShown(*txtDescription)));
    parse(edStrength, fields::Strength);
    parse(edHits, fields::Hits);
    parse(edMove, fields::Move);
    parse(edView, fields::View);
    parse(edMedal, fields::Medal);
    parse(edCost, fields::Cost);
    parse(edTurns, fields::Turns);
    parse(edSetup, fields::Setup);
    parse(edUpkeep, fields::Upkeep);
    army::PutNumber(ArmyRec, fields::SpecialCode,
                    army::SpecialCodeOf(cbSpecial->currentText().toStdString()));
    if (edSpecial->text().isEmpty()) {
        army::PutNumber(ArmyRec, fields::SpecialValue, 0);
    } else {
        parse(edSpecial, fields::SpecialValue);
    }
    const int terrain = cbCombatBonus->currentIndex();
    army::StrToField(
        ArmyRec, fields::CombatTerrain,
        terrain == army::kNoEntry ? std::string() : army::StoredName(army::TerrainList, terrain));
    parse(edCombat, fields::CombatValue);
    army::StrToField(ArmyRec, fields::Race, lowerCaseOf(cbRace1));
    army::StrToField(ArmyRec, fields::SecondRace, lowerCaseOf(cbRace2));
    army::StrToField(ArmyRec, fields::MoveBonus1, lowerCaseOf(cbMoveBonus1));
    army::StrToField(ArmyRec, fields::MoveBonus2, lowerCaseOf(cbMoveBonus2));
    army::StrToField(ArmyRec, fields::MoveBonus3, lowerCaseOf(cbMoveBonus3));
    army::StrToField(ArmyRec, fields::MoveBonus4, lowerCaseOf(cbMoveBonus4));
    army::PutNumber(ArmyRec, fields::Facing, cbFacing->currentIndex());
    army::PutNumber(ArmyRec, fields::MoveSound, army::MoveSoundNumber(cbMoveSound->currentIndex()));
    parse(edSounds, fields::Sounds);
    army::PutNumber(ArmyRec, fields::SoundMarker,
                    army::SoundMarkerFor(army::GetNumber(ArmyRec, fields::Sounds)));
    parse(edSign, fields::Sign);
    army::StrToField(ArmyRec, fields::FileStem, army::FileStemOf(path));
}

void TForm1::SaveArmy(const std::string& path) {
    CollectArmy(path);
    army::WriteArmyFile(path, ArmyRec);
}

void TForm1::miCreateNewClick() {
    miSave->setEnabled(false);
    army::ClearRecord(ArmyRec);
    army::StrToField(ArmyRec, fields::Name, kNewUnitName);
    army::PutNumber(ArmyRec, fields::MoveSound, 1);
    LoadArmy();
}

// A failed read changes nothing: the file name, the Save item and the fields change only once
// the whole record was read.
void TForm1::miOpenClick() {
    const std::optional<QString> chosen = framework::ExecFileDialog(OpenDialog());
    if (!chosen) return;
    const std::string path = LocalPath(*chosen);
    army::ReadArmyFile(path, ArmyRec);
    ArmyFileName = path;
    miSave->setEnabled(true);
    LoadArmy();
}

void TForm1::miSaveClick() {
    SaveArmy(ArmyFileName);
    SetCaptionFromRecord();
}

// A failed save changes nothing but the record: the file name, the Save item and the caption
// change only once the file was written.
void TForm1::miSaveAsClick() {
    const std::optional<QString> chosen = framework::ExecFileDialog(SaveDialog());
    if (!chosen) return;
    const std::string path = LocalPath(*chosen);
    SaveArmy(path);
    ArmyFileName = path;
    miSave->setEnabled(true);
    SetCaptionFromRecord();
}

void TForm1::miExitClick() {
    close();
}

void TForm1::SetCaptionFromRecord() {
    SetCaption(editor::ShownText(army::FieldToStr(ArmyRec, fields::Name)));
}

// The name as it is, then the application's title. Qt takes "[*]" in a title as the place of
// its modified marker and shows "[*][*]" as "[*]", so the name's own "[*]" are doubled.
void TForm1::SetCaption(QString name) {
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(name + QStringLiteral(" - ") + QGuiApplication::applicationDisplayName());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::FocusOut &&
        std::find(numericEdits.begin(), numericEdits.end(), edit) != numericEdits.end() &&
        editor::CountsAsLeaving(static_cast<QFocusEvent*>(event)->reason())) {
        framework::Guard(this, [&] { NumericExit(edit); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::txtNumericChange(QLineEdit* edit, const army::NumericField& field) {
    if (const auto shown = editor::NumericChangeText(edit->text(), edit->hasFocus(), field)) {
        edit->setText(*shown);
        edit->setCursorPosition(0);
    }
}

void TForm1::NumericExit(QLineEdit* edit) {
    if (edit->text().isEmpty()) edit->setText(editor::kLeftEmptyText);
}

void TForm1::txtDescriptionChange(std::size_t storedLength) {
    lbDescription->setText(editor::DescriptionCounterText(storedLength));
    lbDescription->adjustSize();
}
