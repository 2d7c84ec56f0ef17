/*
 * Maps values to widget positions and back through each axis's fraction along the area.
 */
#include "plotframe.h"

namespace roster {

std::optional<QPointF> PlotFrame::PositionOf(const QPointF& value) const {
    const std::optional<double> fx = x.Fraction(value.x());
    const std::optional<double> fy = y.Fraction(value.y());
    if (!fx || !fy) return std::nullopt;
    // Widget y grows down: top 10, height 200, fraction 0.25 give 160.
    return QPointF(area.left() + *fx * area.width(), area.bottom() - *fy * area.height());
}

QPointF PlotFrame::ValueAt(const QPointF& position) const {
    return {x.ValueAt((position.x() - area.left()) / area.width()),
            y.ValueAt((area.bottom() - position.y()) / area.height())};
}

}  // namespace roster
