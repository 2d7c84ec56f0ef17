#include "frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QTextCursor>
#include <QValidator>

#include <algorithm>
#include <span>

#include "framework.h"
#include "inputrules.h"
#include "storedtext.h"

// The window's icon lives in the editor library's resources; a static library's resources are
// linked in only when something names them. Registered once per process.
static void InitEditorResources() {
    static bool registered = false;
    if (registered) return;
    Q_INIT_RESOURCE(editor);
    registered = true;
}

namespace {

namespace fields = army::ArmyFields;

constexpr int kClientWidth = 554;
constexpr int kClientHeight = 250;
// The name a new unit gets, in the name field at start and by Create New.
constexpr char kNewUnitName[] = "New Unit";

// Where each field and its label sit in the client area, in tab order.
struct Placement {
    const char* control;
    int x, y, width, height;
    const char* label;  // nullptr: the field shares the label of the field before it
    const char* labelText;
    int labelX, labelY;
};

constexpr Placement kLayout[] = {
    {"txtName", 8, 21, 121, 21, "txtNameLabel", "Name", 8, 5},
    {"edStrength", 251, 20, 43, 21, "Label7", "Strength", 250, 4},
    {"edHits", 312, 21, 43, 21, "Label6", "Hits", 314, 4},
    {"edMove", 371, 21, 43, 21, "Label5", "Move", 374, 4},
    {"edView", 430, 21, 43, 21, "Label4", "View", 434, 4},
    {"edMedal", 488, 21, 43, 21, "Label2", "Medal", 488, 4},
    {"edCost", 252, 65, 43, 21, "Label10", "Cost", 253, 50},
    {"edTurns", 313, 64, 43, 21, "Label9", "Turns", 313, 50},
    {"edSetup", 370, 64, 43, 21, "Label8", "Setup", 373, 50},
    {"edUpkeep", 430, 64, 43, 21, "Label3", "Upkeep", 434, 49},
    {"cbSpecial", 251, 112, 110, 21, "Label11", "Special Ability", 253, 97},
    {"edSpecial", 369, 112, 43, 21, "Label17", "Value", 370, 98},
    {"cbCombatBonus", 252, 158, 110, 21, "Label15", "Combat Bonus", 253, 143},
    {"edCombat", 369, 158, 43, 21, "Label16", "Value", 370, 143},
    {"cbRace1", 436, 112, 97, 21, "Label19", "Race", 436, 97},
    {"cbRace2", 436, 158, 97, 21, "Label18", "Second Race", 436, 143},
    {"cbMoveBonus1", 9, 208, 97, 21, "Label21", "Move bonuses", 11, 192},
    {"cbMoveBonus2", 123, 208, 97, 21, nullptr, nullptr, 0, 0},
    {"cbMoveBonus3", 237, 208, 97, 21, nullptr, nullptr, 0, 0},
    {"cbMoveBonus4", 355, 208, 97, 21, nullptr, nullptr, 0, 0},
    {"cbMoveSound", 9, 158, 76, 21, "Label13", "Move Sound", 12, 144},
    {"edSounds", 93, 158, 40, 21, "Label12", "Sounds", 95, 142},
    {"cbFacing", 143, 158, 76, 21, "Label14", "Facing", 146, 142},
    {"txtDescription", 8, 67, 209, 72, "lbDescription", "Description (0/128)", 8, 48},
    {"edSign", 145, 21, 71, 21, "Label20", "Sign", 146, 4},
};

// Names a screen reader announces where the label alone would be ambiguous or shared.
struct AccessibleName {
    const char* control;
    const char* name;
};
constexpr AccessibleName kAccessibleNames[] = {
    {"edSpecial", "Special Ability Value"}, {"edCombat", "Combat Bonus Value"},
    {"cbMoveBonus1", "Move bonus 1"},       {"cbMoveBonus2", "Move bonus 2"},
    {"cbMoveBonus3", "Move bonus 3"},       {"cbMoveBonus4", "Move bonus 4"},
    {"txtDescription", "Description"},
};

// A path from a dialog, spelled as the file system spells it.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Sets a text only when it differs: setting a field to the text it already has is no change.
void SetText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

// Tahoma where installed; else a font of the same widths (Liberation Sans), so every list
// entry fits its list as laid out; else the system's sans-serif. Always 8 points.
QFont ChooseWindowFont() {
    QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (const QString& candidate : {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")}) {
        if (QFontDatabase::hasFamily(candidate)) {
            family = candidate;
            break;
        }
    }
    QFont font(family);
    font.setPointSize(8);
    return font;
}

// Looking families up costs more than building a field, so the choice is made once.
const QFont& WindowFont() {
    static const QFont font = ChooseWindowFont();
    return font;
}

// The system's style with a slimmer drop-down button on lists, as on the desktop the layout
// was drawn for, so that the longest entries ("2B Group lighting") fit the narrow lists.
class CompactListStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        if (control == CC_ComboBox && (sub == SC_ComboBoxArrow || sub == SC_ComboBoxEditField)) {
            constexpr int kButton = 15;
            constexpr int kFrame = 2;
            const QRect r = option->rect;
            const QRect rect = sub == SC_ComboBoxArrow
                                   ? QRect(r.right() - kButton + 1, r.top(), kButton, r.height())
                                   : QRect(r.left() + kFrame, r.top() + kFrame,
                                           r.width() - kButton - kFrame, r.height() - 2 * kFrame);
            return visualRect(option->direction, r, rect);
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
};

// The lists' slimmer button comes from a proxy of the application's style, installed once: a
// style set on each list instead would make every list build its popup at once.
void UseCompactListStyle() {
    if (dynamic_cast<CompactListStyle*>(QApplication::style())) return;
    QApplication::setStyle(new CompactListStyle(QApplication::style()->name()));
}

// The program's icon from the editor's resources; each size is decoded only when the window
// system first asks for it, not while the window is being built.
class ResourceIconEngine : public QIconEngine {
  public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        Source& source = SourceFor(size);
        if (source.pixmap.isNull()) source.pixmap.load(source.path);
        if (source.pixmap.size() == size) return source.pixmap;
        return source.pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const Source& source : sources_)
            sizes << source.size;
        return sizes;
    }
    QIconEngine* clone() const override { return new ResourceIconEngine(*this); }

  private:
    struct Source {
        QSize size;
        QString path;
        QPixmap pixmap;
    };
    // The smallest picture at least as large as asked for, else the largest.
    Source& SourceFor(const QSize& size) {
        for (Source& source : sources_) {
            if (source.size.width() >= size.width() && source.size.height() >= size.height()) {
                return source;
            }
        }
        return sources_.back();
    }
    std::array<Source, 2> sources_{{
        {QSize(64, 64), QStringLiteral(":/icons/quorvel-unit-editor-64.png"), {}},
        {QSize(256, 256), QStringLiteral(":/icons/quorvel-unit-editor-256.png"), {}},
    }};
};

}  // namespace

TForm1::TForm1(const std::vector<std::string>& args, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    UseCompactListStyle();
    InitEditorResources();
    setWindowIcon(QIcon(new ResourceIconEngine));
    CreateFields();
    CreateMenu();
    PlaceControls();
    SetCaption(QString::fromUtf8(kNewUnitName));
    framework::Guard(this, [&] { FormCreate(args); });
}

void TForm1::CreateFields() {
    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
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
    edStrength = numericEdits[0];
    edHits = numericEdits[1];
    edMove = numericEdits[2];
    edView = numericEdits[3];
    edMedal = numericEdits[4];
    edCost = numericEdits[5];
    edTurns = numericEdits[6];
    edSetup = numericEdits[7];
    edUpkeep = numericEdits[8];
    edSpecial = numericEdits[9];
    edCombat = numericEdits[10];
    edSounds = numericEdits[11];
    edSign = numericEdits[12];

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

void TForm1::PlaceControls() {
    QWidget* client = centralWidget();
    QWidget* previous = nullptr;
    for (const Placement& p : kLayout) {
        auto* control = client->findChild<QWidget*>(QString::fromUtf8(p.control));
        control->setGeometry(p.x, p.y, p.width, p.height);
        if (p.label) {
            auto* label = new QLabel(client);
            label->setObjectName(QString::fromUtf8(p.label));
            label->setText(QString::fromUtf8(p.labelText));
            label->move(p.labelX, p.labelY);
            label->adjustSize();
            label->setBuddy(control);
            control->setAccessibleName(label->text());
            if (control == txtName) txtNameLabel = label;
            if (control == txtDescription) lbDescription = label;
        }
        if (previous) setTabOrder(previous, control);
        previous = control;
    }
    for (const AccessibleName& a : kAccessibleNames) {
        client->findChild<QWidget*>(QString::fromUtf8(a.control))
            ->setAccessibleName(QString::fromUtf8(a.name));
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
    cbFacing->setCurrentIndex(army::ShownFacingIndex(number(fields::Facing)));
    cbMoveSound->setCurrentIndex(army::ShownMoveSoundIndex(number(fields::MoveSound)));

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
    army::PutNumber(ArmyRec, fields::Facing, army::FacingNumber(cbFacing->currentIndex()));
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
