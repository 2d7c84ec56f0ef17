// One axis of the balance chart: the values from its min to its max, on a linear or a
// logarithmic scale, its title, and how its ticks are chosen. A logarithmic axis has no place
// for a value of 0 or less.
#pragma once

#include <QString>

#include <optional>

namespace roster {

struct ChartAxis {
    double min = 0;
    double max = 1;
    bool log = false;
    QString title;
    // The least step between two ticks of a linear axis: 1 where every value is a whole number,
    // so that no two ticks share a label.
    double leastStep = 0;
    // Whether a linear axis is widened to begin and end at a labelled tick (a zoom is not).
    bool roundOut = false;

    // Where a value lies from min (0) to max (1); none where the axis has no place for it.
    std::optional<double> Fraction(double value) const;
    // The value at a fraction of the way from min to max.
    double ValueAt(double fraction) const;
    // Whether a value lies from min to max (up to rounding).
    bool Shows(double value) const;
    // Whether the ends make an axis: finite, min below max, both above 0 on a logarithmic one.
    bool Valid() const;
};

}  // namespace roster
