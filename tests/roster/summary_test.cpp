// The Summary panel: per-race figures of a column against values worked out by hand, following
// the filter, by second race, over a computed column; a click selecting the units counted; the
// copy as tab-separated text.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "columns.h"
#include "rosterfixture.h"
#include "summary.h"

using namespace rostertest;
using roster::ColumnOfField;

namespace {

// Six units: humans of Strength 2, 5 and 8, elves of 3 and 4, a dragon of 7; second races
// alternate between elf and orc.
struct SixUnits {
    // Holds the six army files; the directory and its files go away with the fixture, so each test
    // keeps it alive while its window reads from it.
    QTemporaryDir dir;
    SixUnits() {
        const struct {
            const char* file;
            const char* name;
            unsigned strength;
            unsigned cost;
            const char* race;
            const char* second;
        } units[] = {
            {"a.arm", "Archer", 2, 10, "human", "elf"}, {"b.arm", "Bowman", 5, 20, "human", "orc"},
            {"c.arm", "Knight", 8, 40, "human", "elf"}, {"d.arm", "Dryad", 3, 15, "elf", "orc"},
            {"e.arm", "Ent", 4, 30, "elf", "elf"},      {"f.arm", "Wyvern", 7, 70, "dragon", "orc"},
        };
        for (const auto& u : units) {
            army::TArmyRecord rec = Unit(u.name, u.strength, u.cost, u.race);
            army::StrToField(rec, army::ArmyFields::SecondRace, u.second);
            // One file per unit, each a whole record written as bytes, so the roster opens the
            // folder as six units with these values.
            WriteFile(dir.filePath(u.file), Bytes(rec));
        }
    }
};

// The panel's table as text, a row a line, cells separated by " | ".
QStringList TableRows(const QTableWidget& table) {
    // Rows come out in the table's own order, so the expected lists also check that races are
    // sorted by name: Dragon, Elf, Human.
    QStringList rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells << table.item(r, c)->text();
        rows << cells.join(" | ");
    }
    return rows;
}

// Shows the panel through View > Summary and chooses its column.
roster::SummaryPanel& ShowSummary(roster::RosterWindow& w, const QString& column) {
    w.findChild<QAction*>("showSummary")->trigger();
    roster::SummaryPanel& panel = *w.Summary();
    panel.ColumnBox()->setCurrentIndex(panel.ColumnBox()->findText(column));
    // Refresh is called after choosing the column so the table is rebuilt for it before the caller
    // reads any figures.
    panel.Refresh();
    return panel;
}

}  // namespace

// Each test builds its own folder and window, so no state carries from one test to the next.
class SummaryTest : public QObject {
    Q_OBJECT

  private slots:
    void figuresPerRaceFollowTheFilter();
    void bySecondRaceAndOverAComputedColumn();
    void clickingAFigureSelectsItsUnits();
    void copyGivesTabSeparatedTextWithHeaders();
};

void SummaryTest::figuresPerRaceFollowTheFilter() {
    SixUnits six;
    auto w = OpenRoster(six.dir.path());
    roster::SummaryPanel& panel = ShowSummary(*w, "Strength");
    QVERIFY(w->findChild<QDockWidget*>("summaryDock")->isVisible());
    QCOMPARE(panel.Table()->horizontalHeaderItem(0)->text(), QString("Race"));
    // Columns are Race, Count, Min, Median, Mean and Max. Elf holds 3 and 4: count 2, median
    // (3+4)/2 = 3.5 and mean 3.5, shown with three decimals; whole values show without them.
    QCOMPARE(TableRows(*panel.Table()), QStringList({
                                            "Dragon | 1 | 7 | 7 | 7 | 7",
                                            "Elf | 2 | 3 | 3.500 | 3.500 | 4",
                                            "Human | 3 | 2 | 5 | 5 | 8",
                                        }));
    // Cost: humans 10, 20, 40 (mean 23.333).
    panel.ColumnBox()->setCurrentIndex(panel.ColumnBox()->findText("Cost"));
    panel.Refresh();
    QCOMPARE(TableRows(*panel.Table()).last(), QString("Human | 3 | 10 | 20 | 23.333 | 40"));
    // The filter box keeps the rows holding "dr": Dryad, and Wyvern of the race Dragon.
    w->FilterBox()->setFocus();
    // "dr" matches Dryad by its name and Wyvern through its race text "Dragon"; no other cell of
    // the six units holds it.
    QTest::keyClicks(w->FilterBox(), "dr");
    panel.Refresh();
    QStringList kept;
    // The kept rows are checked first, so the figures below can be read as Dryad's cost 15 and
    // Wyvern's 70 alone.
    for (int r = 0; r < w->Filter().rowCount(); ++r)
        kept << w->Filter().index(r, ColumnOfField("Name")).data().toString();
    QCOMPARE(kept, QStringList({"Dryad", "Wyvern"}));
    QCOMPARE(TableRows(*panel.Table()),
             QStringList({"Dragon | 1 | 70 | 70 | 70 | 70", "Elf | 1 | 15 | 15 | 15 | 15"}));
    // An edit changes the figures.
    w->FilterBox()->clear();
    // Row 0 is Archer, cost 10 raised to 100; humans become 100, 20 and 40, so min 20, median 40,
    // mean 160/3 = 53.333 and max 100. SetValues must return an empty list here.
    QVERIFY(w->Model().SetValues({{0, ColumnOfField("Cost"), "100"}}, "Edit").empty());
    panel.Refresh();
    QCOMPARE(TableRows(*panel.Table()).last(), QString("Human | 3 | 20 | 40 | 53.333 | 100"));
}

void SummaryTest::bySecondRaceAndOverAComputedColumn() {
    SixUnits six;
    auto w = OpenRoster(six.dir.path());
    // An empty string back means the expression was accepted and the column added.
    QCOMPARE(w->AddComputedColumn({"Cost per Strength", "Cost / Strength"}), QString());
    roster::SummaryPanel& panel = ShowSummary(*w, "Cost per Strength");
    // The check box regroups the rows by second race, which also renames the first header.
    panel.SecondRaceBox()->click();
    panel.Refresh();
    QCOMPARE(panel.Table()->horizontalHeaderItem(0)->text(), QString("Second Race"));
    // Elf: 10/2 = 5, 40/8 = 5, 30/4 = 7.5; orc: 20/5 = 4, 15/3 = 5, 70/7 = 10.
    QCOMPARE(TableRows(*panel.Table()), QStringList({
                                            "Elf | 3 | 5 | 5 | 5.833 | 7.500",
                                            "Orc | 3 | 4 | 5 | 6.333 | 10",
                                        }));
}

void SummaryTest::clickingAFigureSelectsItsUnits() {
    SixUnits six;
    auto w = OpenRoster(six.dir.path());
    roster::SummaryPanel& panel = ShowSummary(*w, "Strength");
    QTableWidget* table = panel.Table();
    // Row 1 is Elf and column 3 is Median; the click should select the units that row counts.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(1, 3)).center());  // Elf's median
    QStringList selected;
    for (const QModelIndex& i : w->View()->selectionModel()->selectedRows())
        selected << i.siblingAtColumn(ColumnOfField("Name")).data().toString();
    // Sorted so the check does not depend on the order the selection model gives the rows.
    selected.sort();
    QCOMPARE(selected, QStringList({"Dryad", "Ent"}));
}

void SummaryTest::copyGivesTabSeparatedTextWithHeaders() {
    SixUnits six;
    auto w = OpenRoster(six.dir.path());
    roster::SummaryPanel& panel = ShowSummary(*w, "Strength");
    // The table takes the focus so that Ctrl+C reaches its copy and not another widget.
    panel.Table()->setFocus();
    QTest::keyClick(panel.Table(), Qt::Key_C, Qt::ControlModifier);
    // The header row comes first, and every line, the last one included, ends in a newline; the
    // cells keep the table's own formatting, such as 3.500.
    QCOMPARE(QApplication::clipboard()->text(), QString("Race\tCount\tMin\tMedian\tMean\tMax\n"
                                                        "Dragon\t1\t7\t7\t7\t7\n"
                                                        "Elf\t2\t3\t3.500\t3.500\t4\n"
                                                        "Human\t3\t2\t5\t5\t8\n"));
}

QTEST_MAIN(SummaryTest)
#include "summary_test.moc"
