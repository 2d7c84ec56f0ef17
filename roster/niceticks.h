// Where an axis puts its ticks and what their labels say. A linear axis steps by 1, 2 or 5
// times a power of ten, the finest such step that keeps to the number of ticks there is room
// for; a logarithmic one puts its ticks at the powers of ten, with 2 and 5 between where there
// is room, and at fewer powers where there is not. A label shows the value its tick stands at,
// with as many decimals as the step needs.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace roster {

struct Ticks {
    std::vector<double> values;  // ascending, each within the range asked for
    QStringList labels;          // one a value: that value, exactly
};

// The ticks from min to max, at most maxCount of them (at least two), at a step of at least
// leastStep (1 keeps an axis of whole numbers from repeating labels).
Ticks NiceTicks(double min, double max, int maxCount, double leastStep = 0);

// The range widened at both ends to the step NiceTicks would choose for it, so that an axis
// begins and ends at a labelled tick.
std::pair<double, double> NiceRange(double min, double max, int maxCount, double leastStep = 0);

// The ticks of a logarithmic axis from min to max (both above 0), spaced unevenly but no two
// of them much closer than maxCount ticks spread evenly would be: the powers of ten, with 2 and 5
// between where there is room (and more mantissas where a decade has room for them), or every
// second power and so on where there is not. A range too short for three such ticks gets the linear
// ticks within it.
Ticks LogTicks(double min, double max, int maxCount);

}  // namespace roster
