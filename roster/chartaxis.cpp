/*
 * Maps values to fractions of an axis and back, either linearly or on their logarithms. Fraction
 * and Shows give nothing for an axis that Valid rejects, while ValueAt falls back to the linear
 * formula.
 */
#include "chartaxis.h"

#include <cmath>

namespace roster {

bool ChartAxis::Valid() const {
    return std::isfinite(min) && std::isfinite(max) && min < max && (!log || min > 0);
}

std::optional<double> ChartAxis::Fraction(double value) const {
    // The negated test also turns away NaN.
    if (!Valid() || (log && !(value > 0))) return std::nullopt;
    if (log) return (std::log(value) - std::log(min)) / (std::log(max) - std::log(min));
    return (value - min) / (max - min);
}

double ChartAxis::ValueAt(double fraction) const {
    if (log && Valid()) return std::exp(std::log(min) + fraction * (std::log(max) - std::log(min)));
    return min + fraction * (max - min);
}

bool ChartAxis::Shows(double value) const {
    const std::optional<double> f = Fraction(value);
    // The slack lets a tick placed at an exact end, at a fraction such as 1.0000000001, still
    // count as shown.
    constexpr double slack = 1e-9;
    return f && *f >= -slack && *f <= 1 + slack;
}

}  // namespace roster
