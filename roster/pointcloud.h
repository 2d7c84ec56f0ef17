// The balance chart's points, drawn by one graphics item over the chart's plot area. Qt Charts
// makes every point of a scatter series a graphics item of its own, which takes seconds to build
// and paint for a folder of thousands of units; this item paints them all in one go, each group
// in its colour, and finds the point under the mouse itself.
#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QPointF>
#include <QString>

#include <vector>

class QChart;
class QValueAxis;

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

    PointCloud(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis);

    void SetGroups(std::vector<Group> groups);
    const std::vector<Group>& Groups() const { return groups_; }
    // Where a value lies in the chart's coordinates.
    QPointF PositionOf(const QPointF& value) const;
    // The row of the point drawn at a position in the chart's coordinates, or -1.
    int RowAt(const QPointF& position) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  signals:
    void pointClicked(int row);
    // The mouse rests on a point (row), or left the points (-1).
    void pointHovered(int row, const QPoint& screenPosition);

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

  private:
    QValueAxis* xAxis_;
    QValueAxis* yAxis_;
    QRectF plotArea_;
    std::vector<Group> groups_;
    int hovered_ = -1;
};

}  // namespace roster
