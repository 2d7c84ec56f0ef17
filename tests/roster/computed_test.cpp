// Computed columns: their formulas' values, a bad expression's message in the dialog, a column
// that follows edits, sorts, filters and plots, and its keeping with the folder.
#include <sys/mount.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include <cmath>
#include <optional>

#include "balancechart.h"
#include "columns.h"
#include "computeddialog.h"
#include "foldersettings.h"
#include "formula.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

// Registering std::optional<double> as a metatype lets QTest::addColumn and QFETCH carry it, so an
// empty optional can stand for a formula that yields no value.
Q_DECLARE_METATYPE(std::optional<double>)

class ComputedTest : public QObject {
    Q_OBJECT

  private slots:
    void formulaValues_data();
    void formulaValues();
    void badExpressionStaysInTheDialogWithItsMessage_data();
    void badExpressionStaysInTheDialogWithItsMessage();
    void columnFollowsEditsSortsFiltersAndPlots();
    void columnsAreKeptWithTheFolder();
    void folderThatCannotKeepColumnsSaysSo();
};

// The fixture's Unit(name, strength, cost) fills the remaining number fields with 1. For example,
// the first row gives 4 * 1 / 8 * 1000 = 500. "division by zero" gives 4 / (8 - 8), and "no real
// root" gives sqrt(4 - 5) = sqrt(-1); both must yield an empty optional rather than a number.
void ComputedTest::formulaValues_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<unsigned>("strength");
    QTest::addColumn<unsigned>("cost");
    QTest::addColumn<std::optional<double>>("value");

    // Every other number field of the fixture's unit holds 1.
    QTest::newRow("strength per gold")
        << "Strength * Hits / Cost * 1000" << 4u << 8u << std::optional<double>(500);
    QTest::newRow("fields added") << "Move + View" << 4u << 8u << std::optional<double>(2);
    QTest::newRow("if chooses") << "if(Strength > 3, Cost, 0)" << 4u << 8u
                                << std::optional<double>(8);
    QTest::newRow("if otherwise") << "if(Strength > 3, Cost, 0)" << 3u << 8u
                                  << std::optional<double>(0);
    QTest::newRow("a fraction") << "Strength / 3" << 4u << 8u << std::optional<double>(4.0 / 3);
    // A cost of 60000 is more than one byte can hold, so 60000 + 1 = 60001 shows that the formula
    // reads the whole two-byte value.
    QTest::newRow("two-byte fields")
        << "Cost + CombatValue" << 4u << 60000u << std::optional<double>(60001);
    QTest::newRow("division by zero")
        << "Strength / (Cost - 8)" << 4u << 8u << std::optional<double>();
    QTest::newRow("no real root") << "sqrt(Strength - 5)" << 4u << 8u << std::optional<double>();
}

// Every row must parse; on failure Parse leaves fault.message to explain why. Presence is compared
// before the value, so *got is only dereferenced when a value is expected. The 1e-9 tolerance lets
// a fraction such as 4.0 / 3 pass without an exact floating-point match.
void ComputedTest::formulaValues() {
    QFETCH(QString, expression);
    QFETCH(unsigned, strength);
    QFETCH(unsigned, cost);
    QFETCH(std::optional<double>, value);
    roster::Formula::Fault fault;
    const auto formula = roster::Formula::Parse(expression.toStdString(), fault);
    QVERIFY2(formula, fault.message.c_str());
    const std::optional<double> got = formula->Evaluate(Unit("x", strength, cost));
    QCOMPARE(got.has_value(), value.has_value());
    if (value) QVERIFY2(std::abs(*got - *value) < 1e-9, qPrintable(QString::number(*got)));
}

// The cursor column is checked apart from the position quoted in the message. In "two values", for
// example, the cursor is at 10, the end of the ten characters "Move, View". In "unclosed", the
// cursor is at 9, the end of "(Move * 2". A text field such as Race is refused as an unexpected
// token, just like a misspelt name.
void ComputedTest::badExpressionStaysInTheDialogWithItsMessage_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("cursor");

    QTest::newRow("misspelt field") << "Strenght * 2"
                                    << "Unexpected token \"Strenght\" found at position 0." << 0;
    QTest::newRow("ends early") << "Move + "
                                << "Unexpected end of expression at position 8" << 7;
    QTest::newRow("unclosed") << "(Move * 2"
                              << "Missing parenthesis at position 9" << 9;
    QTest::newRow("two fields side by side")
        << "Move View"
        << "Unexpected variable \"View\" found at position 5" << 5;
    QTest::newRow("a text field") << "Race + 1"
                                  << "Unexpected token \"Race\" found at position 0." << 0;
    QTest::newRow("two values") << "Move, View"
                                << "A column takes one value; the expression gives 2." << 10;
}

// A refused expression must leave the dialog open, show the fault line, place the cursor and keep
// focus in the expression box. Replacing the text hides the fault line before Return is pressed
// again. The accepted dialog then reports the typed name and expression, and a formula can be
// taken from it.
void ComputedTest::badExpressionStaysInTheDialogWithItsMessage() {
    QFETCH(QString, expression);
    QFETCH(QString, message);
    QFETCH(int, cursor);
    roster::ComputedColumnDialog dialog;
    dialog.show();
    // The window must be active before typing, or the key clicks would not reach the dialog's
    // focused boxes.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(dialog.NameBox(), "Mine");
    dialog.ExpressionBox()->setFocus();
    QTest::keyClicks(dialog.ExpressionBox(), expression);
    QTest::keyClick(dialog.ExpressionBox(), Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.FaultLine()->isVisible());
    QCOMPARE(dialog.FaultLine()->text(), message);
    QCOMPARE(dialog.ExpressionBox()->cursorPosition(), cursor);
    QCOMPARE(QApplication::focusWidget(), dialog.ExpressionBox());
    // Mended, the expression is taken.
    dialog.ExpressionBox()->selectAll();
    QTest::keyClicks(dialog.ExpressionBox(), "Move * 2");
    QVERIFY(!dialog.FaultLine()->isVisible());
    QTest::keyClick(dialog.ExpressionBox(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Column(), (roster::ComputedColumn{"Mine", "Move * 2"}));
    QVERIFY(dialog.TakeFormula());
}

// With Strength * 1000 / Cost, the values are: Archer 2000 / 900 = 2.22222, shown to six
// significant digits; Knight 5000 / 80 = 62.5; Wyvern 7000 / 1000 = 7. An empty string from
// AddComputedColumn means success. The new column sits at index ColumnCount(), right after the
// fixed columns.
void ComputedTest::columnFollowsEditsSortsFiltersAndPlots() {
    ThreeUnits units;  // Archer 2 / 900, Knight 5 / 80, Wyvern 7 / 1000
    auto w = OpenRoster(units.dir.path());
    QCOMPARE(w->AddComputedColumn({"Per gold", "Strength * 1000 / Cost"}), QString());
    const int column = roster::ColumnCount();
    QCOMPARE(w->Model().columnCount(), column + 1);
    QCOMPARE(w->Model().headerData(column, Qt::Horizontal).toString(), QString("Per gold"));
    QCOMPARE(ColumnTexts(*w, column), QStringList({"2.22222", "62.5", "7"}));

    // Sorted as numbers by a click on its header, filtered by its text.
    QHeaderView* header = w->View()->horizontalHeader();
    // Scrolling first brings the computed column's header section into the viewport, so the click
    // lands on it. Numeric order 2.22 < 7 < 62.5 gives Archer, Wyvern, Knight. Text order would
    // put "62.5" before "7" instead.
    w->View()->scrollTo(w->Filter().index(0, column));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, HeaderPoint(header, column));
    QCOMPARE(ColumnTexts(*w, 1), QStringList({"Archer", "Wyvern", "Knight"}));
    w->FilterBox()->setFocus();
    // The filter matches the computed column's shown text, so "62.5" leaves only the Knight.
    QTest::keyClicks(w->FilterBox(), "62.5");
    QCOMPARE(ColumnTexts(*w, 1), QStringList({"Knight"}));
    w->FilterBox()->clear();

    // It follows an edit typed into a cell, and cannot be typed into itself.
    const int knight = static_cast<int>(ColumnTexts(*w, 1).indexOf("Knight"));
    GoToCell(*w, knight, ColumnOfField("Strength"));
    QTest::keyClicks(w->View(), "8");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(w->Filter().index(knight, column).data().toString(), QString("100"));
    // Typing into the computed cell opens no editor. Focus stays on the view, the value stays 100,
    // and the cell's flags lack Qt::ItemIsEditable.
    GoToCell(*w, knight, column);
    QTest::keyClicks(w->View(), "5");
    QCOMPARE(QApplication::focusWidget(), w->View());  // no cell editor opened
    QCOMPARE(w->Filter().index(knight, column).data().toString(), QString("100"));
    QVERIFY(!(w->Filter().index(knight, column).flags() & Qt::ItemIsEditable));

    // A division by zero is an empty cell, and no point of the chart.
    const int archer = static_cast<int>(ColumnTexts(*w, 1).indexOf("Archer"));
    // SetValues takes source-model rows, so the Archer's filter row is mapped through mapToSource
    // first. An empty result is required for the edit to count as taken. A cost of 0 then turns 2
    // * 1000 / 0 into an empty cell.
    QVERIFY(w->Model()
                .SetValues({{w->Filter().mapToSource(w->Filter().index(archer, 0)).row(),
                             ColumnOfField("Cost"), "0"}},
                           "Edit")
                .empty());
    QCOMPARE(w->Filter().index(archer, column).data().toString(), QString());
    // The chart's X box lists the computed column by its name. After Refresh, the race whose only
    // unit has no value gets no point at all. The other two races each get one point, with their
    // computed value as x and, as the numbers show, their cost as y.
    QComboBox* x = w->Chart()->XColumnBox();
    const int item = x->findText("Per gold");
    QVERIFY(item >= 0);
    x->setCurrentIndex(item);
    w->Chart()->Refresh();
    const auto points = w->Chart()->PointsByRace();
    QVERIFY(!points.contains("Elf"));
    QCOMPARE(points.value("Human"), QList<QPointF>({{100, 80}}));
    QCOMPARE(points.value("Dragon"), QList<QPointF>({{7, 1000}}));
}

// The folder-settings file is written only once a column is taken. A refused expression adds no
// column and creates no file.
void ComputedTest::columnsAreKeptWithTheFolder() {
    ThreeUnits units;
    const QString kept = units.dir.filePath(roster::kFolderSettingsName);
    {
        auto w = OpenRoster(units.dir.path());
        QVERIFY(w->AddComputedColumn({"Oops", "Strength +"}).contains("Unexpected end"));
        QCOMPARE(w->Model().columnCount(), roster::ColumnCount());
        QVERIFY(!QFile::exists(kept));
        QCOMPARE(w->AddComputedColumn({"Per gold", "Strength * 1000 / Cost"}), QString());
        QCOMPARE(w->AddComputedColumn({"Reach", "Move + View"}), QString());
        QVERIFY(QFile::exists(kept));
    }
    {
        // Reopening the folder reads both columns back in the order they were added. The second
        // one, Reach, sits at ColumnCount() + 1 and gives 1 + 1 = 2 for each unit.
        auto w = OpenRoster(units.dir.path());
        QCOMPARE(w->Model().ComputedColumns(),
                 (std::vector<roster::ComputedColumn>{{"Per gold", "Strength * 1000 / Cost"},
                                                      {"Reach", "Move + View"}}));
        QCOMPARE(ColumnTexts(*w, roster::ColumnCount() + 1), QStringList({"2", "2", "2"}));
        // View > Remove Column takes the current cell's computed column away, for good.
        auto* remove = w->findChild<QAction*>("removeColumn");
        GoToCell(*w, 0, ColumnOfField("Strength"));
        QVERIFY(!remove->isEnabled());
        GoToCell(*w, 0, roster::ColumnCount());
        QVERIFY(remove->isEnabled());
        remove->trigger();
        GoToCell(*w, 0, roster::ColumnCount());
        remove->trigger();
        QCOMPARE(w->Model().columnCount(), roster::ColumnCount());
        QVERIFY(!QFile::exists(kept));
    }
    // A file that is no JSON is said, and shows no column.
    WriteFile(kept, "{ not json");
    auto w = OpenRoster(units.dir.path());
    QCOMPARE(w->Model().columnCount(), roster::ColumnCount());
    QVERIFY2(w->statusBar()->currentMessage().contains("cannot be read"),
             qPrintable(w->statusBar()->currentMessage()));
}

// Mounting a 64 KiB tmpfs over the temporary folder needs the right to mount; without it the test
// is skipped. One unit file is written, then the mount is remounted read-only. The window lives in
// its own scope, so it is gone before the unmount. QFAIL comes only after umount, so a failed
// remount still leaves nothing mounted.
void ComputedTest::folderThatCannotKeepColumnsSaysSo() {
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0) {
        QSKIP("this machine refuses to mount a tmpfs");
    }
    WriteFile(dir.filePath("a.arm"), Bytes(Unit("Archer", 2, 900)));
    const bool readOnly =
        ::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    {
        auto w = OpenRoster(dir.path());
        if (readOnly) {
            // A column that cannot be kept is still added and computed for the session, here 2000
            // / 900 = 2.22222, and the status bar says why it is not kept.
            QCOMPARE(w->AddComputedColumn({"Per gold", "Strength * 1000 / Cost"}), QString());
            QCOMPARE(ColumnTexts(*w, roster::ColumnCount()), QStringList({"2.22222"}));
            QVERIFY2(w->statusBar()->currentMessage().startsWith(
                         "The computed columns cannot be kept in this folder: "),
                     qPrintable(w->statusBar()->currentMessage()));
        }
    }
    QCOMPARE(::umount(mountPoint.constData()), 0);
    if (!readOnly) QFAIL("the tmpfs could not be made read-only");
}

QTEST_MAIN(ComputedTest)
#include "computed_test.moc"
