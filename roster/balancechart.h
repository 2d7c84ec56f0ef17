// The balance chart: a scatter plot of two numeric columns of the rows the filter keeps (Cost
// against Strength at start), one colour per race, each point a unit with its name as tooltip.
// It follows the filter and every edit; clicking a point reports that unit's row.
#pragma once

#include <QMap>
#include <QPointF>
#include <QTimer>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QScatterSeries;
class QValueAxis;
class QSortFilterProxyModel;

namespace roster {

class PointCloud;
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
    // The points drawn, by the race named in the legend.
    QMap<QString, QList<QPointF>> PointsByRace() const;
    PointCloud* Points() const { return points_; }

  signals:
    void rowClicked(int sourceRow);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QComboBox* ColumnBox(int initialColumn);
    // Lists the model's numeric columns (fields and computed ones) in a box, choosing `column`,
    // or `fallback` where that is none of them.
    void FillColumnBox(QComboBox* box, int column, int fallback);
    // After columns were added or removed: each box keeps its column where it is still there.
    void ColumnsChanged(int first, int removed);
    void ScheduleRefresh();
    QScatterSeries* LegendOfRace(const QString& race);
    void ShowNameOf(int row, const QPoint& screenPosition);

    RosterModel* model_;
    QSortFilterProxyModel* filter_;
    QComboBox* xBox_ = nullptr;
    QComboBox* yBox_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* chartView_ = nullptr;
    QValueAxis* xAxis_ = nullptr;
    QValueAxis* yAxis_ = nullptr;
    PointCloud* points_ = nullptr;
    // One series per race, without points: the legend's entries and the races' colours.
    QMap<QString, QScatterSeries*> legend_;
    QTimer refresh_;
    bool paused_ = false;
};

}  // namespace roster
