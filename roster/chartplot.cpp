/*
 * Draws the balance chart widget: a grid, axes with ticks and labels, the point cloud, a legend,
 * and a band the user drags. Layout fits everything to the widget's size. It builds the legend
 * first to learn its width, fits the vertical axis, then fits the horizontal one up to three
 * times, pulling the plot's edges in so that the end labels stay inside. The results are kept in
 * frame_, xTicks_, yTicks_ and legend_, which the paint methods only read, so whatever changes the
 * axes, groups, font or size calls Layout before the next paint. A press on a point reports it;
 * otherwise a drag starts a band that, on release, chooses rows or, with Shift, asks for a zoom.
 */
#include "chartplot.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "niceticks.h"

namespace roster {

namespace {

constexpr qreal kPad = 8;   // round the widget's edge
constexpr qreal kTick = 5;  // a tick mark's length, out of the plot
// Between a tick mark and its label; with the tick, more than a point reaches over the frame.
constexpr qreal kGap = 4;
// The tick and the gap together must reach at least as far as a point drawn on the frame's edge,
// so that a point never overlaps a label.
static_assert(kTick + kGap >= PointCloud::kReach);
// The spacing of ticks aimed at, which the labels' room may widen.
constexpr qreal kAcross = 60;
constexpr qreal kUp = 45;
// The least room between two labels of an axis.
constexpr qreal kLabelsApartAcross = 14;
constexpr qreal kLabelsApartUp = 8;

// Blends a toward b by t in each RGB channel; a t of 0.06 gives a colour barely off the base,
// which the faint grid lines use.
QColor Mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The swatch's width in the legend: one marker's size plus 2.
qreal Swatch() {
    return PointCloud::kMarkerSize + 2;
}

}  // namespace

ChartPlot::ChartPlot(QWidget* parent) : QWidget(parent) {
    // Mouse tracking lets hovering work with no button held down.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // The opaque-paint attribute holds because paintEvent fills its whole rect before it draws
    // anything.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Layout();
}

void ChartPlot::SetAxes(const ChartAxis& x, const ChartAxis& y) {
    // The asked axes are kept apart from the shown ones, because Layout may round the ends out and
    // picks other ticks for each new size.
    askedX_ = x;
    askedY_ = y;
    Layout();
    update();
}

std::optional<QPointF> ChartPlot::PositionOf(const QPointF& value) const {
    // The position comes from the last layout, so it is current only once Layout has run for the
    // present size.
    return frame_.PositionOf(value);
}

void ChartPlot::SetGroups(std::vector<PointCloud::Group> groups) {
    points_.SetGroups(std::move(groups));
    Layout();  // the legend's width follows the names
    update();
}

void ChartPlot::SetSelectedRows(std::unordered_set<int> rows) {
    // Selection changes only how the points are drawn, so no new layout is needed.
    points_.SetSelectedRows(std::move(rows));
    update();
}

void ChartPlot::SetTrendLines(bool shown) {
    points_.SetTrendLines(shown);
    update();
}

// Starts at the most ticks the length allows and steps down until neighbouring labels keep apart.
// For each count it rounds a linear axis's ends out when asked, takes values and labels from
// NiceTicks or LogTicks, and places each tick at origin plus its fraction of length (minus, when
// vertical). For example, a 300-pixel horizontal axis starts at 300/60 + 1 = 6 ticks. An invalid
// axis is returned with no ticks, and at 2 ticks the result is taken even when crowded.
std::pair<ChartAxis, std::vector<ChartPlot::Tick>> ChartPlot::FitAxis(const ChartAxis& asked,
                                                                      qreal origin, qreal length,
                                                                      bool horizontal) const {
    const QFontMetricsF metrics(font());
    const qreal apart = horizontal ? kLabelsApartAcross : kLabelsApartUp;
    // The most ticks aimed at, fewer while their labels would crowd each other.
    for (int most = std::max(2, static_cast<int>(length / (horizontal ? kAcross : kUp)) + 1);;
         --most) {
        ChartAxis shown = asked;
        // The rounded ends depend on the tick count, so they are worked out again in each round.
        if (!shown.log && shown.roundOut)
            std::tie(shown.min, shown.max) = NiceRange(shown.min, shown.max, most, shown.leastStep);
        if (!shown.Valid()) return {shown, {}};
        const Ticks ticks = shown.log ? LogTicks(shown.min, shown.max, most)
                                      : NiceTicks(shown.min, shown.max, most, shown.leastStep);
        std::vector<Tick> placed;
        bool crowded = false;
        qreal lastEnd = 0;
        for (std::size_t i = 0; i < ticks.values.size(); ++i) {
            const double fraction = *shown.Fraction(ticks.values[i]);
            const qreal at = horizontal ? origin + fraction * length : origin - fraction * length;
            const qreal half = horizontal
                                   ? metrics.horizontalAdvance(ticks.labels[qsizetype(i)]) / 2
                                   : metrics.height() / 2;
            // Screen positions grow downward, so negating the vertical ones lets a single test
            // serve both axes: each label must start at least apart beyond the end of the label
            // before it.
            const qreal along = horizontal ? at : -at;  // increasing with the value
            if (i > 0 && along - half < lastEnd + apart) crowded = true;
            lastEnd = along + half;
            placed.push_back({ticks.values[i], ticks.labels[qsizetype(i)], at});
        }
        if (!crowded || most <= 2) return {shown, placed};
    }
}

// Rebuilds the entries with their names elided and returns the width the legend takes at the
// widget's right, or 0 when there are no groups. The entries' areas are set later by PlaceLegend,
// once the plot's height is known.
qreal ChartPlot::MakeLegend() {
    legend_.clear();
    leftOut_ = 0;
    if (points_.Groups().empty()) return 0;
    const QFontMetricsF metrics(font());
    // A long name is shortened, so that the plot keeps most of the widget.
    const qreal room = std::max(60.0, width() * 0.22);
    qreal widest = 0;
    for (const PointCloud::Group& g : points_.Groups()) {
        const QString name = metrics.elidedText(g.name, Qt::ElideRight, room);
        widest = std::max(widest, metrics.horizontalAdvance(name));
        legend_.push_back({name, g.colour, QRectF()});
    }
    // The width is a pad on both sides, the swatch, and 6 pixels before the name; ceil keeps it
    // whole.
    return kPad + Swatch() + 6 + std::ceil(widest) + kPad;
}

void ChartPlot::PlaceLegend(qreal left) {
    const QFontMetricsF metrics(font());
    const qreal lineHeight = std::max(metrics.height(), Swatch()) + 4;
    // The number of lines that fit in the plot's height.
    const auto fit = static_cast<std::size_t>(std::max(0.0, frame_.area.height() / lineHeight));
    if (legend_.size() > fit) {
        // The last line that has room says how many more there are.
        const std::size_t kept = fit > 0 ? fit - 1 : 0;
        leftOut_ = static_cast<int>(legend_.size() - kept);
        legend_.resize(kept);
    }
    const std::size_t lines = legend_.size() + (leftOut_ > 0 ? 1 : 0);
    // The entries are stacked centred on the plot's height.
    qreal y = frame_.area.center().y() - static_cast<qreal>(lines) * lineHeight / 2;
    const qreal width = this->width() - left - kPad;
    for (LegendEntry& entry : legend_) {
        entry.area = QRectF(left, y, width, lineHeight);
        y += lineHeight;
    }
    leftOutArea_ = leftOut_ > 0 ? QRectF(left, y, width, lineHeight) : QRectF();
}

void ChartPlot::Layout() {
    const QFontMetricsF metrics(font());
    const qreal line = metrics.height();
    const qreal legendWidth = MakeLegend();
    // Above: half a label, for the top tick's. Below: the tick marks, labels and the title.
    const qreal top = kPad + line / 2;
    // Below the plot there is room for the tick, a gap, a label line, a gap, the title line and
    // the pad; at least 20 pixels of plot height are kept however small the widget is.
    const qreal bottom = std::max(top + 20, height() - (kPad + line + kGap + line + kGap + kTick));
    const qreal plotHeight = bottom - top;
    auto [y, yTicks] = FitAxis(askedY_, bottom, plotHeight, false);
    qreal labelsWidth = 0;
    for (const Tick& t : yTicks)
        labelsWidth = std::max(labelsWidth, metrics.horizontalAdvance(t.label));
    // From the left: the pad, the rotated title's line, a gap, the widest vertical label, a gap
    // and the tick.
    qreal left = kPad + line + kGap + std::ceil(labelsWidth) + kGap + kTick;
    // The horizontal labels are centred on their ticks: the last must end before the legend
    // (or the widget's edge), the first after the widget's edge.
    const qreal rightEdge = width() - (legendWidth > 0 ? legendWidth : 2);
    // The plot's right edge sits the legend's width, or kPad, in from the widget's edge; with no
    // legend, rightEdge lets labels run to 2 pixels short of the widget's edge, the same 2 that
    // the first label must start after.
    qreal right = width() - std::max(legendWidth, kPad);
    std::pair<ChartAxis, std::vector<Tick>> x;
    // The last round's ticks are kept as they are, so that they match the plot's width.
    for (int round = 0;; ++round) {
        x = FitAxis(askedX_, left, std::max(20.0, right - left), true);
        if (x.second.empty() || round == 2) break;
        const Tick& first = x.second.front();
        const Tick& last = x.second.back();
        const qreal overLeft = 2 - (first.at - metrics.horizontalAdvance(first.label) / 2);
        const qreal overRight = last.at + metrics.horizontalAdvance(last.label) / 2 - rightEdge;
        // Half a pixel of overlap is let stand.
        if (overLeft <= 0.5 && overRight <= 0.5) break;
        if (overLeft > 0.5) left += std::ceil(overLeft);
        if (overRight > 0.5) right -= std::ceil(overRight);
    }
    frame_.x = x.first;
    frame_.y = y;
    frame_.area = QRectF(left, top, std::max(20.0, right - left), plotHeight);
    xTicks_ = std::move(x.second);
    yTicks_ = std::move(yTicks);
    // The legend starts kPad into its own width, as MakeLegend counted that width.
    PlaceLegend(width() - legendWidth + kPad);
}

// Draws the faint minor lines of logarithmic axes, then the tick grid and the frame, each in a
// blend of the base and text colours, so that they follow the palette.
void ChartPlot::PaintGrid(QPainter& painter) const {
    const QColor base = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::Text);
    const QRectF& area = frame_.area;
    // The 2 to 9 of each decade of a logarithmic axis, faintly, where a decade has room.
    painter.setPen(QPen(Mix(base, text, 0.06), 0));
    for (const ChartAxis* axis : {&frame_.x, &frame_.y}) {
        if (!axis->log || !axis->Valid()) continue;
        const qreal length = axis == &frame_.x ? area.width() : area.height();
        const double decades = std::log10(axis->max) - std::log10(axis->min);
        // Minor lines are drawn only where a decade gets at least 60 pixels; for example, 3
        // decades over 150 pixels give 50 each and get none.
        if (length / decades < 60) continue;
        // This runs from the decade that holds min to the one that holds max, rounded up; Shows
        // then drops the multiples outside the axis.
        for (int e = static_cast<int>(std::floor(std::log10(axis->min)));
             e <= static_cast<int>(std::ceil(std::log10(axis->max))); ++e) {
            for (int m = 2; m <= 9; ++m) {
                const double value = m * std::pow(10.0, e);
                if (!axis->Shows(value)) continue;
                const qreal f = *axis->Fraction(value);
                if (axis == &frame_.x) {
                    // Positions are rounded to a whole pixel, as for every grid and tick line
                    // here, so that the lines sit on the pixel grid.
                    const qreal at = std::round(area.left() + f * area.width());
                    painter.drawLine(QLineF(at, area.top(), at, area.bottom()));
                } else {
                    const qreal at = std::round(area.bottom() - f * area.height());
                    painter.drawLine(QLineF(area.left(), at, area.right(), at));
                }
            }
        }
    }
    painter.setPen(QPen(Mix(base, text, 0.14), 0));
    for (const Tick& t : xTicks_)
        painter.drawLine(QLineF(std::round(t.at), area.top(), std::round(t.at), area.bottom()));
    for (const Tick& t : yTicks_)
        painter.drawLine(QLineF(area.left(), std::round(t.at), area.right(), std::round(t.at)));
    painter.drawRect(area.toRect());
}

// Draws the axis lines and tick marks in a stronger blend, the labels beside them, and both titles
// in bold, each title elided to the plot's length.
void ChartPlot::PaintAxes(QPainter& painter) const {
    const QColor base = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::Text);
    const QRectF& area = frame_.area;
    const QFontMetricsF metrics(font());
    const qreal line = metrics.height();
    const qreal left = std::round(area.left());
    const qreal bottom = std::round(area.bottom());
    painter.setPen(QPen(Mix(base, text, 0.55), 0));
    painter.drawLine(QLineF(left, area.top(), left, bottom));
    painter.drawLine(QLineF(left, bottom, std::round(area.right()), bottom));
    for (const Tick& t : xTicks_)
        painter.drawLine(QLineF(std::round(t.at), bottom, std::round(t.at), bottom + kTick));
    for (const Tick& t : yTicks_)
        painter.drawLine(QLineF(left - kTick, std::round(t.at), left, std::round(t.at)));
    painter.setPen(Mix(base, text, 0.8));
    for (const Tick& t : xTicks_) {
        const qreal half = metrics.horizontalAdvance(t.label) / 2 + 1;
        painter.drawText(QRectF(t.at - half, bottom + kTick + kGap, 2 * half, line),
                         Qt::AlignHCenter | Qt::AlignTop, t.label);
    }
    for (const Tick& t : yTicks_) {
        // Vertical labels are right-aligned in the space from the widget's left edge to just
        // before the tick, so their widths need not be measured again.
        painter.drawText(QRectF(0, t.at - line / 2, left - kTick - kGap, line),
                         Qt::AlignRight | Qt::AlignVCenter, t.label);
    }
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(text);
    const QFontMetricsF boldMetrics(bold);
    // The horizontal title sits just above the bottom pad, in the line Layout left for it.
    painter.drawText(QRectF(area.left(), height() - kPad - line, area.width(), line),
                     Qt::AlignHCenter | Qt::AlignBottom,
                     boldMetrics.elidedText(frame_.x.title, Qt::ElideRight, area.width()));
    painter.save();
    // Turning the painter -90 degrees about the title's centre lets a single drawText lay the
    // vertical title along the left edge, reading upward.
    painter.translate(kPad + line / 2, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, -line / 2, area.height(), line), Qt::AlignCenter,
                     boldMetrics.elidedText(frame_.y.title, Qt::ElideRight, area.height()));
    painter.restore();
    // The font is reset because the same painter goes on to draw the points and the legend.
    painter.setFont(font());
}

void ChartPlot::PaintLegend(QPainter& painter) const {
    const QColor text = palette().color(QPalette::Text);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const LegendEntry& entry : legend_) {
        // The swatch is drawn like the group's points, so that the two read as one.
        const QPointF centre(entry.area.left() + Swatch() / 2, entry.area.center().y());
        QColor fill = entry.colour;
        // The fill is partly see-through, like the group's points, with a darker outline.
        fill.setAlpha(190);
        painter.setPen(QPen(entry.colour.darker(150), 1));
        painter.setBrush(fill);
        painter.drawEllipse(centre, PointCloud::kMarkerSize / 2, PointCloud::kMarkerSize / 2);
        painter.setPen(text);
        painter.drawText(entry.area.adjusted(Swatch() + 6, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, entry.name);
    }
    if (leftOut_ > 0) {
        painter.setPen(text);
        painter.drawText(leftOutArea_, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("and %1 more").arg(leftOut_));
    }
    // Antialiasing is turned back off for what the painter draws next.
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void ChartPlot::paintEvent(QPaintEvent*) {
    // The order matters: the grid goes under the axes, the points over both, the legend after
    // them, and the band on top of all.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    PaintGrid(painter);
    PaintAxes(painter);
    points_.Paint(painter);
    PaintLegend(painter);
    // The band is drawn only while a drag is under way and it has some size.
    if (bandStart_ && !band_.isEmpty()) {
        painter.setPen(QPen(QColor(40, 90, 200), 1, Qt::DashLine));
        painter.setBrush(QColor(40, 90, 200, 40));
        painter.drawRect(band_);
    }
}

bool ChartPlot::event(QEvent* event) {
    // Resting on a point, its unit's name is shown already: the widget's own tooltip, which
    // tells what a drag does, would take its place.
    if (event->type() == QEvent::ToolTip && hovered_ >= 0) return true;
    return QWidget::event(event);
}

void ChartPlot::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new font or style changes the label widths, so the layout is worked out again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        Layout();
        update();
    }
}

void ChartPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout depends on the widget's size, so it is redone here, before the paint that follows
    // a resize.
    Layout();
}

// A plain press on a point reports its row. Shift on a point, or a press on the empty plot, starts
// a band instead. Presses outside the plot area, and any other button, are left to the parent.
void ChartPlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    const QPointF at = event->position();
    const int row = points_.RowAt(at);
    if (row >= 0 && !(event->modifiers() & Qt::ShiftModifier)) {
        emit pointClicked(row);
        return;
    }
    if (!frame_.area.contains(at)) return event->ignore();
    bandStart_ = at;
    // band_ stays empty until the mouse moves.
    band_ = QRectF();
}

void ChartPlot::mouseMoveEvent(QMouseEvent* event) {
    // With no band under way the mouse only hovers; otherwise the band follows it, clipped to the
    // plot area.
    if (!bandStart_) return HoverAt(event->position(), event->globalPosition().toPoint());
    band_ = QRectF(*bandStart_, event->position()).normalized().intersected(frame_.area);
    update();
}

void ChartPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (!bandStart_ || event->button() != Qt::LeftButton) return event->ignore();
    // The band is taken again from the release position rather than from band_, so a release with
    // no move before it still counts.
    const QRectF band =
        QRectF(*bandStart_, event->position()).normalized().intersected(frame_.area);
    bandStart_.reset();
    band_ = QRectF();
    update();
    // Under 3 pixels in either direction counts as a click on the empty plot, which does nothing.
    if (band.width() < 3 || band.height() < 3) return;  // a click, not a band
    if (event->modifiers() & Qt::ShiftModifier) {
        // The screen band's bottom-left and top-right corners become values on both axes, and
        // normalized puts them in order for the zoom.
        const QPointF a = frame_.ValueAt(band.bottomLeft()), b = frame_.ValueAt(band.topRight());
        emit zoomRequested(QRectF(a, b).normalized());
    } else {
        emit rowsChosen(points_.RowsWithin(band));
    }
}

void ChartPlot::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving the widget clears any hover and reports it as row -1 at the cursor's position.
    if (hovered_ < 0) return;
    hovered_ = -1;
    emit pointHovered(-1, QCursor::pos());
}

void ChartPlot::HoverAt(const QPointF& position, const QPoint& screenPosition) {
    const int row = points_.RowAt(position);
    // A signal goes out only when the point under the cursor changes, with -1 for none, so moving
    // across one point sends one signal.
    if (row == hovered_) return;
    hovered_ = row;
    emit pointHovered(row, screenPosition);
}

}  // namespace roster
