// Edits over a selection, driven as a user drives them: a selection made with Shift+arrows,
// Ctrl+D and Ctrl+R, the Edit menu's dialogs answered with keys; the cells the table then shows,
// the one message listing what was kept to a limit or refused, one Ctrl+Z taking the whole
// command back and Ctrl+Y doing it again, and the bytes a save then writes.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>

#include "bulkedits.h"
#include "columns.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

namespace {

// Turns a field name into its table column through ColumnOfField, which takes the name as UTF-8
// bytes.
int Column(const QString& field) {
    return ColumnOfField(field.toUtf8().constData());
}

// Selects from a cell `down` rows down and `right` columns right with Shift+arrows (negative:
// up and left), the current cell ending where the arrows took it.
void Select(roster::RosterWindow& w, int row, const QString& field, int down, int right = 0) {
    // GoToCell makes the starting cell current, so the Shift+arrows that follow grow the selection
    // from there and move the current cell with each key.
    GoToCell(w, row, Column(field));
    // std::abs gives the number of steps, and the sign of `down` picks Up or Down.
    for (int i = 0; i < std::abs(down); ++i)
        QTest::keyClick(w.View(), down > 0 ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
    for (int i = 0; i < right; ++i)
        QTest::keyClick(w.View(), Qt::Key_Right, Qt::ShiftModifier);
}

// Every row's text of each field, as the table shows it.
QList<QStringList> Shown(roster::RosterWindow& w, const QStringList& fields) {
    // The result is indexed by field, then by row in the order the filter shows them, so
    // shown[1][0] is the second field of the top row.
    QList<QStringList> shown;
    for (const QString& field : fields)
        shown << ColumnTexts(w, Column(field));
    return shown;
}

// The texts cells hold, a description with its line breaks.
QStringList EditTexts(roster::RosterWindow& w, const QString& field) {
    // Reads Qt::EditRole rather than the shown text, so a description comes back with its line
    // breaks as \n, which is what the tests compare against.
    QStringList out;
    for (int r = 0; r < w.Filter().rowCount(); ++r)
        out << w.Filter().index(r, Column(field)).data(Qt::EditRole).toString();
    return out;
}

// Triggers an Edit menu command, as its menu entry does.
void Trigger(roster::RosterWindow& w, const char* action) {
    // Finds the action by object name among the window's children; a missing action fails with its
    // name in the message and is never triggered.
    QAction* a = w.findChild<QAction*>(action);
    QVERIFY2(a, action);
    a->trigger();
}

// The one message listing cells, or none when `line` is empty; the line is in it.
void CheckListed(const Warnings& warnings, const QString& line) {
    // Only one message may appear, and the line is matched with contains, so the message's heading
    // is not pinned here.
    if (line.isEmpty()) {
        QCOMPARE(warnings.shown, QStringList());
        return;
    }
    QCOMPARE(warnings.shown.size(), 1);
    QVERIFY2(warnings.shown[0].contains(line), qPrintable(warnings.shown[0]));
}

// A window manager gives the window back its activation once a dialog is gone; the offscreen
// platform leaves that to the program, and the window's keys wait for it.
void BackToWindow(roster::RosterWindow& w) {
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// One Ctrl+Z takes the whole command back, Ctrl+Y does it again: a single step of that name.
void CheckOneStep(roster::RosterWindow& w, const QStringList& fields,
                  const QList<QStringList>& before, const QString& stepName) {
    // The window is made active first, because the dialog that ran the command took the activation
    // and Ctrl+Z would not reach the view. Undo must bring back `before` and leave no unsaved
    // edits; redo must restore exactly what the command showed.
    BackToWindow(w);
    const QList<QStringList> after = Shown(w, fields);
    // A count of 1 proves that the command did not push a step per cell.
    QCOMPARE(w.Model().UndoStack().count(), 1);
    QCOMPARE(w.Model().UndoStack().undoText(), stepName);
    QTest::keyClick(w.View(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Shown(w, fields), before);
    QVERIFY(!w.Model().HasUnsavedEdits());
    QTest::keyClick(w.View(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Shown(w, fields), after);
}

// Types a text as keys; a character beyond ASCII as the key of another keyboard layout gives it.
void Type(QWidget* target, const QString& text) {
    // ASCII characters go through keyClicks; any other character is sent as a key event with
    // Key_unknown and the character as its text, which the line edit or editable combo box
    // inserts.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(target, QString(ch));
        } else {
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), {});
        }
    }
}

// A dialog an answer left open, because a check failed, is closed: the test then fails rather
// than waits forever.
auto ClosedAnyway(QWidget* dialog) {
    // The guard runs when the answering lambda returns, including the early return of a failed
    // QVERIFY or QCOMPARE; it rejects only a dialog still shown, so an answer that already closed
    // it is left alone.
    return qScopeGuard([dialog] {
        if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
    });
}

// Answers the Scale dialog with an amount typed and Return.
void AnswerScale(const QString& amount) {
    // The answer is registered before the modal dialog opens, since every caller calls this ahead
    // of Trigger or the shortcut; Return stands for OK.
    WhenModalShown("scaleDialog", [amount](QWidget* dialog) {
        const auto closed = ClosedAnyway(dialog);
        auto* box = dialog->findChild<QLineEdit*>("scaleAmount");
        QVERIFY(box);
        Type(box, amount);
        QTest::keyClick(box, Qt::Key_Return);
    });
}

// Answers Find/Replace with the texts typed, Match case ticked with Tab and Space when asked,
// and Return (Replace All).
void AnswerReplace(const QString& found, const QString& replacement, bool matchCase) {
    // Tab moves from the find box to the replace box and, when asked, once more to Match case,
    // where Space ticks it. The check of matchCase fails if the tab order reaches another widget;
    // Return goes to whichever widget last had the keys.
    WhenModalShown("replaceDialog", [=](QWidget* dialog) {
        const auto closed = ClosedAnyway(dialog);
        auto* find = dialog->findChild<QLineEdit*>("findText");
        auto* replace = dialog->findChild<QLineEdit*>("replaceText");
        QVERIFY(find && replace);
        Type(find, found);
        QTest::keyClick(find, Qt::Key_Tab);
        Type(replace, replacement);
        QWidget* last = replace;
        if (matchCase) {
            QTest::keyClick(replace, Qt::Key_Tab);
            last = dialog->focusWidget();
            QTest::keyClick(last, Qt::Key_Space);
        }
        QCOMPARE(dialog->findChild<QCheckBox*>("matchCase")->isChecked(), matchCase);
        QTest::keyClick(last, Qt::Key_Return);
    });
}

}  // namespace

class BulkEditTest : public QObject {
    Q_OBJECT

  private slots:
    void fillDownWithCtrlD_data();
    void fillDownWithCtrlD();
    void fillDownTakesTheTopCellAsSorted();
    void fillRightWithCtrlR_data();
    void fillRightWithCtrlR();
    void fillingOneRowOrColumnSaysSo_data();
    void fillingOneRowOrColumnSaysSo();
    void openCellIsStoredBeforeTheFill();
    void setValueIntoEverySelectedCell_data();
    void setValueIntoEverySelectedCell();
    void setValueOffersTheListsEntries();
    void scaleByEachForm_data();
    void scaleByEachForm();
    void scaleLeavesOtherCellsAloneAndCountsThem();
    void scaledIsExactAtTheLargestAmounts_data();
    void scaledIsExactAtTheLargestAmounts();
    void malformedAmountIsRefusedInTheDialog_data();
    void malformedAmountIsRefusedInTheDialog();
    void replaceAll_data();
    void replaceAll();
    void replacementThatDoesNotFitIsRefused_data();
    void replacementThatDoesNotFitIsRefused();
    void saveAfterBulkEditsWritesExactlyThoseValues();
};

// A selection of `down` rows below the first (negative: above the last) and `right` columns
// right of the first field; `fields` are the columns looked at afterwards.
void BulkEditTest::fillDownWithCtrlD_data() {
    // Written into a.arm before the window opens; a value of 12 stays as stored in a.arm's own
    // cell, while the filled cells below are kept to 9.
    QTest::addColumn<int>("archerStrength");  // a.arm's Strength: above 9 it is stored only
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("down");
    QTest::addColumn<QList<QStringList>>("shown");
    QTest::addColumn<QString>("listed");  // a line of the one message; empty: no message
    // Hits is only looked at: with no column to the right selected, it must keep 1, 1, 1.
    QTest::newRow("a number") << 2 << QStringList{"Strength", "Hits"} << 0 << 2
                              << QList<QStringList>{{"2", "2", "2"}, {"1", "1", "1"}} << "";
    // Rows 0 and 1 of Strength and Hits: a.arm's 2 and 1 go to b.arm, c.arm keeps 7, and Cost,
    // outside the selection, is unchanged.
    QTest::newRow("two rows of two columns")
        << 2 << QStringList{"Strength", "Hits", "Cost"} << 1 << 1
        << QList<QStringList>{{"2", "2", "7"}, {"1", "1", "1"}, {"900", "80", "1000"}} << "";
    QTest::newRow("a list") << 2 << QStringList{"Race"} << 0 << 2
                            << QList<QStringList>{{"Elf", "Elf", "Elf"}} << "";
    QTest::newRow("the name and a number")
        << 2 << QStringList{"Name", "Strength"} << 1 << 2
        << QList<QStringList>{{"Archer", "Archer", "Archer"}, {"2", "2", "2"}} << "";
    // A `down` of -2 starts the selection on row 2 and extends it up to row 0, and a.arm's 900
    // still fills all three.
    QTest::newRow("from the bottom row up")  // the top cell is the source all the same
        << 2 << QStringList{"Cost"} << 0 << -2 << QList<QStringList>{{"900", "900", "900"}} << "";
    // Each clamped cell gets its own line under one heading, naming the file, the field, the value
    // asked for and the value set.
    QTest::newRow("above the limit")
        << 12 << QStringList{"Strength"} << 0 << 2 << QList<QStringList>{{"12", "9", "9"}}
        << "Fill Down did not set every cell as asked:\nb.arm, Strength: 12 is above 9; set to "
           "9\nc.arm, Strength: 12 is above 9; set to 9";
}

void BulkEditTest::fillDownWithCtrlD() {
    QFETCH(int, archerStrength);
    QFETCH(QStringList, fields);
    QFETCH(int, right);
    QFETCH(int, down);
    QFETCH(QList<QStringList>, shown);
    QFETCH(QString, listed);
    ThreeUnits units;
    // a.arm's Strength is rewritten on disk before the window opens, so the table reads the stored
    // value, even one above the limit.
    army::PutNumber(units.a, army::ArmyFields::Strength, static_cast<unsigned>(archerStrength));
    WriteFile(units.Path("a.arm"), Bytes(units.a));
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    const QList<QStringList> before = Shown(*w, fields);
    // A negative `down` starts on the last row, so Shift+Up can reach the first.
    Select(*w, down < 0 ? 2 : 0, fields[0], down, right);
    QTest::keyClick(w->View(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(Shown(*w, fields), shown);
    CheckListed(warnings, listed);
    CheckOneStep(*w, fields, before, "Fill Down");
}

// Sorted by Cost (b.arm 80, a.arm 900, c.arm 1000), the top cell is b.arm's.
void BulkEditTest::fillDownTakesTheTopCellAsSorted() {
    // scrollTo makes the Cost header section visible, so the click point lands on it; the click
    // sorts by Cost, 80 before 900 before 1000.
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    QHeaderView* header = w->View()->horizontalHeader();
    w->View()->scrollTo(w->Filter().index(0, Column("Cost")));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, HeaderPoint(header, Column("Cost")));
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn), QStringList({"b.arm", "a.arm", "c.arm"}));
    Select(*w, 0, "Strength", 1);
    // Rows 0 and 1 of the sorted view are b.arm and a.arm, so b.arm's 5 replaces a.arm's 2, and
    // c.arm keeps 7.
    QTest::keyClick(w->View(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(ColumnTexts(*w, Column("Strength")), QStringList({"5", "5", "7"}));
    // The rows stay in Cost order after the fill.
    QCOMPARE(ColumnTexts(*w, roster::kFileColumn), QStringList({"b.arm", "a.arm", "c.arm"}));
}

// Each row selects rows 0 and 1 from `field` across `right` more columns, and the left cell of
// each selected row is copied to its right.
void BulkEditTest::fillRightWithCtrlR_data() {
    QTest::addColumn<QString>("field");  // the first selected column, on the first two rows
    QTest::addColumn<int>("right");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<QStringList>>("shown");
    QTest::addColumn<QStringList>("listed");  // the message's lines after its first
    // b.arm's 5 goes into Hits, whose limit is 4, so Hits shows 4 and is listed; Move and View
    // take 5, and c.arm's row, not selected, stays as it was.
    QTest::newRow("numbers, one kept to its limit")
        << "Strength" << 3 << QStringList{"Strength", "Hits", "Move", "View"}
        << QList<QStringList>{{"2", "5", "7"}, {"2", "4", "1"}, {"2", "5", "1"}, {"2", "5", "1"}}
        << QStringList{"b.arm, Hits: 5 is above 4; set to 4"};
    // A name in a number field is refused cell by cell, so nothing changes and no undo step is
    // made, but both refusals are listed.
    QTest::newRow("a name into a number refused")
        << "Name" << 1 << QStringList{"Name", "Strength"}
        << QList<QStringList>{{"Archer", "Knight", "Wyvern"}, {"2", "5", "7"}}
        << QStringList{"a.arm, Strength: \"Archer\" is not a valid integer value; not set",
                       "b.arm, Strength: \"Knight\" is not a valid integer value; not set"};
    // A race copied into SecondRace is accepted; c.arm, outside the selection, keeps an empty
    // second race.
    QTest::newRow("a race into the second race")
        << "Race" << 1 << QStringList{"Race", "SecondRace"}
        << QList<QStringList>{{"Elf", "Human", "Dragon"}, {"Elf", "Human", ""}} << QStringList{};
}

void BulkEditTest::fillRightWithCtrlR() {
    QFETCH(QString, field);
    QFETCH(int, right);
    QFETCH(QStringList, fields);
    QFETCH(QList<QStringList>, shown);
    QFETCH(QStringList, listed);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    const QList<QStringList> before = Shown(*w, fields);
    Select(*w, 0, field, 1, right);
    QTest::keyClick(w->View(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(Shown(*w, fields), shown);
    if (listed.isEmpty()) {
        QCOMPARE(warnings.shown, QStringList());
    } else {
        QCOMPARE(warnings.shown,
                 QStringList{"Fill Right did not set every cell as asked:\n" + listed.join('\n')});
    }
    // This branch covers the refused-name row: the message appears, yet with no cell changed the
    // undo stack stays empty.
    if (shown == before) {
        QCOMPARE(w->Model().UndoStack().count(), 0);  // nothing changed, no step to undo
        return;
    }
    CheckOneStep(*w, fields, before, "Fill Right");
}

// Fill Down needs more than one row and Fill Right more than one column; otherwise the status bar
// says so and nothing changes. A single cell gets the Fill Down message.
void BulkEditTest::fillingOneRowOrColumnSaysSo_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("down");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("said");
    QTest::newRow("down, one row") << int(Qt::Key_D) << 0 << 2
                                   << "Fill Down copies the top cell down: select more than "
                                      "one row";
    QTest::newRow("right, one column")
        << int(Qt::Key_R) << 2 << 0
        << "Fill Right copies the left cell right: select more than one column";
    QTest::newRow("down, one cell") << int(Qt::Key_D) << 0 << 0
                                    << "Fill Down copies the top cell down: select more than "
                                       "one row";
}

void BulkEditTest::fillingOneRowOrColumnSaysSo() {
    QFETCH(int, key);
    QFETCH(int, down);
    QFETCH(int, right);
    QFETCH(QString, said);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Select(*w, 0, "Strength", down, right);
    QTest::keyClick(w->View(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(w->statusBar()->currentMessage(), said);
    QCOMPARE(w->Model().UndoStack().count(), 0);
    QCOMPARE(ColumnTexts(*w, Column("Strength")), QStringList({"2", "5", "7"}));
}

// A value typed into the top cell and not yet stored is what Ctrl+D fills down.
void BulkEditTest::openCellIsStoredBeforeTheFill() {
    // Ctrl+D reaches the open cell editor, not the view: the typed 4 must be stored first so the
    // fill copies it, which makes two undo steps.
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    // Starting on row 2 and extending up leaves row 0 as the current cell.
    Select(*w, 2, "Strength", -2);  // the current cell is the top one
    QCOMPARE(w->View()->currentIndex().row(), 0);
    // Typing into the current cell opens its editor with the 4 in it, not yet stored.
    QTest::keyClicks(w->View(), "4");
    auto* editor = w->View()->findChild<QLineEdit*>("numberCellEditor");
    QVERIFY(editor && editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(ColumnTexts(*w, Column("Strength")), QStringList({"4", "4", "4"}));
    QCOMPARE(w->Model().UndoStack().count(), 2);  // the cell's edit, then the fill
    QCOMPARE(w->Model().UndoStack().undoText(), QString("Fill Down"));
    // One undo takes back only the fill; the 4 typed into row 0 stays.
    QTest::keyClick(w->View(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ColumnTexts(*w, Column("Strength")), QStringList({"4", "5", "7"}));
}

// Each row types one value for every cell of a column. The value is checked against the field in
// each cell: numbers out of range are set to the limit and listed, refused values are listed with
// "not set" and leave the cell, and list entries match in any case.
void BulkEditTest::setValueIntoEverySelectedCell_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("listed");
    QTest::newRow("a number") << "Cost"
                              << "250" << QStringList{"250", "250", "250"} << "";
    // A thousands comma is accepted here, so 1,000 sets 1000.
    QTest::newRow("a spreadsheet's number") << "Cost"
                                            << "1,000" << QStringList{"1000", "1000", "1000"} << "";
    QTest::newRow("a number above the limit")
        << "Strength"
        << "12" << QStringList{"9", "9", "9"}
        << "Set Value did not set every cell as asked:\na.arm, Strength: 12 is above 9; set to 9";
    // -1 becomes 0 in every cell; only c.arm's line is checked, since the message is matched with
    // contains.
    QTest::newRow("a number below 0")
        << "Strength"
        << "-1" << QStringList{"0", "0", "0"} << "c.arm, Strength: -1 is below 0; set to 0";
    // 2.5 is refused for every cell, so nothing changes; the line checked is a.arm's.
    QTest::newRow("no whole number") << "Strength"
                                     << "2.5" << QStringList{"2", "5", "7"}
                                     << "a.arm, Strength: \"2.5\" is not a whole number; not set";
    QTest::newRow("an entry, any case") << "Race"
                                        << "orc" << QStringList{"Orc", "Orc", "Orc"} << "";
    QTest::newRow("no entry") << "Race"
                              << "Goblin" << QStringList{"Elf", "Human", "Dragon"}
                              << "b.arm, Race: \"Goblin\" is not a race";
    QTest::newRow("a name") << "Name"
                            << "Scout" << QStringList{"Scout", "Scout", "Scout"} << "";
    // The name is 19 characters, above the field's 16, so every cell keeps its name.
    QTest::newRow("a name too long")
        << "Name"
        << "Sir Lancelot du Lac" << QStringList{"Archer", "Knight", "Wyvern"}
        << "c.arm, Name: \"Sir Lancelot du Lac\" is longer than the field's 16 characters; not "
           "set";
}

// Every cell of the column, the three rows selected, takes the value typed into the dialog.
void BulkEditTest::setValueIntoEverySelectedCell() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, listed);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    const QList<QStringList> before = Shown(*w, {field});
    Select(*w, 0, field, 2);
    WhenModalShown("setValueDialog", [typed](QWidget* dialog) {
        const auto closed = ClosedAnyway(dialog);
        auto* box = dialog->findChild<QComboBox*>("setValueBox");
        QVERIFY(box && box->isEditable());
        Type(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
    });
    Trigger(*w, "setValue");
    QCOMPARE(ColumnTexts(*w, Column(field)), shown);
    CheckListed(warnings, listed);
    // `shown` is a single column while `before` holds one list per field, so `shown` is wrapped to
    // compare them. A value that changed nothing must push no step and say so in the status bar.
    if (QList<QStringList>{shown} == before) {
        QCOMPARE(w->Model().UndoStack().count(), 0);
        QCOMPARE(w->statusBar()->currentMessage(), QString("Set Value: no cell changed"));
        return;
    }
    int changed = 0;
    // Counts the cells whose text differs from before: for Strength 12, 2, 5, 7 become 9, 9, 9, so
    // the status bar must say 3 cells changed.
    for (int r = 0; r < 3; ++r)
        changed += shown[r] != before[0][r] ? 1 : 0;
    QCOMPARE(w->statusBar()->currentMessage(), QString("Set Value: %1 cells changed").arg(changed));
    CheckOneStep(*w, {field}, before, "Set Value");
}

// Over a list, the dialog's drop-down holds the list's entries, picked with the arrow keys.
void BulkEditTest::setValueOffersTheListsEntries() {
    // Rows 0 and 1 are selected and take the entry picked with two Down presses, while row 2,
    // outside the selection, is expected to show the text row 0 had before.
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Select(*w, 0, "Facing", 1);
    const QString first = w->Filter().index(0, Column("Facing")).data().toString();
    QStringList offered;
    WhenModalShown("setValueDialog", [&](QWidget* dialog) {
        const auto closed = ClosedAnyway(dialog);
        auto* box = dialog->findChild<QComboBox*>("setValueBox");
        QVERIFY(box);
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Return);
    });
    Trigger(*w, "setValue");
    // The failure message lists every entry offered.
    QVERIFY2(offered.size() > 2 && offered.contains(first), qPrintable(offered.join(", ")));
    QCOMPARE(ColumnTexts(*w, Column("Facing")), QStringList({offered[1], offered[1], first}));
}

// Strength is 2, 5, 7 (0..9) and Cost 900, 80, 1000 (0..10000) in the three rows.
void BulkEditTest::scaleByEachForm_data() {
    // Percentages, offsets and factors are computed, rounded half away from zero, then kept to the
    // field's limits, and a clamped cell is listed with its rounded value. For example, +25% on
    // Strength 2, 5, 7 gives 2.5, 6.25, 8.75, shown as 3, 6, 9; +1000% multiplies by 11, so
    // c.arm's 1000 becomes 11000 and is set to 10000.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("listed");  // the message's lines after its first
    QTest::newRow("+10 %") << "+10 %"
                           << "Cost" << QStringList{"990", "88", "1100"} << QStringList{};
    QTest::newRow("-5 %") << "-5 %"
                          << "Cost" << QStringList{"855", "76", "950"} << QStringList{};
    QTest::newRow("+25% rounded") << "+25%"
                                  << "Strength" << QStringList{"3", "6", "9"}
                                  << QStringList{};  // 2.5, 6.25, 8.75
    QTest::newRow("-50 %, halves away from zero")
        << "-50 %"
        << "Strength" << QStringList{"1", "3", "4"} << QStringList{};  // 2.5, 3.5
    QTest::newRow("+1000 % to the limit")
        << "+1000 %"
        << "Cost" << QStringList{"9900", "880", "10000"}
        << QStringList{"c.arm, Cost: 11000 is above 10000; set to 10000"};
    QTest::newRow("-100 % to 0") << "-100 %"
                                 << "Cost" << QStringList{"0", "0", "0"} << QStringList{};
    QTest::newRow("+3 to the limit") << "+3"
                                     << "Strength" << QStringList{"5", "8", "9"}
                                     << QStringList{"c.arm, Strength: 10 is above 9; set to 9"};
    // b.arm's 5 - 5 is exactly 0, within the limit, so only a.arm's -3 is listed.
    QTest::newRow("-5 to 0") << "-5"
                             << "Strength" << QStringList{"0", "0", "2"}
                             << QStringList{"a.arm, Strength: -3 is below 0; set to 0"};
    // 4.5, 7.5 and 9.5 round to 5, 8 and 10; the listed value is the rounded 10, not 9.5.
    QTest::newRow("+2.5 rounded") << "+2.5"
                                  << "Strength" << QStringList{"5", "8", "9"}
                                  << QStringList{"c.arm, Strength: 10 is above 9; set to 9"};
    // x, *, × and X all mark a factor: 1.5 gives 3, 7.5 rounded to 8, and 10.5 rounded to 11,
    // which is then set to 9.
    QTest::newRow("x 1.5") << "x 1.5"
                           << "Strength" << QStringList{"3", "8", "9"}
                           << QStringList{"c.arm, Strength: 11 is above 9; set to 9"};
    QTest::newRow("* 1.5") << "* 1.5"
                           << "Cost" << QStringList{"1350", "120", "1500"} << QStringList{};
    QTest::newRow("×0.5") << QString::fromUtf8("×0.5") << "Strength" << QStringList{"1", "3", "4"}
                          << QStringList{};
    QTest::newRow("X 0.25") << "X 0.25"
                            << "Cost" << QStringList{"225", "20", "250"} << QStringList{};
    // -1, -2.5 and -3.5 round away from zero to -1, -3 and -4, and each is then set to 0.
    QTest::newRow("x -0.5 below 0, halves away from zero")
        << "x -0.5"
        << "Strength" << QStringList{"0", "0", "0"}
        << QStringList{"a.arm, Strength: -1 is below 0; set to 0",
                       "b.arm, Strength: -3 is below 0; set to 0",
                       "c.arm, Strength: -4 is below 0; set to 0"};
}

void BulkEditTest::scaleByEachForm() {
    QFETCH(QString, amount);
    QFETCH(QString, field);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, listed);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    const QList<QStringList> before = Shown(*w, {field});
    Select(*w, 0, field, 2);
    AnswerScale(amount);
    Trigger(*w, "scaleBy");
    QCOMPARE(ColumnTexts(*w, Column(field)), shown);
    // The step and the message are named after the one scaled column, as in Scale Cost.
    const QString step = "Scale " + field;
    if (listed.isEmpty()) {
        QCOMPARE(warnings.shown, QStringList());
    } else {
        QCOMPARE(warnings.shown,
                 QStringList{step + " did not set every cell as asked:\n" + listed.join('\n')});
    }
    CheckOneStep(*w, {field}, before, step);
}

// Name, Strength and Hits of two rows: the names are no numbers and keep their texts.
void BulkEditTest::scaleLeavesOtherCellsAloneAndCountsThem() {
    // Rows 0 and 1 across Name, Strength and Hits make six cells, and the two names count as left
    // alone. x 2 turns Strength 2 and 5 into 4 and 10, set to 9, and Hits 1 and 1 into 2 and 2, so
    // four cells change; the step name counts the two number columns.
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    const QStringList fields = {"Name", "Strength", "Hits"};
    const QList<QStringList> before = Shown(*w, fields);
    Select(*w, 0, "Name", 1, 2);
    AnswerScale("x 2");
    Trigger(*w, "scaleBy");
    QCOMPARE(
        Shown(*w, fields),
        QList<QStringList>({{"Archer", "Knight", "Wyvern"}, {"4", "9", "7"}, {"2", "2", "1"}}));
    QCOMPARE(w->statusBar()->currentMessage(),
             QString("Scale 2 columns: 4 cells changed; 2 cells left alone (no number field)"));
    CheckListed(warnings, "b.arm, Strength: 10 is above 9; set to 9");
    CheckOneStep(*w, fields, before, "Scale 2 columns");
}

// The largest amount, on the largest number a field's four bytes hold, is computed exactly, with
// no rounding of a floating-point number in between.
void BulkEditTest::scaledIsExactAtTheLargestAmounts_data() {
    // These rows call ReadScaleAmount and Scaled directly, with no window. Near 4.29e15 the
    // spacing of a double is 0.5, so the .705 of the first product could not survive a
    // floating-point step; exact arithmetic is needed to round it up to ...033.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("scaled");
    // 4294967295 * 999999.999 = 4294967290705032.705
    QTest::newRow("factor") << "x 999999.999" << qint64(4294967295) << qint64(4294967290705033);
    QTest::newRow("negative factor")
        << "x -999999.999" << qint64(4294967295) << qint64(-4294967290705033);
    // 4294967295 * (1 + 9999.99999) = 42953967874345.33...
    QTest::newRow("percent") << "+999999.999 %" << qint64(4294967295) << qint64(42953967874345);
    // 4294967295 - 999999.999 is 4293967295.001, which rounds to 4293967295.
    QTest::newRow("offset") << "-999999.999" << qint64(4294967295) << qint64(4293967295);
    // 5 x 0.1 is 0.5 and 0 - 0.5 is -0.5; both are halves and go away from zero, to 1 and -1.
    QTest::newRow("a tenth, half away from zero") << "x 0.1" << qint64(5) << qint64(1);
    QTest::newRow("minus a half") << "-0.5" << qint64(0) << qint64(-1);
}

void BulkEditTest::scaledIsExactAtTheLargestAmounts() {
    QFETCH(QString, amount);
    QFETCH(qint64, value);
    QFETCH(qint64, scaled);
    const auto read = roster::ReadScaleAmount(amount);
    // The read must give the ScaleAmount alternative, checked first because std::get would throw
    // on any other.
    QVERIFY(std::holds_alternative<roster::ScaleAmount>(read));
    QCOMPARE(roster::Scaled(value, std::get<roster::ScaleAmount>(read)), scaled);
}

// Each malformed amount gets one fault line: a general one that ends with the accepted forms, or a
// more specific cause placed before them. A comma is refused here, though Set Value takes 1,000 as
// a thousands separator.
void BulkEditTest::malformedAmountIsRefusedInTheDialog_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("fault");
    const QString forms =
        "Give a percentage (+10 %, -5 %), an amount to add (+3, -5) or a factor (x 1.5, * 1.5)";
    QTest::newRow("no sign") << "10 %"
                             << "\"10 %\" is no amount. " + forms + ".";
    QTest::newRow("a word") << "+ten"
                            << "\"+ten\" is no amount. " + forms + ".";
    QTest::newRow("a factor alone") << "x"
                                    << "\"x\" is no amount. " + forms + ".";
    QTest::newRow("a factor in percent")
        << "x 150 %"
        << "\"x 150 %\" is no amount: a factor takes no %. " + forms + ".";
    // Seven digits before the point is one over the 6 allowed; this message alone carries no list
    // of forms and no final period.
    QTest::newRow("too many digits")
        << "+1234567"
        << "\"+1234567\" is no amount: it takes at most 6 digits before the point and 3 after it";
    QTest::newRow("a comma") << "x 1,5"
                             << "\"x 1,5\" is no amount. " + forms + ".";
}

// OK keeps the dialog open, saying what forms an amount takes; Escape then leaves every cell
// as it was.
void BulkEditTest::malformedAmountIsRefusedInTheDialog() {
    QFETCH(QString, amount);
    QFETCH(QString, fault);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Select(*w, 0, "Cost", 2);
    QString shownFault;
    bool stayedOpen = false;
    WhenModalShown("scaleDialog", [&](QWidget* dialog) {
        const auto closed = ClosedAnyway(dialog);
        auto* box = dialog->findChild<QLineEdit*>("scaleAmount");
        Type(box, amount);
        QTest::keyClick(box, Qt::Key_Return);
        // Read right after Return: a refused amount must keep the dialog shown with the fault in
        // scaleFault, and Escape then cancels it.
        stayedOpen = dialog->isVisible();
        auto* line = dialog->findChild<QLabel*>("scaleFault");
        if (line && line->isVisible()) shownFault = line->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    Trigger(*w, "scaleBy");
    QVERIFY(stayedOpen);
    QCOMPARE(shownFault, fault);
    // Escape after a fault leaves Cost at 900, 80, 1000 and makes no undo step.
    QCOMPARE(ColumnTexts(*w, Column("Cost")), QStringList({"900", "80", "1000"}));
    QCOMPARE(w->Model().UndoStack().count(), 0);
}

// Each unit's description is "A line" CR LF "and another".
void BulkEditTest::replaceAll_data() {
    // The stored description has CR LF, but EditTexts returns \n, so the expected texts use \n.
    // With nothing selected, every row's Name and Description are searched, though the current
    // cell is elsewhere.
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("down");  // Name and Description of that many rows below the first
    // selected; -1: nothing selected, every row
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QString>("said");
    const QString plain = "A line\nand another";
    // In any case, ER matches the er in Archer, in Wyvern and in each another, so 2 names and 3
    // descriptions make 5 cells.
    QTest::newRow("every row, any case")
        << "ER"
        << "er!" << false << -1 << QStringList{"Archer!", "Knight", "Wyver!n"}
        << QStringList(3,
                       "A line\nand anoth"
                       "er!")
        << "Replace All: 5 cells changed";
    // With case matched, lower-case a occurs only in the descriptions' "and" and "another"; the
    // capital A of Archer and of "A line" stays.
    QTest::newRow("every row, matching case")
        << "a"
        << "4" << true << -1 << QStringList{"Archer", "Knight", "Wyvern"}
        << QStringList(3, "A line\n4nd 4nother") << "Replace All: 3 cells changed";
    QTest::newRow("every row, any case, a capital too")
        << "a"
        << "4" << false << -1 << QStringList{"4rcher", "Knight", "Wyvern"}
        << QStringList(3, "4 line\n4nd 4nother") << "Replace All: 4 cells changed";
    // Rows 0 and 1 only: Archer and two descriptions change, Knight has no er, and Wyvern's row is
    // outside the selection, so 3 cells change.
    QTest::newRow("within the selection")
        << "er"
        << "ER" << false << 1 << QStringList{"ArchER", "Knight", "Wyvern"}
        << QStringList{"A line\nand anothER", "A line\nand anothER", plain}
        << "Replace All: 3 cells changed";
    // When nothing is found, no step is made and the status bar names the text and where it
    // looked.
    QTest::newRow("not found")
        << "Dragon"
        << "Drake" << false << -1 << QStringList{"Archer", "Knight", "Wyvern"}
        << QStringList(3, plain)
        << "\"Dragon\" is in none of the Name and Description cells of every row shown";
}

void BulkEditTest::replaceAll() {
    QFETCH(QString, found);
    QFETCH(QString, replacement);
    QFETCH(bool, matchCase);
    QFETCH(int, down);
    QFETCH(QStringList, names);
    QFETCH(QStringList, descriptions);
    QFETCH(QString, said);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    const QStringList fields = {"Name", "Description"};
    const QList<QStringList> before = Shown(*w, fields);
    if (down >= 0) {
        // Name and Description are apart: the second column is added with Ctrl+click.
        Select(*w, 0, "Name", down);
        for (int r = 0; r <= down; ++r) {
            const QModelIndex description = w->Filter().index(r, Column("Description"));
            // scrollTo comes before each click, so visualRect gives a point inside the viewport.
            w->View()->scrollTo(description);
            QTest::mouseClick(w->View()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              w->View()->visualRect(description).center());
        }
    } else {
        // A single current cell in Cost stands for no selection, so the rows expect every row's
        // Name and Description to be searched.
        GoToCell(*w, 1, Column("Cost"));
    }
    AnswerReplace(found, replacement, matchCase);
    // Ctrl+H opens Find/Replace, answered by the lambda registered just before.
    QTest::keyClick(w->View(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(ColumnTexts(*w, Column("Name")), names);
    QCOMPARE(EditTexts(*w, "Description"), descriptions);
    QCOMPARE(w->statusBar()->currentMessage(), said);
    QCOMPARE(warnings.shown, QStringList());
    // Unchanged texts must leave no undo step.
    if (names == before[0] && descriptions == QStringList(3, "A line\nand another")) {
        QCOMPARE(w->Model().UndoStack().count(), 0);
        return;
    }
    CheckOneStep(*w, fields, before, "Replace All");
}

// Each replacement is checked against its field cell by cell; cells whose result would not fit are
// kept and listed with "not replaced", while the others change.
void BulkEditTest::replacementThatDoesNotFitIsRefused_data() {
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("listed");  // the message's lines after its first
    // Archer and Wyvern would become 19 characters, over the Name's 16, so they are kept; Knight
    // has no er. The 3 cells changed are the descriptions, whose "another" holds er.
    QTest::newRow("a name too long")
        << "er"
        << "er of the Realm" << QStringList{"Archer", "Knight", "Wyvern"}
        << "Replace All: 3 cells changed"
        << QStringList{
               "a.arm, Name: \"Archer of the Realm\" is longer than the field's 16 characters; "
               "not replaced",
               "c.arm, Name: \"Wyver of the Realmn\" is longer than the field's 16 characters; "
               "not replaced"};
    // "A line" CR LF "and " is 12 bytes: 117 more make 129, one past the 128 a description holds.
    QTest::newRow("a description too long")
        << "another" << QString(117, 'x') << QStringList{"Archer", "Knight", "Wyvern"}
        << "Replace All: no cell changed"
        << QStringList{"a.arm, Description: \"A line\nand " + QString(117, 'x') +
                           "\" is longer than the field's 128 bytes (a line break takes two); "
                           "not replaced",
                       "b.arm, Description: \"A line\nand " + QString(117, 'x') +
                           "\" is longer than the field's 128 bytes (a line break takes two); "
                           "not replaced",
                       "c.arm, Description: \"A line\nand " + QString(117, 'x') +
                           "\" is longer than the field's 128 bytes (a line break takes two); "
                           "not replaced"};
    // 12 + 116 is exactly 128 bytes, so every description takes the replacement.
    QTest::newRow("a description just full")
        << "another" << QString(116, 'x') << QStringList{"Archer", "Knight", "Wyvern"}
        << "Replace All: 3 cells changed" << QStringList{};
    // The Cyrillic replacement has characters the army file cannot store, so Knight is kept and
    // listed.
    QTest::newRow("a character of no code page")
        << "Knight" << QString::fromUtf8("Рыцарь") << QStringList{"Archer", "Knight", "Wyvern"}
        << "Replace All: no cell changed"
        << QStringList{QString::fromUtf8("b.arm, Name: \"Рыцарь\" holds a character the army "
                                         "file cannot store; not replaced")};
}

void BulkEditTest::replacementThatDoesNotFitIsRefused() {
    QFETCH(QString, found);
    QFETCH(QString, replacement);
    QFETCH(QStringList, names);
    QFETCH(QString, said);
    QFETCH(QStringList, listed);
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    // A lone current Name cell in row 0 means the whole table is searched; this test opens the
    // dialog through the findReplace action rather than Ctrl+H.
    GoToCell(*w, 0, Column("Name"));
    AnswerReplace(found, replacement, true);
    Trigger(*w, "findReplace");
    QCOMPARE(ColumnTexts(*w, Column("Name")), names);
    QCOMPARE(w->statusBar()->currentMessage(), said);
    if (listed.isEmpty()) {
        QCOMPARE(warnings.shown, QStringList());
    } else {
        QCOMPARE(warnings.shown,
                 QStringList{"Replace All did not set every cell as asked:\n" + listed.join('\n')});
    }
}

// A fill, a scale and a replacement, then Ctrl+S: each file holds exactly those values, every
// other byte as it was.
void BulkEditTest::saveAfterBulkEditsWritesExactlyThoseValues() {
    // Three commands, each its own undo step, then a save. The expected records apply the same
    // edits to units' records: Strength 2 everywhere from a.arm, Cost 900, 80, 1000 raised 10% to
    // 990, 88, 1100, and b.arm's name changed to Paladin.
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    Warnings warnings;
    Select(*w, 0, "Strength", 2);
    QTest::keyClick(w->View(), Qt::Key_D, Qt::ControlModifier);
    Select(*w, 0, "Cost", 2);
    AnswerScale("+10 %");
    Trigger(*w, "scaleBy");
    // The scale dialog took the activation, and the keys that follow need the window active again.
    BackToWindow(*w);
    GoToCell(*w, 0, Column("Name"));
    AnswerReplace("Knight", "Paladin", false);
    QTest::keyClick(w->View(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(w->Model().UndoStack().count(), 3);
    BackToWindow(*w);
    QTest::keyClick(w->View(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!w->Model().HasUnsavedEdits());
    QCOMPARE(warnings.shown, QStringList());

    namespace f = army::ArmyFields;
    const std::pair<army::TArmyRecord*, unsigned> costs[] = {
        {&units.a, 990}, {&units.b, 88}, {&units.c, 1100}};
    for (const auto& [rec, cost] : costs) {
        army::PutNumber(*rec, f::Strength, 2);
        army::PutNumber(*rec, f::Cost, cost);
    }
    army::StrToField(units.b, f::Name, "Paladin");
    for (const auto& [name, rec] : {std::pair{"a.arm", &units.a}, std::pair{"b.arm", &units.b},
                                    std::pair{"c.arm", &units.c}}) {
        const QString path = units.Path(name);
        // Each file must equal what Saved gives for the expected record at that path, so a change
        // to any other byte fails.
        QCOMPARE(QByteArray::fromStdString(ReadFile(path)),
                 QByteArray::fromStdString(Saved(*rec, path)));
    }
}

QTEST_MAIN(BulkEditTest)
#include "bulkedit_test.moc"
