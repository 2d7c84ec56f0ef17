// Reviewing the unsaved edits before a save (File > Review Changes...: the list, Revert Row and
// Revert Cell, the question a save of many files asks), and comparing the folder with a base
// folder (File > Compare With Folder...: the marked cells, the added and removed rows, Changed
// Only, and a base that no save touches).
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <set>

#include "changelist.h"
#include "columns.h"
#include "reviewdialog.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

namespace {

// Reads a cell through the filter, so row counts rows as the view shows them after sorting and
// filtering, not in the model's own order.
QString Cell(roster::RosterWindow& w, int row, const char* field, int role = Qt::DisplayRole) {
    return w.Filter().index(row, ColumnOfField(field)).data(role).toString();
}

QAction* Action(roster::RosterWindow& w, const char* name) {
    // Finds the window's action by its object name.
    return w.findChild<QAction*>(name);
}

// Types a value into a cell as a user does and stores it with Return.
void TypeIntoCell(roster::RosterWindow& w, int row, const char* field, const QString& keys) {
    GoToCell(w, row, ColumnOfField(field));
    // The first key goes to the view, where it opens the cell's editor and is typed into it; the
    // rest then go straight to that editor.
    QTest::keyClicks(w.View(), keys.left(1));
    // The editor open on the current cell. Without one the case fails here.
    QWidget* editor = w.View()->indexWidget(w.View()->currentIndex());
    QVERIFY(editor);
    QTest::keyClicks(editor, keys.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the stored value reach the model before the caller reads it.
    QCoreApplication::processEvents();
}

// Opens a list cell with F2 and goes down its entries to `entry`, then stores it with Return.
void ChooseEntry(roster::RosterWindow& w, int row, const char* field, const QString& entry) {
    GoToCell(w, row, ColumnOfField(field));
    // F2 opens the cell's editor, a list box found by its object name.
    QTest::keyClick(w.View(), Qt::Key_F2);
    auto* list = w.View()->findChild<QComboBox*>("listCellEditor");
    QVERIFY(list);
    // Home goes to the first entry, then Down moves one entry at a time, at most once per entry.
    // An entry not on the list ends on the last one and fails the comparison below.
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < list->count() && list->currentText() != entry; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), entry);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Edits a field of a row by what kind it is: a list by its entries, the others by typing.
void Edit(roster::RosterWindow& w, int row, const char* field, const QString& value) {
    // A field with list entries is a list cell; every other field takes typed text.
    if (!roster::FieldOfColumn(ColumnOfField(field)).entries.empty()) {
        ChooseEntry(w, row, field, value);
    } else {
        TypeIntoCell(w, row, field, value);
    }
}

roster::ReviewDialog* OpenReview(roster::RosterWindow& w) {
    Action(w, "reviewChanges")->trigger();
    // The dialog the action opened, or null. A dialog that never shows on screen also gives null,
    // so a caller's QVERIFY covers both cases.
    roster::ReviewDialog* review = w.Review();
    if (review && !QTest::qWaitForWindowExposed(review)) return nullptr;
    return review;
}

// The review list's lines as the user reads them: each file, then its fields indented.
QStringList ListLines(QTreeWidget* tree) {
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* file = tree->topLevelItem(i);
        lines << file->text(0);
        // Two spaces go before each field's line, as the expected lines are written.
        for (int j = 0; j < file->childCount(); ++j)
            lines << "  " + file->child(j)->text(0);
    }
    return lines;
}

// Clicks a line of the review list: a file's (field < 0) or one of its fields'.
void ClickLine(QTreeWidget* tree, int file, int field = -1) {
    QTreeWidgetItem* item = tree->topLevelItem(file);
    QVERIFY(item);
    if (field >= 0) item = item->child(field);
    QVERIFY(item);
    // The line is scrolled into view first, so the centre of its rectangle is a point on the
    // viewport that the click can hit.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    // A click that missed the line fails here rather than at a button.
    QCOMPARE(tree->currentItem(), item);
}

void Click(QWidget* parent, const char* button) {
    auto* b = parent->findChild<QPushButton*>(button);
    QVERIFY(b);
    // A disabled button would ignore the click silently, so it must be enabled first.
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

// The questions asked before a save, each answered with `answer`, instead of the modal box.
struct SaveQuestions {
    QStringList asked;
    QStringList lines;
    // What every question is answered with: true lets the save go ahead, false cancels it.
    bool answer;
    explicit SaveQuestions(bool a) : answer(a) {
        // While the object lives, every question goes to this function. It records the question
        // and the change list's lines and answers at once; it holds this, so the object must
        // outlive any save that asks.
        roster::SetConfirmSaveFunction(
            [this](QWidget*, const QString& q, const std::vector<roster::FileChanges>& files) {
                asked << q;
                lines = roster::ChangeLines(files);
                return answer;
            });
    }
    // Setting an empty function on destruction removes the hook again.
    ~SaveQuestions() { roster::SetConfirmSaveFunction({}); }
};

// A base folder beside ThreeUnits's: a.arm the same, b.arm with another Strength (3, not 5) and
// another byte the editor does not show, d.arm only here; c.arm is only in the roster's folder.
struct Base {
    QTemporaryDir dir;
    // d is a file only the base has; a and b start as copies of ThreeUnits's records.
    army::TArmyRecord a, b, d = Unit("Dragon", 9, 2000, "dragon");
    explicit Base(const ThreeUnits& units) : a(units.a), b(units.b) {
        army::PutNumber(b, army::ArmyFields::Strength, 3);
        // Flipping every bit of the first Opaque1 byte makes b differ in bytes the table has no
        // column for.
        army::FieldBytes(b, army::ArmyFields::Opaque1)[0] ^= 0xFF;
        WriteFile(dir.filePath("a.arm"), Bytes(a));
        WriteFile(dir.filePath("b.arm"), Bytes(b));
        WriteFile(dir.filePath("d.arm"), Bytes(d));
    }
    // Every file as it was written.
    std::map<QString, std::string> Files() const {
        std::map<QString, std::string> files;
        // Files only, so the snapshot can be compared before and after a save.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            files[name] = ReadFile(dir.filePath(name));
        return files;
    }
};

// The columns of a row whose cells are marked as differing from the base.
QStringList MarkedFields(roster::RosterWindow& w, int row) {
    QStringList fields;
    // Column 0, the file name, is skipped. The loop ends at ColumnCount, before the Base column
    // that comparing adds.
    for (int c = 1; c < roster::ColumnCount(); ++c) {
        if (w.Filter().index(row, c).data(roster::kBaseDiffersRole).toBool())
            fields << QString::fromUtf8(roster::FieldOfColumn(c).column);
    }
    return fields;
}

}  // namespace

class ReviewTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void listsEachChangedField_data();
    void listsEachChangedField();
    void listFollowsTheEditsWhileOpen();
    void revertCellFromTheList();
    void revertRowFromTheList();
    void saveAsksOnceAboveTheLimit_data();
    void saveAsksOnceAboveTheLimit();
    void limitIsKeptInTheSettings();
    void changedCellTipGivesTheSavedValue_data();
    void changedCellTipGivesTheSavedValue();
    void compareMarksCellsAndRows();
    void compareAgreesWithQuorvelArmDiff();
    void markFollowsTheEdits();
    void removedRowsAreReadOnlyAndNeverSaved();
    void changedOnlyKeepsTheRowsThatDiffer();
    void stopComparing();

  private:
    // The folder that holds this run's settings file, set up once in initTestCase.
    QTemporaryDir settings_;
};

void ReviewTest::initTestCase() {
    // Settings of this run's own, never the user's nor another test program's running beside: in
    // a file of this run's folder, also on Windows, whose own settings are one registry key that
    // every test process would share.
    QVERIFY(settings_.isValid());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_.path());
}

void ReviewTest::init() {
    // Cleared before each case, so an ask limit typed in one case, such as the 5 of
    // limitIsKeptInTheSettings, cannot reach another case that expects the default of 20.
    QSettings().clear();
}

void ReviewTest::listsEachChangedField_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("lines");
    // Each row gives the file's line and its one field's line, written as "Field: saved ->
    // edited".
    QTest::newRow("number") << 0 << "Strength"
                            << "7" << QStringList({"a.arm", "  Strength: 2 -> 7"});
    QTest::newRow("list") << 1 << "Race"
                          << "Dwarf" << QStringList({"b.arm", "  Race: Human -> Dwarf"});
    QTest::newRow("text") << 2 << "Name"
                          << "Drake" << QStringList({"c.arm", "  Name: Wyvern -> Drake"});
}

void ReviewTest::listsEachChangedField() {
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, lines);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    // toLatin1 makes a temporary array that lives to the end of the full expression, so its
    // constData stays valid while Edit runs.
    Edit(*w, row, field.toLatin1().constData(), value);
    QCOMPARE(Cell(*w, row, field.toLatin1().constData()), value);
    roster::ReviewDialog* review = OpenReview(*w);
    QVERIFY(review);
    QCOMPARE(ListLines(review->List()), lines);
    QCOMPARE(review->findChild<QLabel*>("reviewSummary")->text(),
             QString("1 file with unsaved edits"));
}

void ReviewTest::listFollowsTheEditsWhileOpen() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    roster::ReviewDialog* review = OpenReview(*w);
    QVERIFY(review);
    // With nothing edited the list is empty.
    QCOMPARE(ListLines(review->List()), QStringList());
    QCOMPARE(review->findChild<QLabel*>("reviewSummary")->text(), QString("No unsaved edits"));
    // The review took the activation, so the roster is made active again before keys are typed
    // into it.
    w->activateWindow();
    TypeIntoCell(*w, 2, "Cost", "12");
    Edit(*w, 0, "Race", "Dwarf");
    TypeIntoCell(*w, 2, "Strength", "3");
    // Files by name, fields in the table's order.
    QTRY_COMPARE(ListLines(review->List()),
                 QStringList({"a.arm", "  Race: Elf -> Dwarf", "c.arm", "  Strength: 7 -> 3",
                              "  Cost: 1000 -> 12"}));
    QCOMPARE(review->findChild<QLabel*>("reviewSummary")->text(),
             QString("2 files with unsaved edits"));
    // A save while the review is open empties its list; QTRY waits for the list to catch up.
    QTest::keyClick(w->View(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(ListLines(review->List()), QStringList());
}

void ReviewTest::revertCellFromTheList() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    TypeIntoCell(*w, 0, "Strength", "7");
    TypeIntoCell(*w, 0, "Cost", "55");
    roster::ReviewDialog* review = OpenReview(*w);
    QVERIFY(review);
    QCOMPARE(ListLines(review->List()),
             QStringList({"a.arm", "  Strength: 2 -> 7", "  Cost: 900 -> 55"}));
    // Selects the Strength line, the first field of the first file.
    ClickLine(review->List(), 0, 0);
    Click(review, "revertCell");
    QCOMPARE(Cell(*w, 0, "Strength"), QString("2"));
    // Only the chosen cell is reverted; Cost keeps its edit.
    QCOMPARE(Cell(*w, 0, "Cost"), QString("55"));
    QCOMPARE(ListLines(review->List()), QStringList({"a.arm", "  Cost: 900 -> 55"}));
    // The selection moved to the line that took the reverted one's place.
    QCOMPARE(review->List()->currentItem()->text(0), QString("Cost: 900 -> 55"));
    // One step on the model's stack: Ctrl+Z in the review brings the edit back.
    review->activateWindow();
    // Waits until the review is active, so the Ctrl+Z goes to it and not to the roster.
    QVERIFY(QTest::qWaitForWindowActive(review));
    QTest::keyClick(review->List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Cell(*w, 0, "Strength"), QString("7"));
    QTRY_COMPARE(ListLines(review->List()),
                 QStringList({"a.arm", "  Strength: 2 -> 7", "  Cost: 900 -> 55"}));
}

void ReviewTest::revertRowFromTheList() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    TypeIntoCell(*w, 0, "Strength", "7");
    TypeIntoCell(*w, 0, "Cost", "55");
    TypeIntoCell(*w, 1, "Strength", "1");
    roster::ReviewDialog* review = OpenReview(*w);
    QVERIFY(review);
    ClickLine(review->List(), 0, 1);  // a field's line reverts its whole file too
    Click(review, "revertRow");
    QCOMPARE(Cell(*w, 0, "Strength"), QString("2"));
    QCOMPARE(Cell(*w, 0, "Cost"), QString("900"));
    // Row 1 is another file and keeps its edit.
    QCOMPARE(Cell(*w, 1, "Strength"), QString("1"));
    // Every byte of a.arm's edited record is back to what the file held.
    QCOMPARE(Bytes(w->Model().Unit(0).edited), Bytes(units.a));
    QCOMPARE(ListLines(review->List()), QStringList({"b.arm", "  Strength: 5 -> 1"}));
    // Only b.arm's row still has edits.
    QCOMPARE(w->Model().EditedRowCount(), 1);
    // The whole row's revert is one step.
    w->activateWindow();
    // The roster must be active for a Ctrl+Z on its view to reach it.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w->View(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Cell(*w, 0, "Strength"), QString("7"));
    QCOMPARE(Cell(*w, 0, "Cost"), QString("55"));
    QTRY_COMPARE(ListLines(review->List()),
                 QStringList({"a.arm", "  Strength: 2 -> 7", "  Cost: 900 -> 55", "b.arm",
                              "  Strength: 5 -> 1"}));
}

void ReviewTest::saveAsksOnceAboveTheLimit_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("saved");
    // Each row saves three files. A limit of 2 asks once; a limit of 3 never asks, so that row's
    // answer is never used.
    QTest::newRow("more than the limit: Save") << 2 << true << 1 << true;
    QTest::newRow("more than the limit: Cancel") << 2 << false << 1 << false;
    QTest::newRow("as many as the limit") << 3 << false << 0 << true;
}

void ReviewTest::saveAsksOnceAboveTheLimit() {
    QFETCH(int, limit);
    QFETCH(bool, answer);
    QFETCH(int, asked);
    QFETCH(bool, saved);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    roster::ReviewDialog* review = OpenReview(*w);
    QVERIFY(review);
    auto* spin = review->findChild<QSpinBox*>("askAbove");
    // The limit starts at 20, since init clears the settings.
    QCOMPARE(spin->value(), 20);
    spin->setFocus();
    // Selecting all first makes the typed digits replace the 20 instead of adding to it.
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(limit));
    QCOMPARE(spin->value(), limit);
    review->close();
    w->activateWindow();
    for (int row = 0; row < 3; ++row)
        TypeIntoCell(*w, row, "Strength", "8");
    // Set up just before the save, so only questions the save asks are recorded.
    SaveQuestions questions(answer);
    QTest::keyClick(w->View(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(questions.asked.size(), asked);
    // The records as the save should write them, each with a Strength of 8.
    army::TArmyRecord a = units.a, b = units.b, c = units.c;
    for (army::TArmyRecord* rec : {&a, &b, &c})
        army::PutNumber(*rec, army::ArmyFields::Strength, 8);
    if (asked > 0) {
        QVERIFY2(questions.asked[0].contains("This save writes 3 files; a save of more than 2"),
                 qPrintable(questions.asked[0]));
        // The question comes with the change list: each file and its one changed field.
        QCOMPARE(questions.lines,
                 QStringList({"a.arm", "  Strength: 2 -> 8", "b.arm", "  Strength: 5 -> 8", "c.arm",
                              "  Strength: 7 -> 8"}));
    }
    if (saved) {
        QCOMPARE(ReadFile(units.Path("a.arm")), Saved(a, units.Path("a.arm")));
        QCOMPARE(ReadFile(units.Path("b.arm")), Saved(b, units.Path("b.arm")));
        QCOMPARE(ReadFile(units.Path("c.arm")), Saved(c, units.Path("c.arm")));
        QVERIFY(!w->Model().HasUnsavedEdits());
    } else {
        // A cancel leaves every file byte for byte as it was and keeps all three rows edited.
        QCOMPARE(ReadFile(units.Path("a.arm")), Bytes(units.a));
        QCOMPARE(ReadFile(units.Path("b.arm")), Bytes(units.b));
        QCOMPARE(ReadFile(units.Path("c.arm")), Bytes(units.c));
        QCOMPARE(w->Model().EditedRowCount(), 3);
        QCOMPARE(ColumnTexts(*w, ColumnOfField("Strength")), QStringList({"8", "8", "8"}));
        QCOMPARE(w->statusBar()->currentMessage(), QString("Nothing was saved"));
    }
}

void ReviewTest::limitIsKeptInTheSettings() {
    ThreeUnits units;
    {
        // The first roster lives only in this block. It is destroyed before the check below, so by
        // then the limit must be in the settings.
        auto w = OpenRoster(units.dir.path());
        auto* spin = OpenReview(*w)->findChild<QSpinBox*>("askAbove");
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, "5");
    }
    // The key under which the limit is stored.
    QCOMPARE(QSettings().value("save/askBeforeSavingMoreThan").toInt(), 5);
    auto w = OpenRoster(units.dir.path());
    // A new roster reads the limit back from the settings.
    QCOMPARE(OpenReview(*w)->findChild<QSpinBox*>("askAbove")->value(), 5);
}

void ReviewTest::changedCellTipGivesTheSavedValue_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tip");
    QTest::newRow("number") << 0 << "Strength"
                            << "7"
                            << "Changed, not saved; Saved: 2";
    QTest::newRow("list") << 1 << "Race"
                          << "Dwarf"
                          << "Changed, not saved; Saved: Human";
    QTest::newRow("text") << 2 << "Name"
                          << "Drake"
                          << "Changed, not saved; Saved: Wyvern";
}

void ReviewTest::changedCellTipGivesTheSavedValue() {
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, tip);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    const QByteArray name = field.toLatin1();
    // A cell with no edit has no tooltip.
    QCOMPARE(Cell(*w, row, name.constData(), Qt::ToolTipRole), QString());
    Edit(*w, row, name.constData(), value);
    QCOMPARE(Cell(*w, row, name.constData(), Qt::ToolTipRole), tip);
    // The accessible description carries the same text as the tooltip.
    QCOMPARE(Cell(*w, row, name.constData(), Qt::AccessibleDescriptionRole), tip);
    QTest::keyClick(w->View(), Qt::Key_S, Qt::ControlModifier);
    // After the save the edited value is the saved one, so the tooltip is gone.
    QCOMPARE(Cell(*w, row, name.constData(), Qt::ToolTipRole), QString());
}

void ReviewTest::compareMarksCellsAndRows() {
    ThreeUnits units;
    Base base(units);
    auto w = OpenRoster(units.dir.path());
    QVERIFY(w->CompareWith(base.dir.path()));
    const int baseColumn = w->Model().BaseColumn();
    // The Base column is added after every field column.
    QCOMPARE(baseColumn, w->Model().columnCount() - 1);
    QCOMPARE(w->Filter().headerData(baseColumn, Qt::Horizontal).toString(), QString("Base"));
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn),
             QStringList({"a.arm", "b.arm", "c.arm", "d.arm"}));
    // The Base column is empty where the file is the same in both folders. d.arm, found only in
    // the base, becomes a row of its own.
    QCOMPARE(ColumnTexts(*w, baseColumn), QStringList({"", "changed", "added", "removed"}));
    // The tooltip names the shown fields that differ and, separately, the fields whose unshown
    // bytes differ.
    QCOMPARE(w->Filter().index(1, baseColumn).data(Qt::ToolTipRole).toString(),
             QString("Differs from the base in Strength; bytes the editor does not show differ "
                     "in Opaque1"));
    QCOMPARE(w->Filter().index(2, baseColumn).data(Qt::ToolTipRole).toString(),
             QString("Added: the base folder has no file of this name"));
    // The cell that differs: marked, with the base's value in its tooltip.
    QCOMPARE(MarkedFields(*w, 0), QStringList());
    QCOMPARE(MarkedFields(*w, 1), QStringList({"Strength"}));
    QCOMPARE(MarkedFields(*w, 2), QStringList());
    QCOMPARE(MarkedFields(*w, 3), QStringList());
    // A marked cell's tooltip gives the base's value; cells that match the base have none.
    QCOMPARE(Cell(*w, 1, "Strength", Qt::ToolTipRole), QString("Base: 3"));
    QCOMPARE(Cell(*w, 1, "Cost", Qt::ToolTipRole), QString());
    QCOMPARE(Cell(*w, 0, "Strength", Qt::ToolTipRole), QString());
    // The mark is a corner of its own, not the unsaved edit's background.
    const QModelIndex marked = w->Filter().index(1, ColumnOfField("Strength"));
    const QModelIndex plain = w->Filter().index(1, ColumnOfField("Cost"));
    // The mark is not drawn as a background.
    QVERIFY(!marked.data(Qt::BackgroundRole).isValid());
    // The viewport is grabbed as an image so the colour one pixel in from a cell's top left corner
    // can be read: (0, 90, 200) on the marked cell and anything else on the plain one.
    const QImage shot = w->View()->viewport()->grab().toImage();
    const QPoint corner(1, 1);
    QCOMPARE(QColor(shot.pixel(w->View()->visualRect(marked).topLeft() + corner)),
             QColor(0, 90, 200));
    QVERIFY(QColor(shot.pixel(w->View()->visualRect(plain).topLeft() + corner)) !=
            QColor(0, 90, 200));
    // The removed row shows the base's file, greyed and read only.
    QCOMPARE(Cell(*w, 3, "Name"), QString("Dragon"));
    // The removed row's file name is struck out, and its cells have a foreground colour of their
    // own.
    QVERIFY(
        w->Filter().index(3, roster::kFileColumn).data(Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(w->Filter().index(3, ColumnOfField("Name")).data(Qt::ForegroundRole).isValid());
    QVERIFY(!(w->Filter().flags(w->Filter().index(3, ColumnOfField("Name"))) & Qt::ItemIsEditable));
    QVERIFY2(Cell(*w, 3, "Name", Qt::ToolTipRole).startsWith("Read only: only in the base folder"),
             qPrintable(Cell(*w, 3, "Name", Qt::ToolTipRole)));
    // The line under the table counts each kind of row and names the base folder.
    QCOMPARE(w->BaseLine()->text(), QString("Compared with %1: 1 changed, 1 added, 1 removed")
                                        .arg(QDir(base.dir.path()).dirName()));
}

void ReviewTest::compareAgreesWithQuorvelArmDiff() {
    ThreeUnits units;
    Base base(units);
    auto w = OpenRoster(units.dir.path());
    QVERIFY(w->CompareWith(base.dir.path()));
    QProcess diff;
    // QUORVEL_ARM names the command-line program, run here with its diff command on the base
    // folder and the roster's folder.
    diff.start(QUORVEL_ARM, {"diff", base.dir.path(), units.dir.path()});
    QVERIFY(diff.waitForFinished());
    // The command ends with code 1 here, where the folders differ.
    QCOMPARE(diff.exitCode(), 1);
    // What the command says of each file: added, removed, or the fields it names.
    std::map<QString, QStringList> told;
    // Each output line reads "name: rest". section with index 1 and no end keeps everything after
    // the first ": ".
    for (const QString& line : QString::fromUtf8(diff.readAllStandardOutput()).split('\n')) {
        if (line.isEmpty()) continue;
        const QString name = line.section(": ", 0, 0);
        const QString rest = line.section(": ", 1);
        if (rest == "added" || rest == "removed") {
            told[name] << rest;
        } else if (rest.startsWith("bytes the editor does not show")) {
            told[name] << "unshown";
        } else {
            // A field's line names the field before its first colon.
            told[name] << rest.section(':', 0, 0);
        }
    }
    // Sorted so that the order in which either side lists things does not matter.
    for (auto& [name, fields] : told)
        fields.sort();
    std::map<QString, QStringList> shown;
    const int baseColumn = w->Model().BaseColumn();
    for (int row = 0; row < w->Filter().rowCount(); ++row) {
        const QString name = w->Filter().index(row, roster::kFileColumn).data().toString();
        const QString state = w->Filter().index(row, baseColumn).data().toString();
        if (state == "added" || state == "removed") {
            shown[name] << state;
        } else if (state == "changed") {
            // A changed row gives its marked fields, plus "unshown" when its Base tooltip names
            // unshown bytes.
            shown[name] << MarkedFields(*w, row);
            if (w->Filter()
                    .index(row, baseColumn)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains("bytes the editor does not show"))
                shown[name] << "unshown";
            shown[name].sort();
        }
    }
    const auto asLines = [](const std::map<QString, QStringList>& files) {
        QStringList lines;
        for (const auto& [name, fields] : files)
            lines << name + ": " + fields.join(", ");
        return lines;
    };
    // The roster and the command must say the same of every file; the second check pins down what
    // that is.
    QCOMPARE(asLines(shown), asLines(told));
    QCOMPARE(asLines(told),
             QStringList({"b.arm: Strength, unshown", "c.arm: added", "d.arm: removed"}));
}

void ReviewTest::markFollowsTheEdits() {
    ThreeUnits units;
    Base base(units);
    auto w = OpenRoster(units.dir.path());
    QVERIFY(w->CompareWith(base.dir.path()));
    const int baseColumn = w->Model().BaseColumn();
    TypeIntoCell(*w, 0, "Strength", "9");
    // a.arm matched the base, so an edit to 9 makes its Strength differ and marks it.
    QCOMPARE(MarkedFields(*w, 0), QStringList({"Strength"}));
    QCOMPARE(Cell(*w, 0, "Strength", Qt::ToolTipRole),
             QString("Changed, not saved; Saved: 2; Base: 2"));
    QCOMPARE(w->Filter().index(0, baseColumn).data().toString(), QString("changed"));
    // An edit back to the base's value takes the mark away.
    TypeIntoCell(*w, 1, "Strength", "3");
    // b.arm's Strength edited to the base's 3 loses its mark, and the tooltip no longer gives a
    // base value.
    QCOMPARE(MarkedFields(*w, 1), QStringList());
    QCOMPARE(Cell(*w, 1, "Strength", Qt::ToolTipRole), QString("Changed, not saved; Saved: 5"));
    QCOMPARE(w->Filter().index(1, baseColumn).data().toString(), QString("changed"));  // Opaque1
    // a.arm now counts as changed too; QTRY waits for the line to update.
    QTRY_COMPARE(w->BaseLine()->text(), QString("Compared with %1: 2 changed, 1 added, 1 removed")
                                            .arg(QDir(base.dir.path()).dirName()));
}

void ReviewTest::removedRowsAreReadOnlyAndNeverSaved() {
    ThreeUnits units;
    Base base(units);
    // A snapshot of the base taken before the roster opens it, for the check after the save.
    const auto before = base.Files();
    auto w = OpenRoster(units.dir.path());
    QVERIFY(w->CompareWith(base.dir.path()));
    Warnings warnings;
    // Typing into a removed row's cell is refused, and said.
    GoToCell(*w, 3, ColumnOfField("Strength"));
    QTest::keyClicks(w->View(), "4");
    // The removed row keeps its Strength of 9, and the status bar says why.
    QCOMPARE(Cell(*w, 3, "Strength"), QString("9"));
    QVERIFY2(
        w->statusBar()->currentMessage().startsWith("d.arm is read only: only in the base folder"),
        qPrintable(w->statusBar()->currentMessage()));
    // So is a paste, and opening it in the unit editor.
    QApplication::clipboard()->setText("4");
    QTest::keyClick(w->View(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Cell(*w, 3, "Strength"), QString("9"));
    // The refused paste shows one warning naming the file, the field and the value.
    QCOMPARE(warnings.shown.size(), 1);
    QVERIFY2(warnings.shown[0].contains("d.arm, Strength: \"4\" is read only"),
             qPrintable(warnings.shown[0]));
    // Ctrl+Return would open the row in the unit editor; for a removed row only the status line
    // answers.
    QTest::keyClick(w->View(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(w->statusBar()->currentMessage(),
             QString("d.arm is only in the base folder, which the roster does not change"));
    // A save of edits to the others writes the folder's files only.
    TypeIntoCell(*w, 1, "Strength", "3");
    TypeIntoCell(*w, 2, "Cost", "12");
    QTest::keyClick(w->View(), Qt::Key_S, Qt::ControlModifier);
    // The save leaves no unsaved edits.
    QVERIFY(!w->Model().HasUnsavedEdits());
    army::TArmyRecord b = units.b, c = units.c;
    army::PutNumber(b, army::ArmyFields::Strength, 3);
    army::PutNumber(c, army::ArmyFields::Cost, 12);
    QCOMPARE(ReadFile(units.Path("b.arm")), Saved(b, units.Path("b.arm")));
    QCOMPARE(ReadFile(units.Path("c.arm")), Saved(c, units.Path("c.arm")));
    // The save does not create d.arm in the roster's folder.
    QVERIFY(!QFile::exists(units.Path("d.arm")));
    QVERIFY(base.Files() == before);
    // The base held three files, so the equality above compared something real.
    QCOMPARE(before.size(), std::size_t{3});
    // The removed row is still there after the save.
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn),
             QStringList({"a.arm", "b.arm", "c.arm", "d.arm"}));
}

void ReviewTest::changedOnlyKeepsTheRowsThatDiffer() {
    ThreeUnits units;
    Base base(units);
    auto w = OpenRoster(units.dir.path());
    QAction* changedOnly = Action(*w, "changedOnly");
    // Changed Only has nothing to act on until a comparison is made.
    QVERIFY(!changedOnly->isEnabled());
    QVERIFY(w->CompareWith(base.dir.path()));
    QVERIFY(changedOnly->isEnabled());
    changedOnly->trigger();
    // a.arm matches the base, so it is hidden.
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn), QStringList({"b.arm", "c.arm", "d.arm"}));
    // Combined with the filter box: both keep a row.
    QTest::keyClicks(w->FilterBox(), "dragon");
    // Of the kept rows, only c.arm and d.arm match "dragon".
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn), QStringList({"c.arm", "d.arm"}));
    w->FilterBox()->clear();
    QTest::keyClicks(w->FilterBox(), "added");  // the Base column's text
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn), QStringList({"c.arm"}));
    w->FilterBox()->clear();
    // A row edited to differ is kept; edited back to the base's value, it holds still (as
    // edited rows do) until the filter is applied again.
    changedOnly->trigger();
    // The action toggles; this second trigger turns it off.
    QVERIFY(!changedOnly->isChecked());
    TypeIntoCell(*w, 0, "Cost", "5");
    changedOnly->trigger();
    // a.arm's Cost of 5 now differs from the base's 900, so the row is kept.
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn),
             QStringList({"a.arm", "b.arm", "c.arm", "d.arm"}));
    TypeIntoCell(*w, 0, "Cost", "900");
    // Edited back to the base's value, a.arm still shows.
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn),
             QStringList({"a.arm", "b.arm", "c.arm", "d.arm"}));
    // The Reapply button shows that the rows are no longer filtered as they stand now. F5 applies
    // the filter again, and a.arm goes.
    QVERIFY(w->ReapplyButton()->isVisible());
    QTest::keyClick(w->View(), Qt::Key_F5);
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn), QStringList({"b.arm", "c.arm", "d.arm"}));
}

void ReviewTest::stopComparing() {
    ThreeUnits units;
    Base base(units);
    auto w = OpenRoster(units.dir.path());
    const int columns = w->Model().columnCount();
    QVERIFY(w->CompareWith(base.dir.path()));
    Action(*w, "changedOnly")->trigger();
    // Changed Only is on, so three rows show.
    QCOMPARE(w->Filter().rowCount(), 3);
    QAction* stop = Action(*w, "stopComparing");
    QVERIFY(stop->isEnabled());
    stop->trigger();
    // Stopping removes the Base column, back to the column count before comparing.
    QCOMPARE(w->Model().columnCount(), columns);
    // BaseColumn is -1 when there is no base.
    QCOMPARE(w->Model().BaseColumn(), -1);
    // The base's d.arm row goes away with the comparison.
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn), QStringList({"a.arm", "b.arm", "c.arm"}));
    QCOMPARE(MarkedFields(*w, 1), QStringList());
    QCOMPARE(Cell(*w, 1, "Strength", Qt::ToolTipRole), QString());
    // Changed Only is turned off and disabled, as it was before any comparison.
    QVERIFY(!Action(*w, "changedOnly")->isChecked());
    QVERIFY(!Action(*w, "changedOnly")->isEnabled());
    QVERIFY(!stop->isEnabled());
    // The summary line is hidden.
    QVERIFY(!w->BaseLine()->isVisible());
}

QTEST_MAIN(ReviewTest)
#include "review_test.moc"
