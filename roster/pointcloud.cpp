#include "pointcloud.h"

#include <QChart>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QLogValueAxis>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QValueAxis>

#include <cmath>
#include <limits>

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
    QColor fill = colour;
    fill.setAlpha(190);  // translucent, so that points drawn over others still show them
    painter.setPen(QPen(colour.darker(150), 1));
    painter.setBrush(fill);
    const qreal r = PointCloud::kMarkerSize / 2;
    painter.drawEllipse(QPointF(side / 2, side / 2), r, r);
    return marker;
}

// Where a value lies between an axis's ends, 0 to 1; none where a logarithmic axis has no place
// for it.
std::optional<double> Fraction(const QAbstractAxis* axis, double value) {
    if (const auto* log = qobject_cast<const QLogValueAxis*>(axis)) {
        if (value <= 0 || log->min() <= 0 || log->max() <= log->min()) return std::nullopt;
        return (std::log(value) - std::log(log->min())) /
               (std::log(log->max()) - std::log(log->min()));
    }
    const auto* linear = qobject_cast<const QValueAxis*>(axis);
    if (!linear || linear->max() <= linear->min()) return std::nullopt;
    return (value - linear->min()) / (linear->max() - linear->min());
}

double ValueOfFraction(const QAbstractAxis* axis, double fraction) {
    if (const auto* log = qobject_cast<const QLogValueAxis*>(axis)) {
        return std::exp(std::log(log->min()) +
                        fraction * (std::log(log->max()) - std::log(log->min())));
    }
    const auto* linear = qobject_cast<const QValueAxis*>(axis);
    return linear ? linear->min() + fraction * (linear->max() - linear->min()) : 0;
}

// A row's jitter: the same every time for the row, spread over a disc of kJitter pixels.
QPointF JitterOf(int row) {
    const auto h = static_cast<std::uint32_t>(row) * 2654435761u;
    const double angle = (h & 0xFFFF) / 65536.0 * 2 * M_PI;
    const double radius = PointCloud::kJitter * std::sqrt(((h >> 16) & 0xFFFF) / 65536.0);
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

}  // namespace

PointCloud::PointCloud(QChart* chart, QAbstractAxis* xAxis, QAbstractAxis* yAxis)
    : QGraphicsObject(chart) {
    setAcceptHoverEvents(true);
    setZValue(1);  // above the grid lines, which the chart draws at zero
    plotArea_ = chart->plotArea();
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        prepareGeometryChange();
        plotArea_ = area;
    });
    SetAxes(xAxis, yAxis);
}

void PointCloud::SetAxes(QAbstractAxis* xAxis, QAbstractAxis* yAxis) {
    xAxis_ = xAxis;
    yAxis_ = yAxis;
    for (QAbstractAxis* axis : {xAxis, yAxis}) {
        if (auto* linear = qobject_cast<QValueAxis*>(axis)) {
            connect(linear, &QValueAxis::rangeChanged, this, [this] { update(); });
        } else if (auto* log = qobject_cast<QLogValueAxis*>(axis)) {
            connect(log, &QLogValueAxis::rangeChanged, this, [this] { update(); });
        }
    }
    update();
}

void PointCloud::SetGroups(std::vector<Group> groups) {
    groups_ = std::move(groups);
    QHash<QPair<double, double>, int> sharing;
    for (const Group& g : groups_) {
        for (const QPointF& v : g.values)
            ++sharing[{v.x(), v.y()}];
    }
    jitter_.clear();
    for (const Group& g : groups_) {
        std::vector<QPointF>& offsets = jitter_.emplace_back();
        for (qsizetype i = 0; i < g.values.size(); ++i) {
            const bool shared = sharing.value({g.values[i].x(), g.values[i].y()}) > 1;
            offsets.push_back(shared ? JitterOf(g.rows[static_cast<std::size_t>(i)]) : QPointF());
        }
    }
    update();
}

void PointCloud::SetSelectedRows(std::unordered_set<int> rows) {
    selected_ = std::move(rows);
    update();
}

void PointCloud::SetTrendLines(bool shown) {
    trendLines_ = shown;
    update();
}

std::optional<std::pair<double, double>> PointCloud::TrendOf(const Group& group) {
    const auto n = static_cast<double>(group.values.size());
    if (n < 2) return std::nullopt;
    double sx = 0, sy = 0;
    for (const QPointF& v : group.values)
        sx += v.x(), sy += v.y();
    const double mx = sx / n, my = sy / n;
    double sxx = 0, sxy = 0;
    for (const QPointF& v : group.values) {
        sxx += (v.x() - mx) * (v.x() - mx);
        sxy += (v.x() - mx) * (v.y() - my);
    }
    if (sxx <= 0) return std::nullopt;
    const double b = sxy / sxx;
    return std::pair{my - b * mx, b};
}

std::optional<QPointF> PointCloud::PositionOf(const QPointF& value) const {
    const std::optional<double> fx = Fraction(xAxis_, value.x());
    const std::optional<double> fy = Fraction(yAxis_, value.y());
    if (!fx || !fy) return std::nullopt;
    return QPointF(plotArea_.left() + *fx * plotArea_.width(),
                   plotArea_.bottom() - *fy * plotArea_.height());
}

QPointF PointCloud::ValueAt(const QPointF& position) const {
    return {ValueOfFraction(xAxis_, (position.x() - plotArea_.left()) / plotArea_.width()),
            ValueOfFraction(yAxis_, (plotArea_.bottom() - position.y()) / plotArea_.height())};
}

std::optional<QPointF> PointCloud::DrawnPosition(const Group& group, qsizetype point) const {
    const std::optional<QPointF> at = PositionOf(group.values[point]);
    if (!at) return std::nullopt;
    const auto g = static_cast<std::size_t>(&group - groups_.data());
    return *at + jitter_[g][static_cast<std::size_t>(point)];
}

int PointCloud::RowAt(const QPointF& position) const {
    int row = -1;
    qreal nearest = kMarkerSize / 2 + 1;  // within the marker, and a pixel round it
    for (const Group& g : groups_) {
        for (qsizetype i = 0; i < g.values.size(); ++i) {
            const std::optional<QPointF> at = DrawnPosition(g, i);
            if (!at) continue;
            const QPointF d = *at - position;
            const qreal distance = std::hypot(d.x(), d.y());
            if (distance <= nearest) {
                nearest = distance;
                row = g.rows[static_cast<std::size_t>(i)];
            }
        }
    }
    return row;
}

std::vector<int> PointCloud::RowsWithin(const QRectF& area) const {
    std::vector<int> rows;
    for (const Group& g : groups_) {
        for (qsizetype i = 0; i < g.values.size(); ++i) {
            const std::optional<QPointF> at = DrawnPosition(g, i);
            if (at && area.contains(*at)) rows.push_back(g.rows[static_cast<std::size_t>(i)]);
        }
    }
    return rows;
}

QRectF PointCloud::boundingRect() const {
    const qreal margin = kMarkerSize / 2 + kJitter + 2;
    return plotArea_.adjusted(-margin, -margin, margin, margin);
}

void PointCloud::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const qreal pixelRatio = painter->device()->devicePixelRatioF();
    const QPointF centre(kMarkerSize / 2 + 1, kMarkerSize / 2 + 1);
    painter->save();
    painter->setClipRect(boundingRect());
    for (const Group& g : groups_) {
        const QPixmap marker = Marker(g.colour, pixelRatio);
        for (qsizetype i = 0; i < g.values.size(); ++i) {
            if (const std::optional<QPointF> at = DrawnPosition(g, i))
                painter->drawPixmap((*at - centre).toPoint(), marker);
        }
    }
    painter->setRenderHint(QPainter::Antialiasing);
    if (!selected_.empty()) {
        painter->setPen(QPen(Qt::black, 2));
        painter->setBrush(Qt::NoBrush);
        for (const Group& g : groups_) {
            for (qsizetype i = 0; i < g.values.size(); ++i) {
                if (!selected_.contains(g.rows[static_cast<std::size_t>(i)])) continue;
                if (const std::optional<QPointF> at = DrawnPosition(g, i))
                    painter->drawEllipse(*at, kMarkerSize / 2 + 2, kMarkerSize / 2 + 2);
            }
        }
    }
    if (trendLines_) {
        for (const Group& g : groups_) {
            const auto trend = TrendOf(g);
            if (!trend) continue;
            double lo = std::numeric_limits<double>::max(), hi = -lo;
            for (const QPointF& v : g.values)
                lo = std::min(lo, v.x()), hi = std::max(hi, v.x());
            // Sampled, so that the line bends as it should on a logarithmic axis.
            QPainterPath path;
            bool started = false;
            for (int step = 0; step <= 32; ++step) {
                const double x = lo + (hi - lo) * step / 32;
                const std::optional<QPointF> at = PositionOf({x, trend->first + trend->second * x});
                if (!at) continue;
                started ? path.lineTo(*at) : path.moveTo(*at);
                started = true;
            }
            painter->setPen(QPen(g.colour.darker(120), 2, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(path);
        }
    }
    if (bandStart_ && !band_.isEmpty()) {
        painter->setPen(QPen(QColor(40, 90, 200), 1, Qt::DashLine));
        painter->setBrush(QColor(40, 90, 200, 40));
        painter->drawRect(band_);
    }
    painter->restore();
}

void PointCloud::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    const int row = RowAt(event->pos());
    if (row >= 0 && !(event->modifiers() & Qt::ShiftModifier)) {
        emit pointClicked(row);
        return;
    }
    if (!plotArea_.contains(event->pos())) return event->ignore();
    bandStart_ = event->pos();
    band_ = QRectF();
}

void PointCloud::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!bandStart_) return event->ignore();
    band_ = QRectF(*bandStart_, event->pos()).normalized().intersected(plotArea_);
    update();
}

void PointCloud::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!bandStart_) return event->ignore();
    const QRectF band = QRectF(*bandStart_, event->pos()).normalized().intersected(plotArea_);
    bandStart_.reset();
    band_ = QRectF();
    update();
    if (band.width() < 3 || band.height() < 3) return;  // a click, not a band
    if (event->modifiers() & Qt::ShiftModifier) {
        const QPointF a = ValueAt(band.bottomLeft()), b = ValueAt(band.topRight());
        emit zoomRequested(QRectF(a, b).normalized());
    } else {
        emit rowsChosen(RowsWithin(band));
    }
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
