#include "pointcloud.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <cstdint>
#include <limits>

#include "plotframe.h"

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

// A row's jitter: the same every time for the row, spread over a disc of kJitter pixels.
QPointF JitterOf(int row) {
    const auto h = static_cast<std::uint32_t>(row) * 2654435761u;
    const double angle = (h & 0xFFFF) / 65536.0 * 2 * M_PI;
    const double radius = PointCloud::kJitter * std::sqrt(((h >> 16) & 0xFFFF) / 65536.0);
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

}  // namespace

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
    return frame_.PositionOf(value);
}

std::optional<QPointF> PointCloud::DrawnPosition(const Group& group, qsizetype point) const {
    const std::optional<QPointF> at = PositionOf(group.values[point]);
    // Beyond an axis's ends (a zoom), a value lies outside the plot: not drawn.
    constexpr qreal slack = 1e-6;
    const QRectF& area = frame_.area;
    if (!at || at->x() < area.left() - slack || at->x() > area.right() + slack ||
        at->y() < area.top() - slack || at->y() > area.bottom() + slack)
        return std::nullopt;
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

void PointCloud::Paint(QPainter& painter) const {
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    const QPointF centre(kMarkerSize / 2 + 1, kMarkerSize / 2 + 1);
    painter.save();
    // A point on an axis's end is drawn whole, over the frame, but no further.
    painter.setClipRect(frame_.area.adjusted(-kReach, -kReach, kReach, kReach));
    for (const Group& g : groups_) {
        const QPixmap marker = Marker(g.colour, pixelRatio);
        for (qsizetype i = 0; i < g.values.size(); ++i) {
            if (const std::optional<QPointF> at = DrawnPosition(g, i))
                painter.drawPixmap((*at - centre).toPoint(), marker);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (!selected_.empty()) {
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::NoBrush);
        for (const Group& g : groups_) {
            for (qsizetype i = 0; i < g.values.size(); ++i) {
                if (!selected_.contains(g.rows[static_cast<std::size_t>(i)])) continue;
                if (const std::optional<QPointF> at = DrawnPosition(g, i))
                    painter.drawEllipse(*at, kMarkerSize / 2 + 2, kMarkerSize / 2 + 2);
            }
        }
    }
    if (trendLines_) {
        painter.setClipRect(frame_.area);
        for (const Group& g : groups_)
            PaintTrendLine(painter, g);
    }
    painter.restore();
}

void PointCloud::PaintTrendLine(QPainter& painter, const Group& group) const {
    const auto trend = TrendOf(group);
    if (!trend) return;
    const auto [a, b] = *trend;
    // The line over the group's values, as far as it stays within both axes' ends: then every
    // position drawn lies within the plot, also where the line is steep or the axes are zoomed.
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const QPointF& v : group.values)
        lo = std::min(lo, v.x()), hi = std::max(hi, v.x());
    lo = std::max(lo, frame_.x.min);
    hi = std::min(hi, frame_.x.max);
    if (b != 0) {
        double from = (frame_.y.min - a) / b, to = (frame_.y.max - a) / b;
        if (from > to) std::swap(from, to);
        lo = std::max(lo, from);
        hi = std::min(hi, to);
    } else if (a < frame_.y.min || a > frame_.y.max) {
        return;
    }
    if (!(lo < hi)) return;
    // Sampled evenly along the axis, so that the line bends as it should on a logarithmic one.
    QPainterPath path;
    constexpr int steps = 32;
    for (int step = 0; step <= steps; ++step) {
        const double t = static_cast<double>(step) / steps;
        const double x = frame_.x.log ? std::exp(std::log(lo) + t * (std::log(hi) - std::log(lo)))
                                      : lo + t * (hi - lo);
        const std::optional<QPointF> at = PositionOf({x, a + b * x});
        if (!at) return;  // an axis without room for the line: none drawn
        step == 0 ? path.moveTo(*at) : path.lineTo(*at);
    }
    painter.setPen(QPen(group.colour.darker(120), 2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

}  // namespace roster
