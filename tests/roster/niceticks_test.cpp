// The chart's ticks, as a pure function of an axis's range: the steps, the labels, the ends a
// range is widened to, and the ticks of logarithmic axes.
#include <QTest>

#include "niceticks.h"

// Only plain functions are tested, so QTEST_APPLESS_MAIN runs these cases without an application
// object.
class NiceTicksTest : public QObject {
    Q_OBJECT

  private slots:
    void ticksAreNiceStepsLabelledExactly_data();
    void ticksAreNiceStepsLabelledExactly();
    void rangesAreWidenedToTicks_data();
    void rangesAreWidenedToTicks();
};

void NiceTicksTest::ticksAreNiceStepsLabelledExactly_data() {
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // The most ticks the axis has room for. The step is the smallest nice one whose ticks fit.
    QTest::addColumn<int>("maxCount");
    // The smallest step the ticks may take, or 0 for none. A value of 1 keeps them on whole
    // numbers.
    QTest::addColumn<double>("leastStep");
    QTest::addColumn<QStringList>("labels");
    const QStringList hundreds{"0",   "100", "200", "300", "400", "500",
                               "600", "700", "800", "900", "1000"};
    QTest::newRow("0..1000, room for 11") << false << 0.0 << 1000.0 << 11 << 0.0 << hundreds;
    // A step of 100 needs 11 ticks, one more than the room, so the step grows to 200, giving 6
    // ticks.
    QTest::newRow("0..1000, room for 10") << false << 0.0 << 1000.0 << 10 << 0.0
                                          << QStringList{"0", "200", "400", "600", "800", "1000"};
    QTest::newRow("0..1000, room for 2")
        << false << 0.0 << 1000.0 << 2 << 0.0 << QStringList{"0", "1000"};
    QTest::newRow("a zoom, 3.7..4.2")
        << false << 3.7 << 4.2 << 7 << 0.0 << QStringList{"3.7", "3.8", "3.9", "4.0", "4.1", "4.2"};
    // Ticks lie within the range. With a step of 0.1, both 3.7 and 4.2 fall outside 3.712..4.188,
    // which leaves four.
    QTest::newRow("a zoom between tenths")
        << false << 3.712 << 4.188 << 5 << 0.0 << QStringList{"3.8", "3.9", "4.0", "4.1"};
    QTest::newRow("a zoom to hundredths")
        << false << 3.9083 << 3.9717 << 8 << 0.0
        << QStringList{"3.91", "3.92", "3.93", "3.94", "3.95", "3.96", "3.97"};
    QTest::newRow("below zero and above")
        << false << -250.0 << 130.0 << 5 << 0.0 << QStringList{"-200", "-100", "0", "100"};
    QTest::newRow("below zero only")
        << false << -0.35 << -0.05 << 4 << 0.0 << QStringList{"-0.3", "-0.2", "-0.1"};
    // A range of no width has one tick, at its value.
    QTest::newRow("no width") << false << 5.0 << 5.0 << 6 << 0.0 << QStringList{"5"};
    QTest::newRow("no width, a fraction")
        << false << 0.25 << 0.25 << 6 << 0.0 << QStringList{"0.25"};
    // Steps of 0.1 would fit in the room of 10 but are below the least step, so only 0 and 1
    // remain.
    QTest::newRow("whole numbers") << false << 0.0 << 1.05 << 10 << 1.0 << QStringList{"0", "1"};
    // With room, a logarithmic axis ticks 1, 2 and 5 in each decade, 13 ticks here. With less room
    // it keeps only the decades, then only every second one.
    QTest::newRow("logarithmic 1..10000")
        << true << 1.0 << 10000.0 << 14 << 0.0
        << QStringList{"1",   "2",   "5",    "10",   "20",   "50",   "100",
                       "200", "500", "1000", "2000", "5000", "10000"};
    QTest::newRow("logarithmic 1..10000, room for 6")
        << true << 1.0 << 10000.0 << 6 << 0.0 << QStringList{"1", "10", "100", "1000", "10000"};
    QTest::newRow("logarithmic 1..10000, room for 3")
        << true << 1.0 << 10000.0 << 3 << 0.0 << QStringList{"1", "100", "10000"};
    QTest::newRow("logarithmic below 1")
        << true << 0.01 << 1.0 << 7 << 0.0
        << QStringList{"0.01", "0.02", "0.05", "0.1", "0.2", "0.5", "1"};
    // Within a single decade with room, the ticks are finer: by 100 up to 600, then 800 and 1000.
    QTest::newRow("logarithmic, a decade with room")
        << true << 100.0 << 1000.0 << 14 << 0.0
        << QStringList{"100", "200", "300", "400", "500", "600", "800", "1000"};
    QTest::newRow("logarithmic, within a decade")
        << true << 300.0 << 700.0 << 6 << 0.0 << QStringList{"300", "400", "500", "600", "700"};
}

void NiceTicksTest::ticksAreNiceStepsLabelledExactly() {
    QFETCH(bool, logarithmic);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, maxCount);
    QFETCH(double, leastStep);
    QFETCH(QStringList, labels);
    const roster::Ticks ticks = logarithmic ? roster::LogTicks(min, max, maxCount)
                                            : roster::NiceTicks(min, max, maxCount, leastStep);
    QCOMPARE(ticks.labels, labels);
    QCOMPARE(qsizetype(ticks.values.size()), labels.size());
    for (std::size_t i = 0; i < ticks.values.size(); ++i) {
        // Each label reads back as its tick's value, to the last bit.
        QCOMPARE(ticks.labels[qsizetype(i)].toDouble(), ticks.values[i]);
        // Every tick lies within the range, allowing 1e-9 for rounding at its ends.
        QVERIFY(ticks.values[i] >= min - 1e-9 && ticks.values[i] <= max + 1e-9);
    }
}

void NiceTicksTest::rangesAreWidenedToTicks_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<double>("leastStep");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // With room for 15 the step is 100, so 1575 widens to the next tick, 1600.
    QTest::newRow("costs up to 1575") << 0.0 << 1575.0 << 15 << 0.0 << 0.0 << 1600.0;
    // A step of 200 over 0..1500 gives 8 ticks; widened to 1600, 9 still fit.
    QTest::newRow("costs, less room") << 0.0 << 1575.0 << 8 << 0.0 << 0.0 << 2000.0;
    // A step of 1 would need 11 ticks over 0..10, more than the room of 7. A larger step is taken,
    // and 10 is its first tick at or above 9.45.
    QTest::newRow("strength up to 9.45") << 0.0 << 9.45 << 7 << 1.0 << 0.0 << 10.0;
    // A step of 20 gives the 5 ticks -20, 0, 20, 40 and 60, the nearest ones beyond both ends.
    QTest::newRow("below zero and above") << -13.0 << 47.0 << 5 << 0.0 << -20.0 << 60.0;
    // The least step of 1 keeps the ends whole, so 1.05 widens to 2.
    QTest::newRow("whole numbers of an empty folder") << 0.0 << 1.05 << 10 << 1.0 << 0.0 << 2.0;
    // A range whose ends are ticks already is kept as it is.
    QTest::newRow("on ticks already") << 0.0 << 1000.0 << 11 << 0.0 << 0.0 << 1000.0;
}

void NiceTicksTest::rangesAreWidenedToTicks() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, maxCount);
    QFETCH(double, leastStep);
    QFETCH(double, low);
    QFETCH(double, high);
    // NiceRange gives the widened low and high ends as a pair.
    const auto [wideLow, wideHigh] = roster::NiceRange(min, max, maxCount, leastStep);
    QCOMPARE(wideLow, low);
    QCOMPARE(wideHigh, high);
    // The widened range begins and ends at a tick of its own.
    const roster::Ticks ticks = roster::NiceTicks(wideLow, wideHigh, maxCount, leastStep);
    QVERIFY(!ticks.values.empty());
    QCOMPARE(ticks.values.front(), low);
    QCOMPARE(ticks.values.back(), high);
}

QTEST_APPLESS_MAIN(NiceTicksTest)
#include "niceticks_test.moc"
