// File > Export View... and Copy with Headers: what the table shows, in its order, read back.
#include <QClipboard>
#include <QHeaderView>
#include <QTest>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "columns.h"
#include "csv.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

class ExportViewTest : public QObject {
    Q_OBJECT

  private slots:
    void exportsTheRowsAndColumnsShownInTheirOrder();
    void neverReplacesAnArmyFile();
    void copyWithHeaders();
};

void ExportViewTest::exportsTheRowsAndColumnsShownInTheirOrder() {
    ThreeUnits units;  // Archer 2 / 900, Knight 5 / 80, Wyvern 7 / 1000
    auto w = OpenRoster(units.dir.path());
    // Row 0 is Archer's, since the files load in name order; an empty result from SetValues means
    // the edit was taken.
    QVERIFY(w->Model().SetValues({{0, ColumnOfField("Name"), "=1+1"}}, "Edit").empty());
    // For each row, Strength * 1000 / Cost: Archer 2000/900 = 2.22222, Knight 5000/80 = 62.5,
    // Wyvern 7000/1000 = 7, as the expected rows below read.
    QCOMPARE(w->AddComputedColumn({"Per gold", "Strength * 1000 / Cost"}), QString());
    // Sorted by Cost, highest first; only File, Name, Per gold and Cost shown, in that order.
    QHeaderView* header = w->View()->horizontalHeader();
    w->View()->sortByColumn(ColumnOfField("Cost"), Qt::DescendingOrder);
    // The computed column is added after the roster's own columns, so its index is ColumnCount().
    const int computed = roster::ColumnCount();
    for (int c = 0; c < w->Model().columnCount(); ++c) {
        const bool shown = c == roster::kFileColumn || c == ColumnOfField("Name") ||
                           c == ColumnOfField("Cost") || c == computed;
        header->setSectionHidden(c, !shown);
    }
    // Moving the computed section to Cost's visual index puts it just before Cost, so the shown
    // order becomes File, Name, Per gold, Cost.
    header->moveSection(header->visualIndex(computed), header->visualIndex(ColumnOfField("Cost")));
    const QString path = units.dir.filePath("view.csv");
    QCOMPARE(w->ExportView(path), QString());
    const std::vector<csv::Row> rows = csv::Parse(ReadFile(path));
    std::vector<std::vector<std::string>> cells;
    for (const csv::Row& row : rows)
        cells.push_back(row.cells);
    // The header row is the shown titles in shown order, and rows follow the descending Cost sort;
    // the formula-like "=1+1" is written with a leading apostrophe.
    QCOMPARE(cells, (std::vector<std::vector<std::string>>{
                        {"File", "Name", "Per gold", "Cost"},
                        {"c.arm", "Wyvern", "7", "1000"},
                        {"a.arm", "'=1+1", "2.22222", "900"},
                        {"b.arm", "Knight", "62.5", "80"},
                    }));
    // Rows in the written file end in CRLF.
    QVERIFY(ReadFile(path).find("\r\n") != std::string::npos);
}

void ExportViewTest::neverReplacesAnArmyFile() {
    ThreeUnits units;
    Warnings warnings;
    auto w = OpenRoster(units.dir.path());
    const std::string before = ReadFile(units.Path("a.arm"));
    // Export onto a file of the folder itself is refused with a message, and the file stays
    // untouched.
    QVERIFY(w->ExportView(units.Path("a.arm")).contains("a.arm is an army file"));
    // A symbolic link (QFile::link makes a shortcut file on Windows, which names nothing).
    std::error_code made;
    // view.csv becomes a link pointing at a.arm, so exporting to it must still be caught as an
    // army file.
    std::filesystem::create_symlink(units.Path("a.arm").toStdU16String(),
                                    units.Path("view.csv").toStdU16String(), made);
    // mingw-w64's C++ library makes none on Windows (ENOSYS): there the link part cannot run.
    if (made == std::errc::function_not_supported) QSKIP("no symbolic link can be made here");
    QVERIFY2(!made, made.message().c_str());
    QVERIFY(w->ExportView(units.Path("view.csv")).contains("a.arm is an army file"));
    QCOMPARE(ReadFile(units.Path("a.arm")), before);
    // One warning for each refused export.
    QCOMPARE(warnings.shown.size(), 2);
}

void ExportViewTest::copyWithHeaders() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    GoToCell(*w, 0, ColumnOfField("Name"));
    // Shift+Right then Shift+Down widens the selection to Name and Strength of the first two rows;
    // Ctrl+Shift+C copies them under their titles, with tabs between cells.
    QTest::keyClick(w->View(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w->View(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w->View(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("Name\tStrength\nArcher\t2\nKnight\t5\n"));
}

QTEST_MAIN(ExportViewTest)
#include "exportview_test.moc"
