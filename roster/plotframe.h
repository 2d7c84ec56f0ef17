// The balance chart's plot: its two axes and the rectangle of the widget they span, which
// together put a value at a position of the widget and a position at a value.
#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

#include "chartaxis.h"

namespace roster {

struct PlotFrame {
    ChartAxis x;
    ChartAxis y;
    QRectF area;

    // Where a value lies (x across from the left, y up from the bottom); none where an axis has
    // no place for it. A value beyond an axis's ends lies outside the area.
    std::optional<QPointF> PositionOf(const QPointF& value) const;
    QPointF ValueAt(const QPointF& position) const;
};

}  // namespace roster
