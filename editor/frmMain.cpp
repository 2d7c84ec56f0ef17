#include "frmMain.h"

#include <QAction>
#include <QComboBox>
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
#include <iterator>
#include <type_traits>

#include "appearance.h"
#include "armyfile.h"
#include "derive.h"
#include "fieldcatalogue.h"
#include "framework.h"
#include "inputrules.h"
#include "integers.h"
#include "layout.h"
#include "localpath.h"
#include "record.h"
#include "storedtext.h"
#include "utf8text.h"

namespace {

namespace fields = army::ArmyFields;

// The name a new unit gets, in the name field at start and by Create New.
constexpr char kNewUnitName[] = "New Unit";

// The catalogue's row of a field the window edits; a field without one does not compile.
consteval const army::EditField* Row(const army::ArmyField& field) {
    for (const army::EditField& row : army::FieldCatalogue) {
        if (row.field.offset == field.offset) return &row;
    }
    throw "the field has no row in the catalogue";
}

// The order in which a save takes the fields into the record, as it always has: the first
// number whose text is no integer stops the save there, with the fields before it taken. The
// sound marker, derived from Sounds, is set after these.
constexpr const army::EditField* kTakenBeforeTheSoundMarker[] = {
    Row(fields::Name),         Row(fields::Description),   Row(fields::Strength),
    Row(fields::Hits),         Row(fields::Move),          Row(fields::View),
    Row(fields::Medal),        Row(fields::Cost),          Row(fields::Turns),
    Row(fields::Setup),        Row(fields::Upkeep),        Row(fields::SpecialCode),
    Row(fields::SpecialValue), Row(fields::CombatTerrain), Row(fields::CombatValue),
    Row(fields::Race),         Row(fields::SecondRace),    Row(fields::MoveBonus1),
    Row(fields::MoveBonus2),   Row(fields::MoveBonus3),    Row(fields::MoveBonus4),
    Row(fields::Facing),       Row(fields::MoveSound),     Row(fields::Sounds),
};
// After the sound marker, every other field (Sign), in tab order.
constexpr auto kTakenAfterTheSoundMarker = [] {
    constexpr std::size_t count =
        army::FieldCatalogue.size() - std::size(kTakenBeforeTheSoundMarker);
    std::array<const army::EditField*, count> rows{};
    std::size_t i = 0;
    for (const army::EditField& row : army::FieldCatalogue) {
        if (std::ranges::find(kTakenBeforeTheSoundMarker, &row) ==
            std::end(kTakenBeforeTheSoundMarker))
            rows[i++] = &row;
    }
    return rows;
}();

// The text of a field's label: the catalogue's label, the description's counter before any
// change.
QString LabelTextOf(const army::EditField& field) {
    if (field.kind == army::ValueKind::Description) return qtfront::DescriptionCounterText(0);
    return qtfront::FromUtf8(field.label);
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

    auto* numericKeyFilter = new qtfront::NumericKeyFilter(this);
    std::size_t numeric = 0;
    for (const army::EditField& field : army::FieldCatalogue) {
        QWidget* control = CreateField(field, client, numericKeyFilter);
        control->setObjectName(qtfront::FromUtf8(field.control));
        fieldControls_[army::TabPosition(field)] = control;
        if (field.kind == army::ValueKind::Number)
            numericEdits[numeric++] = static_cast<QLineEdit*>(control);
    }
    BindControls();
}

// The control of one row of the catalogue, with its input rules.
QWidget* TForm1::CreateField(const army::EditField& field, QWidget* client,
                             QObject* numericKeyFilter) {
    switch (field.kind) {
        case army::ValueKind::Name: {
            auto* edit = new QLineEdit(QString::fromUtf8(kNewUnitName), client);
            edit->setValidator(new qtfront::CodePageValidator(qtfront::kNameLimit, edit));
            return edit;
        }
        case army::ValueKind::Description: {
            auto* edit = new QPlainTextEdit(client);
            edit->setTabChangesFocus(true);
            edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            connect(new qtfront::DescriptionRules(edit), &qtfront::DescriptionRules::changed, this,
                    [this](std::size_t stored) {
                        framework::Guard(this, [&] { txtDescriptionChange(stored); });
                    });
            return edit;
        }
        case army::ValueKind::Number: {
            auto* edit = new QLineEdit(qtfront::FromUtf8(field.initialText), client);
            edit->setMaxLength(field.limit);
            edit->setAttribute(Qt::WA_InputMethodEnabled, false);
            edit->installEventFilter(numericKeyFilter);
            edit->installEventFilter(this);
            connect(edit, &QLineEdit::textChanged, this, [this, edit, &field] {
                framework::Guard(this, [&] { txtNumericChange(edit, field); });
            });
            return edit;
        }
        default: {
            auto* list = new QComboBox(client);
            for (std::string_view entry : field.entries)
                list->addItem(qtfront::FromUtf8(entry));
            list->setCurrentIndex(0);
            return list;
        }
    }
}

// Each control member is the control of the catalogue's row of its name. A member whose name
// has no row stops the program at once, in every build: the window cannot work without it.
void TForm1::BindControls() {
#define QUORVEL_BIND(member) member = Named<std::remove_pointer_t<decltype(member)>>(#member)
    QUORVEL_BIND(txtName);
    QUORVEL_BIND(txtDescription);
    QUORVEL_BIND(edStrength);
    QUORVEL_BIND(edHits);
    QUORVEL_BIND(edMove);
    QUORVEL_BIND(edView);
    QUORVEL_BIND(edMedal);
    QUORVEL_BIND(edCost);
    QUORVEL_BIND(edTurns);
    QUORVEL_BIND(edSetup);
    QUORVEL_BIND(edUpkeep);
    QUORVEL_BIND(edSpecial);
    QUORVEL_BIND(edCombat);
    QUORVEL_BIND(edSounds);
    QUORVEL_BIND(edSign);
    QUORVEL_BIND(cbSpecial);
    QUORVEL_BIND(cbCombatBonus);
    QUORVEL_BIND(cbRace1);
    QUORVEL_BIND(cbRace2);
    QUORVEL_BIND(cbMoveSound);
    QUORVEL_BIND(cbFacing);
    QUORVEL_BIND(cbMoveBonus1);
    QUORVEL_BIND(cbMoveBonus2);
    QUORVEL_BIND(cbMoveBonus3);
    QUORVEL_BIND(cbMoveBonus4);
#undef QUORVEL_BIND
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
    auto* widget = centralWidget()->findChild<Widget*>(qtfront::FromUtf8(name));
    if (!widget)
        qFatal("the window has no control %.*s", static_cast<int>(name.size()), name.data());
    return widget;
}

QWidget* TForm1::ControlOf(const army::EditField& field) const {
    return fieldControls_[army::TabPosition(field)];
}

void TForm1::PlaceControls() {
    QWidget* client = centralWidget();
    QWidget* previous = nullptr;
    for (const army::EditField& field : army::FieldCatalogue) {
        const editor::Placement& p = *editor::PlacementOf(field.control);
        QWidget* control = ControlOf(field);
        control->setGeometry(p.x, p.y, p.width, p.height);
        if (p.label) {
            auto* label = new QLabel(client);
            label->setObjectName(QString::fromUtf8(p.label));
            label->setText(LabelTextOf(field));
            label->move(p.labelX, p.labelY);
            label->adjustSize();
            label->setBuddy(control);
            if (control == txtDescription) lbDescription = label;
        }
        control->setAccessibleName(qtfront::FromUtf8(field.name));
        if (previous) setTabOrder(previous, control);
        previous = control;
    }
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
    for (const army::EditField& field : army::FieldCatalogue)
        ShowField(field);
    SetCaptionFromRecord();
}

void TForm1::ShowField(const army::EditField& field) {
    QWidget* control = ControlOf(field);
    switch (field.kind) {
        case army::ValueKind::Name:
            SetText(txtName, qtfront::ShownText(army::FieldToStr(ArmyRec, field.field)));
            return;
        case army::ValueKind::Description: {
            const QString description =
                qtfront::ShownDescription(army::FieldToStr(ArmyRec, field.field));
            if (qtfront::DescriptionShown(*txtDescription) != description) {
                txtDescription->setPlainText(description);
            }
            return;
        }
        case army::ValueKind::Number:
            SetText(static_cast<QLineEdit*>(control),
                    QString::number(army::GetNumber(ArmyRec, field.field)));
            return;
        default: {
            auto* list = static_cast<QComboBox*>(control);
            // The special ability's list starts over from its first entry.
            if (field.kind == army::ValueKind::Special) list->setCurrentIndex(0);
            list->setCurrentIndex(army::ShownEntry(ArmyRec, field, list->currentIndex()));
        }
    }
}

void TForm1::CollectArmy(const std::string& path) {
    for (const army::EditField* field : kTakenBeforeTheSoundMarker)
        CollectField(*field);
    army::PutNumber(ArmyRec, fields::SoundMarker,
                    army::SoundMarkerFor(army::GetNumber(ArmyRec, fields::Sounds)));
    for (const army::EditField* field : kTakenAfterTheSoundMarker)
        CollectField(*field);
    army::StrToField(ArmyRec, fields::FileStem, army::FileStemOf(path));
}

// A number's text that is no integer throws ConvertError; the special ability's value alone
// takes an empty text as 0.
void TForm1::CollectField(const army::EditField& field) {
    QWidget* control = ControlOf(field);
    switch (field.kind) {
        case army::ValueKind::Name:
            army::StrToField(ArmyRec, field.field, qtfront::StoredText(txtName->text()));
            return;
        case army::ValueKind::Description:
            army::StrToField(
                ArmyRec, field.field,
                qtfront::StoredDescription(qtfront::DescriptionShown(*txtDescription)));
            return;
        case army::ValueKind::Number: {
            const QString text = static_cast<QLineEdit*>(control)->text();
            const bool emptyIsZero = field.field.offset == fields::SpecialValue.offset;
            army::PutNumber(ArmyRec, field.field,
                            emptyIsZero && text.isEmpty() ? 0 : army::StrToInt(text.toStdString()));
            return;
        }
        default:
            army::PutEntry(ArmyRec, field, static_cast<QComboBox*>(control)->currentIndex());
    }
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
    const std::string path = qtfront::LocalPath(*chosen);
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
    const std::string path = qtfront::LocalPath(*chosen);
    SaveArmy(path);
    ArmyFileName = path;
    miSave->setEnabled(true);
    SetCaptionFromRecord();
}

void TForm1::miExitClick() {
    close();
}

void TForm1::SetCaptionFromRecord() {
    SetCaption(qtfront::ShownText(army::FieldToStr(ArmyRec, fields::Name)));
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
        qtfront::CountsAsLeaving(static_cast<QFocusEvent*>(event)->reason())) {
        framework::Guard(this, [&] { NumericExit(edit); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::txtNumericChange(QLineEdit* edit, const army::EditField& field) {
    if (const auto shown = qtfront::NumericChangeText(edit->text(), edit->hasFocus(), field)) {
        edit->setText(*shown);
        edit->setCursorPosition(0);
    }
}

void TForm1::NumericExit(QLineEdit* edit) {
    if (edit->text().isEmpty()) edit->setText(qtfront::kLeftEmptyText);
}

void TForm1::txtDescriptionChange(std::size_t storedLength) {
    lbDescription->setText(qtfront::DescriptionCounterText(storedLength));
    lbDescription->adjustSize();
}
