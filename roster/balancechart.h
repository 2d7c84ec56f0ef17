// The balance chart: a scatter plot of two numeric columns of the rows the filter keeps (Cost
// against Strength at start), one colour per entry of a list column (the race at start), each
// point a unit with its name as tooltip. It follows the filter, every edit and the table's
// selection (ringed points); clicking a point reports that unit's row, a rubber band the rows
// within it; Shift and a rubber band zoom, Escape shows everything again. Each axis may be
// logarithmic; each group may show its trend line.
#pragma once

#include <QMap>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QSortFilterProxyModel;

namespace roster {

struct ChartAxis;
class ChartPlot;
class PointCloud;
class RosterModel;

// The colours of a list column's entries by their place in the list: nine colours that stay
// apart also for the common kinds of colour blindness (Okabe and Ito's eight and a grey).
QColor GroupColour(int entry);

class BalanceChart : public QWidget {
    Q_OBJECT

  public:
    BalanceChart(RosterModel* model, QSortFilterProxyModel* filter, QWidget* parent = nullptr);

    QComboBox* XColumnBox() const { return xBox_; }
    QComboBox* YColumnBox() const { return yBox_; }
    QComboBox* ColourBox() const { return colourBox_; }
    QCheckBox* XLogBox() const { return xLog_; }
    QCheckBox* YLogBox() const { return yLog_; }
    QCheckBox* TrendBox() const { return trend_; }
    // The plot: its axes as shown, its ticks, its legend, and where it draws a value.
    ChartPlot* Plot() const { return plot_; }
    const ChartAxis& XAxis() const;
    const ChartAxis& YAxis() const;
    // Redraws now rather than when the event loop next runs.
    void Refresh();
    // While paused (a folder being read) the chart is not redrawn; resuming redraws it.
    void SetPaused(bool paused);
    // The points drawn, by the group named in the legend.
    QMap<QString, QList<QPointF>> PointsByRace() const;
    const PointCloud* Points() const;
    // Rings the points of these rows of the model.
    void SetSelectedRows(const std::vector<int>& rows);
    // Shows the values within `values` only, until Escape or ZoomOut.
    void ZoomTo(const QRectF& values);
    void ZoomOut();
    bool Zoomed() const { return zoom_.has_value(); }

  signals:
    void rowClicked(int sourceRow);
    void rowsChosen(const std::vector<int>& sourceRows);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QComboBox* ColumnBox(int initialColumn);
    // Lists the model's numeric columns (fields and computed ones) in a box, choosing `column`,
    // or `fallback` where that is none of them.
    void FillColumnBox(QComboBox* box, int column, int fallback);
    // After columns were added or removed: each box keeps its column where it is still there.
    void ColumnsChanged(int first, int removed);
    void ScheduleRefresh();
    void ShowNameOf(int row, const QPoint& screenPosition);

    RosterModel* model_;
    QSortFilterProxyModel* filter_;
    QComboBox* xBox_ = nullptr;
    QComboBox* yBox_ = nullptr;
    QComboBox* colourBox_ = nullptr;
    QCheckBox* xLog_ = nullptr;
    QCheckBox* yLog_ = nullptr;
    QCheckBox* trend_ = nullptr;
    ChartPlot* plot_ = nullptr;
    std::optional<QRectF> zoom_;
    QTimer refresh_;
    bool paused_ = false;
};

}  // namespace roster
