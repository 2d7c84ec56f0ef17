// The roster over a folder: the time until the table is painted with every file read, the
// longest the window's event loop was held still meanwhile, sorting by a numeric column,
// filtering per keystroke, a column filter set and cleared, drawing the balance chart, looking for
// files changed by other programs, and the process's peak memory.
//   quorvel-bench-roster FOLDER            prints every figure
//   quorvel-bench-roster --open-only FOLDER   opens, paints once and exits (for hyperfine); with
//                                          QUORVEL_BENCH_PEAK_MEMORY set, prints its peak memory
//   quorvel-bench-roster --save FOLDER     changes every row's Strength (one paste) and saves,
//                                          printing the save's time and the longest the window
//                                          was held still by it
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "balancechart.h"
#include "chartplot.h"
#include "columnfilter.h"
#include "columns.h"
#include "peakmemory.h"
#include "rosterwindow.h"
#include "summary.h"

namespace {

double Ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Opens the folder and waits until every file is read and the table painted; returns the
// longest gap between two turns of the event loop meanwhile.
// The longest gap between two turns of the event loop while it is alive: how long the window
// was held still.
class StillTimer {
  public:
    StillTimer() {
        gap_.start();
        beat_.setInterval(0);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, Ms(gap_));
            gap_.restart();
        });
        beat_.start();
    }
    double LongestMs() const { return std::max(longest_, Ms(gap_)); }

  private:
    QElapsedTimer gap_;
    QTimer beat_;
    double longest_ = 0;
};

double OpenAndPaint(roster::RosterWindow& window) {
    const StillTimer still;
    window.show();
    while (window.Reading())
        QApplication::processEvents();
    window.View()->viewport()->repaint();
    QApplication::processEvents();
    return still.LongestMs();
}

// Strength 3 -> 4 in every row, then one save; the window's event loop is timed meanwhile.
int SaveEveryRow(roster::RosterWindow& window) {
    std::vector<roster::CellValue> values;
    const int strength = roster::ColumnOfField("Strength");
    for (int row = 0; row < window.Model().rowCount(); ++row)
        values.push_back({row, strength, QStringLiteral("4")});
    window.Model().SetValues(values, QStringLiteral("Edit"));
    const StillTimer still;
    QElapsedTimer clock;
    clock.start();
    const bool saved = window.Save();
    const double saveMs = Ms(clock);
    std::printf("saved %d\nsave_ms %.1f\nlongest_still_ms %.1f\n", saved ? 1 : 0, saveMs,
                still.LongestMs());
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const bool openOnly = args.size() == 3 && args[1] == QStringLiteral("--open-only");
    const bool save = args.size() == 3 && args[1] == QStringLiteral("--save");
    if (args.size() != 2 && !openOnly && !save) {
        std::fputs("usage: quorvel-bench-roster [--open-only | --save] FOLDER\n", stderr);
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    roster::RosterWindow window(args.last());
    const double longestStill = OpenAndPaint(window);
    const double openMs = Ms(clock);
    if (openOnly) {
        bench::ReportPeakMemory();
        return 0;
    }
    if (save) return SaveEveryRow(window);

    std::vector<double> sorts;
    const int cost = roster::ColumnOfField("Cost");
    for (int i = 0; i < 6; ++i) {
        clock.restart();
        window.View()->sortByColumn(cost, i % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        sorts.push_back(Ms(clock));
    }
    clock.restart();
    window.Chart()->Refresh();
    window.Chart()->Plot()->repaint();
    const double chartMs = Ms(clock);
    // A computed column over every row: parsed, added, and its values worked out (they are
    // made when first asked for), then again after an edit made them stale.
    std::vector<double> computed;
    clock.restart();
    window.AddComputedColumn(
        {QStringLiteral("Per gold"), QStringLiteral("Strength * Hits / Cost * 1000")});
    const int perGold = roster::ColumnCount();
    (void)window.Model().ComputedValue(0, perGold);
    computed.push_back(Ms(clock));
    for (int i = 0; i < 5; ++i) {
        window.Model().SetValues({{0, roster::ColumnOfField("Strength"), QString::number(i)}},
                                 QStringLiteral("Edit"));
        clock.restart();
        (void)window.Model().ComputedValue(0, perGold);
        computed.push_back(Ms(clock));
    }
    // The summary of the computed column and of Cost, by race.
    std::vector<double> summaries;
    roster::SummaryPanel& summary = *window.Summary();
    for (int i = 0; i < 6; ++i) {
        summary.ColumnBox()->setCurrentIndex(summary.ColumnBox()->findData(i % 2 ? cost : perGold));
        clock.restart();
        summary.Refresh();
        summaries.push_back(Ms(clock));
    }
    // The chart of the computed column against Cost, with the points of equal values spread.
    window.Chart()->XColumnBox()->setCurrentIndex(window.Chart()->XColumnBox()->findData(perGold));
    clock.restart();
    window.Chart()->Refresh();
    window.Chart()->Plot()->repaint();
    const double computedChartMs = Ms(clock);
    // The edits taken back and the column removed: the folder keeps no recovery file and no
    // column of the benchmark's.
    window.Model().UndoStack().setIndex(0);
    window.KeepRecovery();
    window.Chart()->XColumnBox()->setCurrentIndex(0);
    window.View()->setCurrentIndex(window.Filter().index(0, perGold));
    window.RemoveColumn();
    // Coming back to the window looks for files other programs changed: every file's status.
    clock.restart();
    window.ReadChangedFiles();
    const double rescanMs = Ms(clock);
    std::vector<double> keys;
    window.FilterBox()->setFocus();
    for (const QString& text : {QStringLiteral("unit 1"), QStringLiteral("unit 2")}) {
        window.FilterBox()->clear();
        for (const QChar ch : text) {
            clock.restart();
            QTest::keyClicks(window.FilterBox(), QString(ch));
            keys.push_back(Ms(clock));
        }
    }
    // A column filter of each kind set, then cleared, with the filter box empty.
    window.FilterBox()->clear();
    std::vector<double> columnFilters;
    const int strength = roster::ColumnOfField("Strength");
    const int race = roster::ColumnOfField("Race");
    const int name = roster::ColumnOfField("Name");
    QString why;
    const std::vector<std::pair<int, roster::ColumnFilter>> filters{
        {strength, roster::ColumnFilter::Number(strength, QStringLiteral("3..6"),
                                                *roster::ParseNumberCondition("3..6", why))},
        {race, roster::ColumnFilter::Entries(race, {QStringLiteral("Elf"), QStringLiteral("Orc")})},
        {name, roster::ColumnFilter::Text(name, QStringLiteral("unit 1"))}};
    for (const auto& [column, filter] : filters) {
        clock.restart();
        window.Filter().SetColumnFilter(column, filter);
        columnFilters.push_back(Ms(clock));
        clock.restart();
        window.Filter().ClearColumnFilter(column);
        columnFilters.push_back(Ms(clock));
    }
    std::printf(
        "rows %d\nopen_ms %.1f\nlongest_still_ms %.1f\nsort_ms %.2f\nfilter_key_ms %.2f "
        "(worst %.2f)\ncolumn_filter_ms %.2f (worst %.2f)\nchart_ms %.1f\nrescan_ms %.1f\n"
        "computed_column_ms %.2f (first %.2f)\nsummary_ms %.2f\ncomputed_chart_ms %.1f\n"
        "peak_rss_kb %ld\n",
        window.Model().rowCount(), openMs, longestStill, Median(sorts), Median(keys),
        *std::max_element(keys.begin(), keys.end()), Median(columnFilters),
        *std::max_element(columnFilters.begin(), columnFilters.end()), chartMs, rescanMs,
        Median(computed), computed.front(), Median(summaries), computedChartMs,
        bench::PeakMemoryKb());
    return 0;
}
