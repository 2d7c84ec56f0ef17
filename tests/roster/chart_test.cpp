// The balance chart beyond its points: colours by list entry and the legend beside the plot,
// equal values spread, trend lines kept within the plot, the table's selection ringed, a rubber
// band choosing rows or zooming, tick labels that tell the values at their grid lines at any
// zoom, logarithmic axes.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>

#include <set>
#include <string>

#include "balancechart.h"
#include "chartaxis.h"
#include "chartplot.h"
#include "columns.h"
#include "pointcloud.h"
#include "rosterfixture.h"
#include "valuelists.h"

using namespace rostertest;
using roster::ColumnOfField;

namespace {

// Where a value is shown in the plot widget.
QPoint PlotPoint(roster::BalanceChart& chart, const QPointF& value) {
    return chart.Plot()->PositionOf(value)->toPoint();
}

// Drags the mouse over the chart between two values.
void Drag(roster::BalanceChart& chart, const QPointF& from, const QPointF& to,
          Qt::KeyboardModifiers modifiers = {}) {
    QWidget* plot = chart.Plot();
    const QPoint start = PlotPoint(chart, from), end = PlotPoint(chart, to);
    QTest::mousePress(plot, Qt::LeftButton, modifiers, start);
    QTest::mouseMove(plot, (start + end) / 2);
    QTest::mouseMove(plot, end);
    QTest::mouseRelease(plot, Qt::LeftButton, modifiers, end);
}

QString Range(const roster::ChartAxis& axis) {
    return QString("%1..%2").arg(axis.min).arg(axis.max);
}

// Checks an axis's ticks as a reader sees them: each label a number, and that number's position
// the one of the grid line it labels, within a pixel; labels in order, none overlapping the
// next; at least one label for every 100 pixels of the axis, and three on a short one (steps of
// 1, 2 and 5 leave 3 where 7 would be a label or two too many for the width).
void CheckTicks(const roster::ChartPlot& plot, bool horizontal) {
    const std::vector<roster::ChartPlot::Tick>& ticks = horizontal ? plot.XTicks() : plot.YTicks();
    const qreal length = horizontal ? plot.PlotArea().width() : plot.PlotArea().height();
    QVERIFY2(ticks.size() >= std::max<std::size_t>(3, std::size_t(length / 100)),
             qPrintable(QString("%1 ticks over %2 px").arg(ticks.size()).arg(length)));
    const QFontMetricsF metrics(plot.font());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        bool number = false;
        const double value = ticks[i].label.toDouble(&number);
        QVERIFY2(number, qPrintable(ticks[i].label));
        const QPointF at = *plot.PositionOf(horizontal ? QPointF(value, plot.YAxis().min)
                                                       : QPointF(plot.XAxis().min, value));
        const qreal drawnAt = horizontal ? at.x() : at.y();
        QVERIFY2(std::abs(drawnAt - ticks[i].at) <= 1,
                 qPrintable(QString("label %1 at %2, its value at %3")
                                .arg(ticks[i].label)
                                .arg(ticks[i].at)
                                .arg(drawnAt)));
        const bool inside = horizontal ? plot.PlotArea().left() - 0.5 <= ticks[i].at &&
                                             ticks[i].at <= plot.PlotArea().right() + 0.5
                                       : plot.PlotArea().top() - 0.5 <= ticks[i].at &&
                                             ticks[i].at <= plot.PlotArea().bottom() + 0.5;
        QVERIFY2(inside, qPrintable(ticks[i].label));
        if (i == 0) continue;
        const roster::ChartPlot::Tick& before = ticks[i - 1];
        if (horizontal) {
            const qreal room = ticks[i].at - before.at;
            const qreal needed = (metrics.horizontalAdvance(before.label) +
                                  metrics.horizontalAdvance(ticks[i].label)) /
                                 2;
            QVERIFY2(room > needed, qPrintable(before.label + " " + ticks[i].label));
        } else {
            QVERIFY2(before.at - ticks[i].at > metrics.height(),
                     qPrintable(before.label + " " + ticks[i].label));
        }
    }
}

}  // namespace

class ChartTest : public QObject {
    Q_OBJECT

  private slots:
    void eachEntryHasItsColourAndAnyListColumnColours();
    void aLegendWithoutRoomForEveryGroupSaysHowManyMore();
    void equalValuesAreSpreadAndTrendLinesFitByLeastSquares();
    void trendLinesStayWithinThePlot_data();
    void trendLinesStayWithinThePlot();
    void selectionIsRingedAndARubberBandSelects();
    void shiftDragZoomsAndEscapeShowsAll();
    void tickLabelsTellTheValuesAtTheirGridLines_data();
    void tickLabelsTellTheValuesAtTheirGridLines();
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
    // The legend names the groups in order, each in its colour, one a line to the right of
    // the plot, where it covers no point.
    const roster::ChartPlot& plot = *chart.Plot();
    QStringList names;
    QRectF above;
    for (const roster::ChartPlot::LegendEntry& entry : plot.Legend()) {
        names << entry.name;
        QCOMPARE(entry.colour, colourOf(entry.name));
        QVERIFY(entry.area.left() > plot.PlotArea().right() + roster::PointCloud::kReach);
        QVERIFY(QRectF(plot.rect()).contains(entry.area));
        QVERIFY(above.isNull() || entry.area.top() >= above.bottom());
        above = entry.area;
    }
    QCOMPARE(names, QStringList({"Dragon", "Elf", "Human"}));
    // Coloured by the combat terrain, all three ("woods") are one group.
    chart.ColourBox()->setCurrentIndex(chart.ColourBox()->findText("Combat Bonus"));
    chart.Refresh();
    QCOMPARE(chart.PointsByRace().keys(), QStringList({"Woods"}));
}

void ChartTest::aLegendWithoutRoomForEveryGroupSaysHowManyMore() {
    QTemporaryDir dir;
    const auto& abilities = army::SpecialAbilities;  // "00 None", "01 Leadership", ...
    for (std::size_t i = 0; i < abilities.size(); ++i) {
        army::TArmyRecord unit = Unit("u", unsigned(i % 9), unsigned(10 * i));
        const std::string code(abilities[i].substr(0, 2));
        army::PutNumber(unit, army::ArmyFields::SpecialCode,
                        unsigned(std::stoul(code, nullptr, 16)));
        WriteFile(dir.filePath(QString("u%1.arm").arg(i)), Bytes(unit));
    }
    auto w = OpenRoster(dir.path());
    roster::BalanceChart& chart = *w->Chart();
    chart.ColourBox()->setCurrentIndex(chart.ColourBox()->findText("Special Ability"));
    chart.Refresh();
    QCOMPARE(chart.PointsByRace().size(), qsizetype(abilities.size()));
    const roster::ChartPlot& plot = *chart.Plot();
    QVERIFY(plot.LegendLeftOut() > 0);
    QCOMPARE(plot.Legend().size() + std::size_t(plot.LegendLeftOut()), abilities.size());
    // The lines kept are the first groups by name, within the plot's height, with room below
    // the last for the line that says how many more there are.
    QCOMPARE(plot.Legend().front().name, QString("00 None"));
    const QRectF last = plot.Legend().back().area;
    QVERIFY(plot.Legend().front().area.top() >= plot.PlotArea().top());
    QVERIFY(last.bottom() + last.height() <= plot.PlotArea().bottom() + 0.5);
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

void ChartTest::trendLinesStayWithinThePlot_data() {
    QTest::addColumn<QRectF>("zoom");
    // Least squares through the units below: y = -1153.6 + 629.9 x, below 0 at Strength 1.
    QTest::newRow("below the horizontal axis") << QRectF();
    // Zoomed to Strength 1.5 to 6 and Cost 0 to 2000, the line leaves through the bottom and
    // the top; the points at Strength 1 and 9 lie outside and are not drawn.
    QTest::newRow("zoomed") << QRectF(QPointF(1.5, 0), QPointF(6, 2000));
}

void ChartTest::trendLinesStayWithinThePlot() {
    QFETCH(QRectF, zoom);
    QTemporaryDir dir;
    const std::vector<std::pair<int, int>> units{{1, 300}, {2, 300}, {3, 300}, {4, 300}, {9, 5000}};
    for (const auto& [strength, cost] : units)
        WriteFile(dir.filePath(QString("u%1.arm").arg(strength)),
                  Bytes(Unit("u", unsigned(strength), unsigned(cost))));
    auto w = OpenRoster(dir.path());
    roster::BalanceChart& chart = *w->Chart();
    chart.TrendBox()->click();
    if (!zoom.isNull()) chart.ZoomTo(zoom);
    chart.Refresh();
    QVERIFY(chart.Points()->TrendLines());
    const roster::ChartPlot& plot = *chart.Plot();
    const QColor line = roster::GroupColour(1).darker(120);  // Human's, dashed
    const QImage image = chart.Plot()->grab().toImage();
    QCOMPARE(image.size(), plot.size());
    const QRect area = plot.PlotArea().toAlignedRect();
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - line.red()) + std::abs(c.green() - line.green()) +
                    std::abs(c.blue() - line.blue()) >
                24)
                continue;
            const bool legend = std::any_of(
                plot.Legend().begin(), plot.Legend().end(),
                [&](const roster::ChartPlot::LegendEntry& e) { return e.area.contains(x, y); });
            if (area.contains(x, y)) {
                ++inside;
            } else if (!legend) {
                ++outside;
            }
        }
    }
    QVERIFY2(inside > 40, qPrintable(QString("%1 pixels of the line").arg(inside)));
    QCOMPARE(outside, 0);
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
    const roster::ChartAxis& x = chart.XAxis();
    const roster::ChartAxis& y = chart.YAxis();
    const QPointF wholeX(x.min, x.max), wholeY(y.min, y.max);
    Drag(chart, {1, 500}, {6, 950}, Qt::ShiftModifier);
    QVERIFY(chart.Zoomed());
    QVERIFY2(std::abs(x.min - 1) < 0.2 && std::abs(x.max - 6) < 0.2, qPrintable(Range(x)));
    QVERIFY2(std::abs(y.min - 500) < 20 && std::abs(y.max - 950) < 20, qPrintable(Range(y)));
    QCOMPARE(w->View()->selectionModel()->selectedRows().size(), 0);  // a zoom selects nothing
    // Archer (2, 900) is within the zoom; Wyvern (7, 1000) beyond it is neither drawn nor hit.
    const auto drawn = [&](const QPointF& value) {
        for (const roster::PointCloud::Group& g : chart.Points()->Groups())
            if (const qsizetype i = g.values.indexOf(value); i >= 0)
                return chart.Points()->DrawnPosition(g, i);
        return std::optional<QPointF>();
    };
    QVERIFY(drawn({2, 900}));
    QVERIFY(!drawn({7, 1000}));
    QCOMPARE(chart.Points()->RowAt(*chart.Points()->PositionOf({7, 1000})), -1);
    // The zoom stays while the rows change, and Escape on the chart shows everything again.
    QVERIFY(w->Model().SetValues({{1, ColumnOfField("Cost"), "90"}}, "Edit").empty());
    chart.Refresh();
    QVERIFY(chart.Zoomed());
    chart.Plot()->setFocus();
    QTest::keyClick(chart.Plot(), Qt::Key_Escape);
    QVERIFY(!chart.Zoomed());
    QCOMPARE(QPointF(x.min, x.max), wholeX);
    QCOMPARE(QPointF(y.min, y.max), wholeY);
}

void ChartTest::tickLabelsTellTheValuesAtTheirGridLines_data() {
    QTest::addColumn<bool>("logarithmic");
    // Shift+drags from one value to another, one after the other.
    QTest::addColumn<QList<QPointF>>("drags");
    QTest::addColumn<int>("decimals");  // of the labels of Strength; -1: as the width has it
    QTest::newRow("whole folder") << false << QList<QPointF>() << 0;
    QTest::newRow("zoomed") << false << QList<QPointF>{{1.3, 120}, {6.6, 930}} << -1;
    QTest::newRow("zoomed to tenths") << false << QList<QPointF>{{3.7, 400}, {4.2, 480}} << 1;
    QTest::newRow("zoomed to hundredths")
        << false << QList<QPointF>{{3.7, 400}, {4.2, 480}, {3.91, 420}, {3.97, 440}} << 2;
    QTest::newRow("logarithmic cost") << true << QList<QPointF>() << 0;
    QTest::newRow("logarithmic, zoomed") << true << QList<QPointF>{{2.2, 30}, {6.1, 900}} << -1;
    QTest::newRow("logarithmic, zoomed within a decade")
        << true << QList<QPointF>{{2.2, 300}, {2.7, 700}} << 1;
}

void ChartTest::tickLabelsTellTheValuesAtTheirGridLines() {
    QFETCH(bool, logarithmic);
    QFETCH(QList<QPointF>, drags);
    QFETCH(int, decimals);
    ThreeUnits units;  // costs 900, 80 and 1000; one more at 12
    WriteFile(units.Path("d.arm"), Bytes(Unit("Scout", 1, 12)));
    auto w = OpenRoster(units.dir.path());
    roster::BalanceChart& chart = *w->Chart();
    if (logarithmic) chart.YLogBox()->click();
    chart.Refresh();
    QTest::qWait(20);
    for (qsizetype i = 0; i + 1 < drags.size(); i += 2) {
        // The drag starts at the pixel nearest its value: the zoom begins within one pixel's
        // worth of it, however wide the plot is on this system with its fonts.
        const roster::ChartPlot& before = *chart.Plot();
        const double pixel =
            std::abs(before.ValueAt(QPointF(1, 0)).x() - before.ValueAt(QPointF(0, 0)).x());
        Drag(chart, drags[i], drags[i + 1], Qt::ShiftModifier);
        QVERIFY(chart.Zoomed());
        QVERIFY2(std::abs(chart.XAxis().min - drags[i].x()) <= pixel,
                 qPrintable(Range(chart.XAxis()) + QString(", a pixel %1").arg(pixel)));
    }
    QCOMPARE(chart.YAxis().log, logarithmic);
    const roster::ChartPlot& plot = *chart.Plot();
    QVERIFY2(
        plot.PlotArea().width() >= 200 && plot.PlotArea().height() >= 200,
        qPrintable(QString("%1 x %2").arg(plot.PlotArea().width()).arg(plot.PlotArea().height())));
    CheckTicks(plot, true);
    CheckTicks(plot, false);
    for (const roster::ChartPlot::Tick& t : plot.XTicks()) {
        const qsizetype point = t.label.indexOf('.');
        if (decimals >= 0)
            QCOMPARE(point < 0 ? 0 : t.label.size() - point - 1, qsizetype(decimals));
    }
}

void ChartTest::logarithmicAxesLeaveOutValuesOfZero() {
    ThreeUnits units;
    WriteFile(units.Path("d.arm"), Bytes(Unit("Peasant", 0, 5)));
    auto w = OpenRoster(units.dir.path());
    roster::BalanceChart& chart = *w->Chart();
    chart.YLogBox()->click();
    chart.XLogBox()->click();
    chart.Refresh();
    QVERIFY(chart.YAxis().log);
    QVERIFY(chart.XAxis().log);
    QCOMPARE(chart.YAxis().min, 1.0);  // the decade below the least cost, 5
    QCOMPARE(chart.YAxis().max, 10000.0);
    // The powers of ten labelled, with 2 and 5 between where there is room.
    QStringList labels;
    for (const roster::ChartPlot::Tick& t : chart.Plot()->YTicks())
        labels << t.label;
    QVERIFY2(labels.mid(0, 7) == QStringList({"1", "2", "5", "10", "20", "50", "100"}),
             qPrintable(labels.join(' ')));
    QCOMPARE(labels.last(), QString("10000"));
    QVERIFY(!chart.Points()->PositionOf({0, 5}));  // Strength 0 has no place
    QVERIFY(chart.Points()->PositionOf({5, 80}));
    // The peasant is not drawn, and comes back with a linear axis, which has a place for 0.
    const auto peasantDrawn = [&] {
        for (const roster::PointCloud::Group& g : chart.Points()->Groups()) {
            const qsizetype at = g.values.indexOf(QPointF(0, 5));
            if (at >= 0) return chart.Points()->DrawnPosition(g, at).has_value();
        }
        return false;
    };
    QVERIFY(!peasantDrawn());
    chart.YLogBox()->click();
    chart.XLogBox()->click();
    QVERIFY(!chart.YAxis().log);
    QVERIFY(!chart.XAxis().log);
    QCOMPARE(chart.YAxis().min, 0.0);
    QVERIFY(peasantDrawn());
}

QTEST_MAIN(ChartTest)
#include "chart_test.moc"
