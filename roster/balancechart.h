// The balance chart: a scatter plot of two numeric columns of the rows the filter keeps (Cost
// against Strength at start), one colour per race, each point a unit with its name as tooltip.
// It follows the filter and every edit; clicking a point reports that unit's row.
#pragma once

#include <QMap>
#include <QTimer>
#include <QWidget>

#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QScatterSeries;
class QValueAxis;
class QSortFilterProxyModel;

namespace roster {

class RosterModel;

class BalanceChart : public QWidget {
    Q_OBJECT

  public:
    BalanceChart(RosterModel* model, QSortFilterProxyModel* filter, QWidget* parent = nullptr);

    QComboBox* XColumnBox() const { return xBox_; }
    QComboBox* YColumnBox() const { return yBox_; }
    QChart* Chart() const { return chart_; }
    QChartView* ChartView() const { return chartView_; }
    // Redraws now rather than when the event loop next runs.
    void Refresh();
    // While paused (a folder being read) the chart is not redrawn; resuming redraws it.
    void SetPaused(bool paused);
    // The points of one race's series, and the source row of each.
    QList<QScatterSeries*> Series() const;
    int RowOfPoint(const QScatterSeries* series, int pointIndex) const;

  signals:
    void rowClicked(int sourceRow);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QComboBox* ColumnBox(int initialColumn);
    void ScheduleRefresh();
    QScatterSeries* SeriesOfRace(const QString& race);
    void PointClicked(QScatterSeries* series, const QPointF& point);

    RosterModel* model_;
    QSortFilterProxyModel* filter_;
    QComboBox* xBox_ = nullptr;
    QComboBox* yBox_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* chartView_ = nullptr;
    QValueAxis* xAxis_ = nullptr;
    QValueAxis* yAxis_ = nullptr;
    QMap<QString, QScatterSeries*> series_;
    QMap<const QScatterSeries*, std::vector<int>> rows_;
    QTimer refresh_;
    bool paused_ = false;
};

}  // namespace roster
