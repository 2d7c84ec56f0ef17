// The balance chart beyond its points: colours by list entry, equal values spread, trend lines,
// the table's selection ringed, a rubber band choosing rows or zooming, logarithmic axes.
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>

#include <set>

#include "balancechart.h"
#include "columns.h"
#include "pointcloud.h"
#include "rosterfixture.h"

using namespace rostertest;
using roster::ColumnOfField;

namespace {

// Where a value is shown in the chart view's viewport.
QPoint ViewPoint(roster::BalanceChart& chart, const QPointF& value) {
    const QPointF at = *chart.Points()->PositionOf(value);
    return chart.ChartView()->mapFromScene(chart.Chart()->mapToScene(at));
}

// Drags the mouse over the chart between two values.
void Drag(roster::BalanceChart& chart, const QPointF& from, const QPointF& to,
          Qt::KeyboardModifiers modifiers = {}) {
    QWidget* viewport = chart.ChartView()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, ViewPoint(chart, from));
    QTest::mouseMove(viewport, (ViewPoint(chart, from) + ViewPoint(chart, to)) / 2);
    QTest::mouseMove(viewport, ViewPoint(chart, to));
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, ViewPoint(chart, to));
}

}  // namespace

class ChartTest : public QObject {
    Q_OBJECT

  private slots:
    void eachEntryHasItsColourAndAnyListColumnColours();
    void equalValuesAreSpreadAndTrendLinesFitByLeastSquares();
    void selectionIsRingedAndARubberBandSelects();
    void shiftDragZoomsAndEscapeShowsAll();
    void logarithmicAxesLeaveOutValuesOfZero();
};

void ChartTest::eachEntryHasItsColourAndAnyListColumnColours() {
    std::set<QRgb> colours;
    for (int i = 0; i < 9; ++i)
        colours.insert(roster::GroupColour(i).rgb());
    QCOMPARE(colours.size(), std::size_t(9));

    ThreeUnits units;  // elf, human, dragon
    auto w = OpenRoster(units.dir.path());
    roster::BalanceChart& chart = *w->Chart();
    chart.Refresh();
    const auto races =
        army::FieldCatalogue[static_cast<std::size_t>(ColumnOfField("Race") - 1)].entries;
    const auto colourOf = [&](const QString& entry) {
        for (std::size_t i = 0; i < races.size(); ++i)
            if (QString::fromUtf8(races[i].data(), qsizetype(races[i].size())) == entry)
                return roster::GroupColour(int(i));
        return QColor();
    };
    for (const roster::PointCloud::Group& g : chart.Points()->Groups()) {
        QVERIFY2(colourOf(g.name).isValid(), qPrintable(g.name));
        QCOMPARE(g.colour, colourOf(g.name));
    }
    for (QAbstractSeries* s : chart.Chart()->series()) {
        auto* legend = qobject_cast<QScatterSeries*>(s);
        QCOMPARE(legend->color(), colourOf(legend->name()));
    }
    // Coloured by the combat terrain, all three ("woods") are one group.
    chart.ColourBox()->setCurrentIndex(chart.ColourBox()->findText("Combat Bonus"));
    chart.Refresh();
    QCOMPARE(chart.PointsByRace().keys(), QStringList({"Woods"}));
}

void ChartTest::equalValuesAreSpreadAndTrendLinesFitByLeastSquares() {
    QTemporaryDir dir;
    for (const char* name : {"a.arm", "b.arm", "c.arm"})
        WriteFile(dir.filePath(name), Bytes(Unit(name, 4, 100)));  // one value, three units
    WriteFile(dir.filePath("d.arm"), Bytes(Unit("d", 8, 300)));
    auto w = OpenRoster(dir.path());
    roster::BalanceChart& chart = *w->Chart();
    chart.Refresh();
    QTest::qWait(20);
    const roster::PointCloud::Group& humans = chart.Points()->Groups().at(0);
    QCOMPARE(humans.values.size(), 4);
    std::set<std::pair<int, int>> drawn;
    for (qsizetype i = 0; i < humans.values.size(); ++i) {
        const QPointF at = *chart.Points()->DrawnPosition(humans, i);
        const QPointF exact = *chart.Points()->PositionOf(humans.values[i]);
        const QPointF d = at - exact;
        QVERIFY(std::hypot(d.x(), d.y()) <= roster::PointCloud::kJitter + 1e-9);
        if (humans.values[i] == QPointF(8, 300)) QCOMPARE(at, exact);  // alone: not moved
        drawn.insert({qRound(at.x() * 100), qRound(at.y() * 100)});
    }
    QCOMPARE(drawn.size(), std::size_t(4));
    // Least squares through (4, 100) three times and (8, 300): y = -100 + 50 x.
    const auto trend = roster::PointCloud::TrendOf(humans);
    QVERIFY(trend);
    QCOMPARE(trend->first, -100.0);
    QCOMPARE(trend->second, 50.0);
    QVERIFY(!chart.Points()->TrendLines());
    chart.TrendBox()->click();
    QVERIFY(chart.Points()->TrendLines());
    QVERIFY(!roster::PointCloud::TrendOf({"one", {}, {{1, 1}}, {0}}));
}

void ChartTest::selectionIsRingedAndARubberBandSelects() {
    ThreeUnits units;  // Archer (2, 900), Knight (5, 80), Wyvern (7, 1000)
    auto w = OpenRoster(units.dir.path());
    roster::BalanceChart& chart = *w->Chart();
    chart.Refresh();
    QTest::qWait(20);
    GoToCell(*w, 1, ColumnOfField("Name"));
    w->View()->selectRow(1);
    QCOMPARE(chart.Points()->SelectedRows(), (std::unordered_set<int>{1}));
    // A band from (1, 500) to (8, 1200) holds Archer and Wyvern.
    Drag(chart, {1, 500}, {8, 1200});
    std::set<int> selected;
    for (const QModelIndex& i : w->View()->selectionModel()->selectedRows())
        selected.insert(w->Filter().mapToSource(i).row());
    QCOMPARE(selected, (std::set<int>{0, 2}));
    QCOMPARE(chart.Points()->SelectedRows(), (std::unordered_set<int>{0, 2}));
}

void ChartTest::shiftDragZoomsAndEscapeShowsAll() {
    ThreeUnits units;
    auto w = OpenRoster(units.dir.path());
    roster::BalanceChart& chart = *w->Chart();
    chart.Refresh();
    QTest::qWait(20);
    auto* x = qobject_cast<QValueAxis*>(chart.XAxis());
    auto* y = qobject_cast<QValueAxis*>(chart.YAxis());
    const QPointF wholeX(x->min(), x->max()), wholeY(y->min(), y->max());
    Drag(chart, {1, 500}, {6, 950}, Qt::ShiftModifier);
    QVERIFY(chart.Zoomed());
    QVERIFY2(std::abs(x->min() - 1) < 0.2 && std::abs(x->max() - 6) < 0.2,
             qPrintable(QString("%1..%2").arg(x->min()).arg(x->max())));
    QVERIFY2(std::abs(y->min() - 500) < 20 && std::abs(y->max() - 950) < 20,
             qPrintable(QString("%1..%2").arg(y->min()).arg(y->max())));
    QCOMPARE(w->View()->selectionModel()->selectedRows().size(), 0);  // a zoom selects nothing
    // The zoom stays while the rows change, and Escape on the chart shows everything again.
    QVERIFY(w->Model().SetValues({{1, ColumnOfField("Cost"), "90"}}, "Edit").empty());
    chart.Refresh();
    QVERIFY(chart.Zoomed());
    chart.ChartView()->setFocus();
    QTest::keyClick(chart.ChartView(), Qt::Key_Escape);
    QVERIFY(!chart.Zoomed());
    QCOMPARE(QPointF(x->min(), x->max()), wholeX);
    QCOMPARE(QPointF(y->min(), y->max()), wholeY);
}

void ChartTest::logarithmicAxesLeaveOutValuesOfZero() {
    ThreeUnits units;
    WriteFile(units.Path("d.arm"), Bytes(Unit("Peasant", 0, 5)));
    auto w = OpenRoster(units.dir.path());
    roster::BalanceChart& chart = *w->Chart();
    chart.YLogBox()->click();
    chart.XLogBox()->click();
    chart.Refresh();
    auto* y = qobject_cast<QLogValueAxis*>(chart.YAxis());
    QVERIFY(y);
    QVERIFY(qobject_cast<QLogValueAxis*>(chart.XAxis()));
    QCOMPARE(y->min(), 1.0);  // the decade below the least cost, 5
    QCOMPARE(y->max(), 10000.0);
    QVERIFY(!chart.Points()->PositionOf({0, 5}));  // Strength 0 has no place
    QVERIFY(chart.Points()->PositionOf({5, 80}));
    // Back to linear, an axis of values again.
    chart.YLogBox()->click();
    QVERIFY(qobject_cast<QValueAxis*>(chart.YAxis()));
    QCOMPARE(chart.Chart()->axes().size(), 2);
}

QTEST_MAIN(ChartTest)
#include "chart_test.moc"
