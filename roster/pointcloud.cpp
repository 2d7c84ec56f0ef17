#include "pointcloud.h"

#include <QChart>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QValueAxis>

#include <cmath>

namespace roster {

namespace {

// One point's marker, drawn once and then copied to every point: thousands of copies of a small
// picture take a fraction of the time of as many antialiased circles.
QPixmap Marker(const QColor& colour, qreal pixelRatio) {
    const qreal side = PointCloud::kMarkerSize + 2;
    QPixmap marker(static_cast<int>(std::ceil(side * pixelRatio)),
                   static_cast<int>(std::ceil(side * pixelRatio)));
    marker.setDevicePixelRatio(pixelRatio);
    marker.fill(Qt::transparent);
    QPainter painter(&marker);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(150), 1));
    painter.setBrush(colour);
    const qreal r = PointCloud::kMarkerSize / 2;
    painter.drawEllipse(QPointF(side / 2, side / 2), r, r);
    return marker;
}

}  // namespace

PointCloud::PointCloud(QChart* chart, QValueAxis* xAxis, QValueAxis* yAxis)
    : QGraphicsObject(chart), xAxis_(xAxis), yAxis_(yAxis) {
    setAcceptHoverEvents(true);
    setZValue(1);  // above the grid lines, which the chart draws at zero
    plotArea_ = chart->plotArea();
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        prepareGeometryChange();
        plotArea_ = area;
    });
    for (QValueAxis* axis : {xAxis, yAxis})
        connect(axis, &QValueAxis::rangeChanged, this, [this] { update(); });
}

void PointCloud::SetGroups(std::vector<Group> groups) {
    groups_ = std::move(groups);
    update();
}

QPointF PointCloud::PositionOf(const QPointF& value) const {
    const qreal xSpan = xAxis_->max() - xAxis_->min();
    const qreal ySpan = yAxis_->max() - yAxis_->min();
    if (xSpan <= 0 || ySpan <= 0) return plotArea_.bottomLeft();
    return {plotArea_.left() + (value.x() - xAxis_->min()) / xSpan * plotArea_.width(),
            plotArea_.bottom() - (value.y() - yAxis_->min()) / ySpan * plotArea_.height()};
}

int PointCloud::RowAt(const QPointF& position) const {
    int row = -1;
    qreal nearest = kMarkerSize / 2 + 1;  // within the marker, and a pixel round it
    for (const Group& g : groups_) {
        for (qsizetype i = 0; i < g.values.size(); ++i) {
            const QPointF d = PositionOf(g.values[i]) - position;
            const qreal distance = std::hypot(d.x(), d.y());
            if (distance <= nearest) {
                nearest = distance;
                row = g.rows[static_cast<std::size_t>(i)];
            }
        }
    }
    return row;
}

QRectF PointCloud::boundingRect() const {
    const qreal margin = kMarkerSize / 2 + 1;
    return plotArea_.adjusted(-margin, -margin, margin, margin);
}

void PointCloud::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const qreal pixelRatio = painter->device()->devicePixelRatioF();
    const QPointF centre(kMarkerSize / 2 + 1, kMarkerSize / 2 + 1);
    for (const Group& g : groups_) {
        const QPixmap marker = Marker(g.colour, pixelRatio);
        for (const QPointF& value : g.values)
            painter->drawPixmap((PositionOf(value) - centre).toPoint(), marker);
    }
}

void PointCloud::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    const int row = RowAt(event->pos());
    if (row < 0 || event->button() != Qt::LeftButton) return event->ignore();
    emit pointClicked(row);
}

void PointCloud::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    const int row = RowAt(event->pos());
    if (row == hovered_) return;
    hovered_ = row;
    emit pointHovered(row, event->screenPos());
}

void PointCloud::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    if (hovered_ < 0) return;
    hovered_ = -1;
    emit pointHovered(-1, event->screenPos());
}

}  // namespace roster
