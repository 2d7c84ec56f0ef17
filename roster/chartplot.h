// The balance chart's plot: a widget that paints the frame, both axes with their ticks, labels,
// titles and grid lines, the point cloud, and a legend of the groups shown, to the right of the
// plot so that it covers no point. It lays itself out for its size and font: each axis gets as
// many ticks as its labels leave room for, about one every 50 to 80 pixels.
//
// A click on a point reports its row; a drag over the plot draws a rubber band that chooses the
// rows inside it, or, with Shift held, asks to zoom to the values it spans. The mouse resting on
// a point reports that point's row.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <unordered_set>
#include <vector>

#include "chartaxis.h"
#include "plotframe.h"
#include "pointcloud.h"

namespace roster {

class ChartPlot : public QWidget {
    Q_OBJECT

  public:
    // A labelled tick: its value, its label, and where its grid line is drawn (the x of a
    // vertical line for the horizontal axis, the y of a horizontal line for the vertical one).
    struct Tick {
        double value;
        QString label;
        qreal at;
    };
    // A line of the legend: a group's name (shortened where long) and colour, and where it is.
    struct LegendEntry {
        QString name;
        QColor colour;
        QRectF area;
    };

    explicit ChartPlot(QWidget* parent = nullptr);

    // The axes to show. An axis that asks to be rounded out is shown widened to its ticks.
    void SetAxes(const ChartAxis& x, const ChartAxis& y);
    // The axes as shown.
    const ChartAxis& XAxis() const { return frame_.x; }
    const ChartAxis& YAxis() const { return frame_.y; }
    QRectF PlotArea() const { return frame_.area; }
    // Where a value is drawn in the widget, and the value at a position of it.
    std::optional<QPointF> PositionOf(const QPointF& value) const;
    QPointF ValueAt(const QPointF& position) const { return frame_.ValueAt(position); }
    const std::vector<Tick>& XTicks() const { return xTicks_; }
    const std::vector<Tick>& YTicks() const { return yTicks_; }
    const std::vector<LegendEntry>& Legend() const { return legend_; }
    // How many groups the legend leaves out for want of room; its last line says so.
    int LegendLeftOut() const { return leftOut_; }

    const PointCloud& Points() const { return points_; }
    void SetGroups(std::vector<PointCloud::Group> groups);
    void SetSelectedRows(std::unordered_set<int> rows);
    void SetTrendLines(bool shown);

  signals:
    void pointClicked(int row);
    // The mouse rests on a point (row), or left the points (-1).
    void pointHovered(int row, const QPoint& screenPosition);
    // A rubber band was drawn: the rows within it, or, with Shift, the values it spans.
    void rowsChosen(const std::vector<int>& rows);
    void zoomRequested(const QRectF& values);

  protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    // Places the plot, the ticks and the legend for the widget's size, font and groups.
    void Layout();
    // The axis as shown and its ticks, as many as fit along `length` pixels.
    // `origin` is where the axis's min lies: the plot's left for the horizontal axis, its
    // bottom for the vertical one.
    std::pair<ChartAxis, std::vector<Tick>> FitAxis(const ChartAxis& asked, qreal origin,
                                                    qreal length, bool horizontal) const;
    // The legend's lines, named and coloured, and the width they take.
    qreal MakeLegend();
    // The legend's lines placed beside the plot, as many as have room.
    void PlaceLegend(qreal left);
    void PaintGrid(QPainter& painter) const;
    void PaintAxes(QPainter& painter) const;
    void PaintLegend(QPainter& painter) const;
    void HoverAt(const QPointF& position, const QPoint& screenPosition);

    ChartAxis askedX_;
    ChartAxis askedY_;
    PlotFrame frame_;
    PointCloud points_{frame_};
    std::vector<Tick> xTicks_;
    std::vector<Tick> yTicks_;
    std::vector<LegendEntry> legend_;
    int leftOut_ = 0;
    QRectF leftOutArea_;  // the line "and 3 more"
    int hovered_ = -1;
    std::optional<QPointF> bandStart_;
    QRectF band_;
};

}  // namespace roster
