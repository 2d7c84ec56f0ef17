// Filters that answer questions, sorting by several keys, and the columns' layout, driven
// through the table's header as a user does: a number column's conditions, a list column's tick
// boxes, a text column's text, all of them with the filter box together, the status bar's
// count; Shift+click sort keys; hiding, showing and moving columns, kept with the folder.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include "columnheader.h"
#include "columns.h"
#include "filtereditor.h"
#include "foldersettings.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

namespace {

// Five units, three of them of Strength 5 (b, d and e), so that a second sort key has ties to
// order; e's race is none the Unit Editor lists.
struct FiveUnits {
    QTemporaryDir dir;
    FiveUnits() {
        WriteFile(dir.filePath("a.arm"), Bytes(Unit("Archer", 2, 900, "elf")));
        WriteFile(dir.filePath("b.arm"), Bytes(Unit("Knight", 5, 80, "human")));
        WriteFile(dir.filePath("c.arm"), Bytes(Unit("Wyvern", 7, 1000, "dragon")));
        WriteFile(dir.filePath("d.arm"), Bytes(Unit("Squire", 5, 40, "human")));
        WriteFile(dir.filePath("e.arm"), Bytes(Unit("Paladin", 5, 300, "goblin")));
    }
};

QStringList Names(roster::RosterWindow& w) {
    return ColumnTexts(w, ColumnOfField("Name"));
}

QHeaderView* Header(roster::RosterWindow& w) {
    return w.View()->horizontalHeader();
}

// Right-clicks a column's header and returns the menu that opens. The context menu event that
// the window system sends after the button's press is sent as it would be.
QMenu* HeaderMenu(roster::RosterWindow& w, int column) {
    w.View()->scrollTo(w.Filter().index(0, column));
    QWidget* header = Header(w)->viewport();
    const QPoint point = HeaderPoint(Header(w), column);
    QTest::mouseClick(header, Qt::RightButton, {}, point);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, header->mapToGlobal(point));
    QApplication::sendEvent(header, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Opens a column's filter editor from its header's menu (its "Filter..." item, by its key).
roster::ColumnFilterEditor* OpenFilter(roster::RosterWindow& w, int column) {
    QMenu* menu = HeaderMenu(w, column);
    if (!menu) return nullptr;
    QTest::keyClick(menu, Qt::Key_F);

    return qobject_cast<roster::ColumnFilterEditor*>(QApplication::activePopupWidget());
}

// Types a condition into a number or text column's filter editor, then Return.
void TypeFilter(roster::RosterWindow& w, int column, const QString& condition) {
    roster::ColumnFilterEditor* editor = OpenFilter(w, column);
    QVERIFY(editor);
    QVERIFY(editor->ConditionBox());
    QCOMPARE(QApplication::focusWidget(), editor->ConditionBox());
    QTest::keyClicks(editor->ConditionBox(), condition);
    QTest::keyClick(editor->ConditionBox(), Qt::Key_Return);
}

// Moves to an entry of a list column's filter editor with the arrow keys and ticks it (Space).
void TickEntry(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const int row = list->row(found.first());
    while (list->currentRow() < row)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentRow() > row)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Space);
}

QString Tip(roster::RosterWindow& w, int column) {
    return w.Filter().headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
}

QString Title(roster::RosterWindow& w, int column) {
    return w.Filter().headerData(column, Qt::Horizontal).toString();
}

bool MarkedFiltered(roster::RosterWindow& w, int column) {
    return !w.Filter().headerData(column, Qt::Horizontal, Qt::DecorationRole).isNull();
}

}  // namespace

class FilterTest : public QObject {
    Q_OBJECT

  private slots:
    void numberConditions_data();
    void numberConditions();
    void malformedConditionIsRefusedInTheEditor_data();
    void malformedConditionIsRefusedInTheEditor();
    void listColumnKeepsTheTickedEntries();
    void textColumnKeepsRowsContainingTheText_data();
    void textColumnKeepsRowsContainingTheText();
    void filtersCombineWithTheFilterBox();
    void emptyConditionClearsTheColumnsFilter();
    void shiftClickAddsSortKeys();
    void hiddenAndMovedColumnsComeBackWithTheFolder();
    void fileAndNameStayFirstAndShown();
    void editsCopiesAndPastesFollowTheColumnsShown();
    void aFilterGoesWithItsComputedColumn();
};

void FilterTest::numberConditions_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("names");

    // Strength: Archer 2, Knight 5, Wyvern 7, Squire 5, Paladin 5 (in the files' order).
    const QStringList fives{"Knight", "Squire", "Paladin"};
    QTest::newRow("at least") << "Strength"
                              << ">= 5" << QStringList{"Knight", "Wyvern", "Squire", "Paladin"};
    QTest::newRow("above") << "Strength"
                           << "> 5" << QStringList{"Wyvern"};
    QTest::newRow("at most") << "Strength"
                             << "<= 5" << QStringList{"Archer", "Knight", "Squire", "Paladin"};
    QTest::newRow("below") << "Strength"
                           << "< 5" << QStringList{"Archer"};
    QTest::newRow("equal") << "Strength"
                           << "= 5" << fives;
    QTest::newRow("a bare number") << "Strength"
                                   << "5" << fives;
    QTest::newRow("spaces around") << "Strength"
                                   << "  >=   7 " << QStringList{"Wyvern"};
    QTest::newRow("a range") << "Strength"
                             << "2..5" << QStringList{"Archer", "Knight", "Squire", "Paladin"};
    QTest::newRow("a range of one") << "Strength"
                                    << "7..7" << QStringList{"Wyvern"};
    QTest::newRow("none") << "Strength"
                          << "> 9" << QStringList{};
    // Cost: 900, 80, 1000, 40, 300.
    QTest::newRow("a range of two-byte values")
        << "Cost"
        << "50..900" << QStringList{"Archer", "Knight", "Paladin"};
    QTest::newRow("computed column") << "computed:Power"
                                     << "1500..1800" << QStringList{"Archer", "Paladin"};
}

void FilterTest::numberConditions() {
    QFETCH(QString, field);
    QFETCH(QString, condition);
    QFETCH(QStringList, names);
    FiveUnits units;
    auto w = OpenRoster(units.dir.path());
    QVERIFY(w->AddComputedColumn({"Power", "Strength * Cost"}).isEmpty());
    const int column = roster::ColumnOfKey(w->Model(), field);
    QVERIFY(column > 0);
    TypeFilter(*w, column, condition);
    if (QTest::currentTestFailed()) return;
    QVERIFY(!QApplication::activePopupWidget());  // the editor closed
    QCOMPARE(Names(*w), names);
    QVERIFY(MarkedFiltered(*w, column));
    QVERIFY2(Tip(*w, column).contains("Filter: " + condition.trimmed()),
             qPrintable(Tip(*w, column)));
    QVERIFY(w->ShownCount()->isVisible());
    QCOMPARE(w->ShownCount()->text(), QString("%1 of 5 units").arg(names.size()));
    QVERIFY(!MarkedFiltered(*w, ColumnOfField("Hits")));
}

void FilterTest::malformedConditionIsRefusedInTheEditor_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("message");

    const QString forms = "A condition takes >= 7, > 7, <= 100, < 100, = 5 (or 5), or a range 3..6";
    QTest::newRow("a word") << "strong"
                            << "\"strong\" is no condition. " + forms;
    QTest::newRow("two operators") << ">> 3"
                                   << "\">> 3\" is no condition. " + forms;
    QTest::newRow("a dash range") << "3-6"
                                  << "\"3-6\" is no condition. " + forms;
    QTest::newRow("an open range") << "3.."
                                   << "\"3..\" is no condition. " + forms;
    QTest::newRow("a range backwards")
        << "6..3"
        << "6 is above 3: a range goes from the lower number to the higher. " + forms;
}

void FilterTest::malformedConditionIsRefusedInTheEditor() {
    QFETCH(QString, condition);
    QFETCH(QString, message);
    FiveUnits units;
    Warnings warnings;
    auto w = OpenRoster(units.dir.path());
    const int strength = ColumnOfField("Strength");
    roster::ColumnFilterEditor* editor = OpenFilter(*w, strength);
    QVERIFY(editor);
    QTest::keyClicks(editor->ConditionBox(), condition);
    QTest::keyClick(editor->ConditionBox(), Qt::Key_Return);
    // Refused on the spot: the editor stays open with the forms a condition takes, no box.
    QCOMPARE(QApplication::activePopupWidget(), editor);
    QVERIFY(editor->FaultLine()->isVisible());
    QCOMPARE(editor->FaultLine()->text(), message);
    QVERIFY(warnings.shown.isEmpty());
    QCOMPARE(w->Filter().rowCount(), 5);
    QVERIFY(!MarkedFiltered(*w, strength));
    QVERIFY(!w->ShownCount()->isVisible());
    // Typing mends it: the message goes, and Return applies.
    editor->ConditionBox()->selectAll();
    QTest::keyClicks(editor->ConditionBox(), "6..7");
    QVERIFY(!editor->FaultLine()->isVisible());
    QTest::keyClick(editor->ConditionBox(), Qt::Key_Return);
    QCOMPARE(Names(*w), QStringList({"Wyvern"}));
}

void FilterTest::listColumnKeepsTheTickedEntries() {
    FiveUnits units;
    auto w = OpenRoster(units.dir.path());
    const int race = ColumnOfField("Race");
    roster::ColumnFilterEditor* editor = OpenFilter(*w, race);
    QVERIFY(editor);
    QListWidget* list = editor->EntryList();
    QVERIFY(list);
    // The races the Unit Editor lists, then the value a row holds that is none of them.
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    QCOMPARE(shown, QStringList({"None", "Human", "Dwarf", "Elf", "Orc", "Gnoll", "Demon", "Undead",
                                 "Dragon", "goblin"}));
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->item(i)->checkState(), Qt::Unchecked);
    TickEntry(list, "Elf");
    if (QTest::currentTestFailed()) return;
    TickEntry(list, "Dragon");
    if (QTest::currentTestFailed()) return;
    TickEntry(list, "goblin");
    if (QTest::currentTestFailed()) return;
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(Names(*w), QStringList({"Archer", "Wyvern", "Paladin"}));
    QVERIFY(MarkedFiltered(*w, race));
    QVERIFY2(Tip(*w, race).contains("Filter: one of Dragon, Elf, goblin"),
             qPrintable(Tip(*w, race)));
    QCOMPARE(w->ShownCount()->text(), QString("3 of 5 units"));
    // Opened again, it shows the ticks; Space on Elf takes it back out.
    editor = OpenFilter(*w, race);
    QVERIFY(editor);
    list = editor->EntryList();
    QCOMPARE(list->findItems("Elf", Qt::MatchExactly).first()->checkState(), Qt::Checked);
    QCOMPARE(list->findItems("Human", Qt::MatchExactly).first()->checkState(), Qt::Unchecked);
    TickEntry(list, "Elf");
    if (QTest::currentTestFailed()) return;
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(Names(*w), QStringList({"Wyvern", "Paladin"}));
    QCOMPARE(w->ShownCount()->text(), QString("2 of 5 units"));
}

void FilterTest::textColumnKeepsRowsContainingTheText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("name, in another case") << "Name"
                                           << "IGHT" << QStringList{"Knight"};
    QTest::newRow("name, inside") << "Name"
                                  << "r" << QStringList{"Archer", "Wyvern", "Squire"};
    QTest::newRow("file") << "File"
                          << "D.A" << QStringList{"Squire"};
    QTest::newRow("description") << "Description"
                                 << "and ANOTHER"
                                 << QStringList{"Archer", "Knight", "Wyvern", "Squire", "Paladin"};
    QTest::newRow("description, no row") << "Description"
                                         << "dragon" << QStringList{};
}

void FilterTest::textColumnKeepsRowsContainingTheText() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    FiveUnits units;
    auto w = OpenRoster(units.dir.path());
    const int column = roster::ColumnOfKey(w->Model(), field);
    QVERIFY(column >= 0);
    TypeFilter(*w, column, text);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(Names(*w), names);
    QVERIFY(MarkedFiltered(*w, column));
    QVERIFY(Tip(*w, column).contains("Filter: contains \"" + text + "\""));
    QCOMPARE(w->ShownCount()->isVisible(), names.size() < 5);
}

// Every filter keeps its rows: the table shows the rows they all keep.
void FilterTest::filtersCombineWithTheFilterBox() {
    FiveUnits units;
    auto w = OpenRoster(units.dir.path());
    const int strength = ColumnOfField("Strength");
    const int race = ColumnOfField("Race");
    QVERIFY(!w->ShownCount()->isVisible());
    TypeFilter(*w, strength, ">= 5");
    if (QTest::currentTestFailed()) return;
    QCOMPARE(Names(*w), QStringList({"Knight", "Wyvern", "Squire", "Paladin"}));
    QCOMPARE(w->ShownCount()->text(), QString("4 of 5 units"));
    // The filter box: a cell containing "00" (Cost 900, 1000, 300).
    w->FilterBox()->setFocus();
    QTest::keyClicks(w->FilterBox(), "00");
    QCOMPARE(Names(*w), QStringList({"Wyvern", "Paladin"}));
    QCOMPARE(w->ShownCount()->text(), QString("2 of 5 units"));
    roster::ColumnFilterEditor* editor = OpenFilter(*w, race);
    QVERIFY(editor);
    TickEntry(editor->EntryList(), "Dragon");
    if (QTest::currentTestFailed()) return;
    TickEntry(editor->EntryList(), "Human");
    if (QTest::currentTestFailed()) return;
    QTest::keyClick(editor->EntryList(), Qt::Key_Return);
    QCOMPARE(Names(*w), QStringList({"Wyvern"}));
    QCOMPARE(w->ShownCount()->text(), QString("1 of 5 units"));
    // Clear Filter in the header's menu takes one column's away.
    QMenu* menu = HeaderMenu(*w, strength);
    QVERIFY(menu);
    QTest::keyClick(menu, Qt::Key_C);
    QVERIFY(!MarkedFiltered(*w, strength));
    QVERIFY(MarkedFiltered(*w, race));
    QCOMPARE(Names(*w), QStringList({"Wyvern"}));  // Knight's 80 has no "00"
    w->FilterBox()->clear();
    QCOMPARE(Names(*w), QStringList({"Knight", "Wyvern", "Squire"}));
    QCOMPARE(w->ShownCount()->text(), QString("3 of 5 units"));
    // View > Clear All Filters: every column's, and the box's.
    TypeFilter(*w, strength, "< 6");
    if (QTest::currentTestFailed()) return;
    w->FilterBox()->setText("Squ");
    QCOMPARE(Names(*w), QStringList({"Squire"}));
    w->findChild<QAction*>("clearAllFilters")->trigger();
    QCOMPARE(Names(*w), QStringList({"Archer", "Knight", "Wyvern", "Squire", "Paladin"}));
    QVERIFY(w->FilterBox()->text().isEmpty());
    QVERIFY(!MarkedFiltered(*w, strength));
    QVERIFY(!MarkedFiltered(*w, race));
    QVERIFY(!w->ShownCount()->isVisible());
}

void FilterTest::emptyConditionClearsTheColumnsFilter() {
    FiveUnits units;
    auto w = OpenRoster(units.dir.path());
    const int strength = ColumnOfField("Strength");
    TypeFilter(*w, strength, "7");
    if (QTest::currentTestFailed()) return;
    QCOMPARE(w->Filter().rowCount(), 1);
    roster::ColumnFilterEditor* editor = OpenFilter(*w, strength);
    QVERIFY(editor);
    QCOMPARE(editor->ConditionBox()->text(), QString("7"));  // the condition, to change
    QTest::keyClick(editor->ConditionBox(), Qt::Key_Backspace);
    QTest::keyClick(editor->ConditionBox(), Qt::Key_Return);
    QCOMPARE(w->Filter().rowCount(), 5);
    QVERIFY(!MarkedFiltered(*w, strength));
    QVERIFY(!w->ShownCount()->isVisible());
}

// A plain click sorts by its column alone; Shift+click adds a key that orders the ties of the
// keys before it, and turns its order round when clicked again.
void FilterTest::shiftClickAddsSortKeys() {
    FiveUnits units;
    auto w = OpenRoster(units.dir.path());
    const int strength = ColumnOfField("Strength");
    const int cost = ColumnOfField("Cost");
    QHeaderView* header = Header(*w);
    const auto click = [&](int column, Qt::KeyboardModifiers mods = {}) {
        w->View()->scrollTo(w->Filter().index(0, column));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, mods, HeaderPoint(header, column));
    };
    click(strength);
    QCOMPARE(Names(*w), QStringList({"Archer", "Knight", "Squire", "Paladin", "Wyvern"}));
    QCOMPARE(Title(*w, strength), QString("Strength"));  // one key: the header's own arrow
    click(cost, Qt::ShiftModifier);
    QCOMPARE(Names(*w), QStringList({"Archer", "Squire", "Knight", "Paladin", "Wyvern"}));
    QCOMPARE(Title(*w, strength), QString("Strength 1\u25B2"));
    QCOMPARE(Title(*w, cost), QString("Cost 2\u25B2"));
    QVERIFY(Tip(*w, cost).contains("Sort key 2\u25B2, ascending"));
    QCOMPARE(header->sortIndicatorSection(), strength);
    click(cost, Qt::ShiftModifier);
    QCOMPARE(Names(*w), QStringList({"Archer", "Paladin", "Knight", "Squire", "Wyvern"}));
    QCOMPARE(Title(*w, cost), QString("Cost 2\u25BC"));
    // The first key turned round keeps the second's own order.
    click(strength, Qt::ShiftModifier);
    QCOMPARE(Names(*w), QStringList({"Wyvern", "Paladin", "Knight", "Squire", "Archer"}));
    QCOMPARE(Title(*w, strength), QString("Strength 1\u25BC"));
    QCOMPARE(header->sortIndicatorSection(), strength);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A plain click: that column alone again.
    click(cost);
    QCOMPARE(Names(*w), QStringList({"Squire", "Knight", "Paladin", "Archer", "Wyvern"}));
    QCOMPARE(Title(*w, strength), QString("Strength"));
    QCOMPARE(Title(*w, cost), QString("Cost"));
    QCOMPARE(header->sortIndicatorSection(), cost);
}

void FilterTest::hiddenAndMovedColumnsComeBackWithTheFolder() {
    FiveUnits units;
    const int hits = ColumnOfField("Hits");
    const int move = ColumnOfField("Move");
    const int cost = ColumnOfField("Cost");
    {
        auto w = OpenRoster(units.dir.path());
        QVERIFY(w->AddComputedColumn({"Power", "Strength * Cost"}).isEmpty());
        QHeaderView* header = Header(*w);
        // Hide Hits and Move from their headers' menus.
        for (const int column : {hits, move}) {
            QMenu* menu = HeaderMenu(*w, column);
            QVERIFY(menu);
            QTest::keyClick(menu, Qt::Key_H);
            QVERIFY(header->isSectionHidden(column));
        }
        // Show Column lists the hidden ones; the first of them comes back.
        QMenu* menu = HeaderMenu(*w, cost);
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_S);
        auto* shows = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(shows && shows != menu);
        QStringList listed;
        for (QAction* a : shows->actions())
            listed << a->text();
        QCOMPARE(listed, QStringList({"Hits", "Move"}));
        QCOMPARE(shows->activeAction(), shows->actions().first());  // opened by its key
        QTest::keyClick(shows, Qt::Key_Return);
        QVERIFY(!header->isSectionHidden(hits));
        QVERIFY(header->isSectionHidden(move));
        // Drag Cost's header onto the Strength's place, just after Name.
        const int strength = ColumnOfField("Strength");
        w->View()->scrollTo(w->Filter().index(0, roster::kFileColumn));
        const QPoint from = HeaderPoint(header, cost);
        const QPoint to(header->sectionViewportPosition(strength) + 3, from.y());
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(header->viewport(), from - QPoint(20, 0));
        QTest::mouseMove(header->viewport(), to);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(header->visualIndex(cost), 2);
        QCOMPARE(header->visualIndex(strength), 3);
        QVERIFY(w->close());
    }
    // The folder's file keeps both the computed column and the layout.
    const QString settings = ReadFile(units.dir.filePath(roster::kFolderSettingsName)).c_str();
    QVERIFY2(settings.contains("\"columns\"") && settings.contains("\"layout\""),
             qPrintable(settings));
    auto w = OpenRoster(units.dir.path());
    QHeaderView* header = Header(*w);
    QCOMPARE(w->Model().columnCount(), roster::ColumnCount() + 1);
    QVERIFY(!header->isSectionHidden(hits));
    QVERIFY(header->isSectionHidden(move));
    QCOMPARE(header->visualIndex(cost), 2);
    QCOMPARE(header->visualIndex(ColumnOfField("Strength")), 3);
    QCOMPARE(header->visualIndex(roster::ColumnCount()), roster::ColumnCount());  // Power, last
    // Show All Columns.
    QMenu* menu = HeaderMenu(*w, cost);
    QVERIFY(menu);
    QTest::keyClick(menu, Qt::Key_A);
    QVERIFY(!header->isSectionHidden(move));
    // Hidden since the folder opened, it comes back with a width of its own.
    QVERIFY(header->sectionSize(move) >= header->minimumSectionSize());
    QCOMPARE(roster::ReadFolderLayout(units.dir.path()).hidden, std::vector<QString>{});
}

void FilterTest::fileAndNameStayFirstAndShown() {
    FiveUnits units;
    auto w = OpenRoster(units.dir.path());
    QHeaderView* header = Header(*w);
    const int name = ColumnOfField("Name");
    QMenu* menu = HeaderMenu(*w, name);
    QVERIFY(menu);
    QAction* hide = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == "&Hide Column") hide = a;
    }
    QVERIFY(hide);
    QVERIFY(!hide->isEnabled());
    menu->close();
    // A column dragged before File goes back behind Name.
    const int hits = ColumnOfField("Hits");
    const QPoint from = HeaderPoint(header, hits);
    const QPoint to(header->sectionViewportPosition(roster::kFileColumn) + 3, from.y());
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(header->viewport(), from - QPoint(20, 0));
    QTest::mouseMove(header->viewport(), to);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(header->visualIndex(roster::kFileColumn), 0);
    QCOMPARE(header->visualIndex(name), 1);
    QCOMPARE(header->visualIndex(hits), 2);
}

// A hidden column is left alone by a paste and by an edit over a selection, and copy and paste
// follow the columns in the order the header shows them, after a drag moved one.
void FilterTest::editsCopiesAndPastesFollowTheColumnsShown() {
    FiveUnits units;  // every number but Strength and Cost is 1
    Warnings warnings;
    auto w = OpenRoster(units.dir.path());
    QHeaderView* header = Header(*w);
    const int hits = ColumnOfField("Hits");
    const int cost = ColumnOfField("Cost");
    const int strength = ColumnOfField("Strength");
    const int move = ColumnOfField("Move");
    QMenu* menu = HeaderMenu(*w, hits);
    QVERIFY(menu);
    QTest::keyClick(menu, Qt::Key_H);
    QVERIFY(header->isSectionHidden(hits));
    header->moveSection(header->visualIndex(cost), 2);  // File, Name, Cost, Strength, Move ...
    QCOMPARE(header->visualIndex(move), 5);
    // Archer's Cost, Strength and Move, as shown: Hits is hidden between them.
    GoToCell(*w, 0, cost);
    QTest::keyClick(w->View(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w->View(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w->View(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("Cost\tStrength\tMove\n900\t2\t1\n"));
    // Pasted into Knight's row: the three shown columns, not the hidden Hits.
    QApplication::clipboard()->setText("70\t3\t4");
    GoToCell(*w, 1, cost);
    QTest::keyClick(w->View(), Qt::Key_V, Qt::ControlModifier);
    const auto cell = [&](int row, int column) {
        return w->Filter().index(row, column).data().toString();
    };
    QCOMPARE(QStringList({cell(1, cost), cell(1, strength), cell(1, move), cell(1, hits)}),
             QStringList({"70", "3", "4", "1"}));
    // Fill Right over Wyvern's Cost to Move: Strength and Move take 1000 up to their limits,
    // the hidden Hits keeps its 1.
    GoToCell(*w, 2, cost);
    QTest::keyClick(w->View(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w->View(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w->View(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(QStringList({cell(2, cost), cell(2, strength), cell(2, move), cell(2, hits)}),
             QStringList({"1000", "9", "99", "1"}));
    QCOMPARE(w->Model().EditedColumns(2), (std::vector<int>{strength, move}));
}

// A filter on a computed column goes with the column: every row is shown again.
void FilterTest::aFilterGoesWithItsComputedColumn() {
    FiveUnits units;
    auto w = OpenRoster(units.dir.path());
    QVERIFY(w->AddComputedColumn({"Power", "Strength * Cost"}).isEmpty());
    const int power = roster::ColumnCount();
    TypeFilter(*w, power, ">= 1800");
    QCOMPARE(Names(*w), QStringList({"Archer", "Wyvern"}));
    GoToCell(*w, 0, power);
    w->RemoveColumn();
    QCOMPARE(w->Model().columnCount(), roster::ColumnCount());
    QCOMPARE(w->Filter().rowCount(), 5);
}

QTEST_MAIN(FilterTest)
#include "filter_test.moc"
