// The balance chart's points, drawn by one graphics item over the chart's plot area. Qt Charts
// makes every point of a scatter series a graphics item of its own, which takes seconds to build
// and paint for a folder of thousands of units; this item paints them all in one go, each group
// in its colour, and finds the point under the mouse itself.
//
// Points that share one value are spread by a small jitter of a few pixels, the same for a row
// every time, and all are drawn a little translucent, so that many units on one value do not
// read as one. Selected rows are ringed. A drag over the plot area draws a rubber band that
// chooses the rows inside it, or, with Shift held, zooms to it. Each group may have its trend
// line (least squares). The axes may be linear (QValueAxis) or logarithmic (QLogValueAxis); a
// value of 0 or less has no place on a logarithmic axis and is not drawn.
#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <unordered_set>
#include <vector>

class QAbstractAxis;
class QChart;

namespace roster {

class PointCloud : public QGraphicsObject {
    Q_OBJECT

  public:
    // Points with the same colour and legend entry: values on the chart's axes, and the row
    // each one stands for.
    struct Group {
        QString name;
        QColor colour;
        QList<QPointF> values;
        std::vector<int> rows;
    };

    static constexpr qreal kMarkerSize = 9;
    static constexpr qreal kJitter = 3;  // pixels, at most, either way

    PointCloud(QChart* chart, QAbstractAxis* xAxis, QAbstractAxis* yAxis);

    void SetAxes(QAbstractAxis* xAxis, QAbstractAxis* yAxis);
    void SetGroups(std::vector<Group> groups);
    const std::vector<Group>& Groups() const { return groups_; }
    void SetSelectedRows(std::unordered_set<int> rows);
    const std::unordered_set<int>& SelectedRows() const { return selected_; }
    void SetTrendLines(bool shown);
    bool TrendLines() const { return trendLines_; }
    // A group's trend line, y = a + b x, by least squares; none for fewer than two distinct x.
    static std::optional<std::pair<double, double>> TrendOf(const Group& group);
    // Where a value lies in the chart's coordinates (none where a logarithmic axis has no place
    // for it), and the value at a position.
    std::optional<QPointF> PositionOf(const QPointF& value) const;
    QPointF ValueAt(const QPointF& position) const;
    // Where a row's point is drawn: its value's position, spread by its jitter.
    std::optional<QPointF> DrawnPosition(const Group& group, qsizetype point) const;
    // The row of the point drawn at a position in the chart's coordinates, or -1.
    int RowAt(const QPointF& position) const;
    // The rows whose points are drawn within a rectangle of the chart's coordinates.
    std::vector<int> RowsWithin(const QRectF& area) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  signals:
    void pointClicked(int row);
    // The mouse rests on a point (row), or left the points (-1).
    void pointHovered(int row, const QPoint& screenPosition);
    // A rubber band was drawn: the rows within it, or, with Shift, the values it spans.
    void rowsChosen(const std::vector<int>& rows);
    void zoomRequested(const QRectF& values);

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

  private:
    QAbstractAxis* xAxis_;
    QAbstractAxis* yAxis_;
    QRectF plotArea_;
    std::vector<Group> groups_;
    // Each group's points' jitter in pixels; zero where a point's value is its alone.
    std::vector<std::vector<QPointF>> jitter_;
    std::unordered_set<int> selected_;
    bool trendLines_ = false;
    int hovered_ = -1;
    std::optional<QPointF> bandStart_;
    QRectF band_;
};

}  // namespace roster
