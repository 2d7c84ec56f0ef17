#include "niceticks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace roster {

namespace {

// Slack for values that should be whole multiples of a step but come out a hair beside one.
constexpr double kSlack = 1e-9;

// 10 to the power e; exact for the powers a double holds exactly (up to 10^22).
double PowerOfTen(int e) {
    double p = 1;
    for (int i = 0; i < std::min(std::abs(e), 22); ++i)
        p *= 10;
    if (std::abs(e) > 22) p *= std::pow(10.0, std::abs(e) - 22);
    return e < 0 ? 1 / p : p;
}

// Mantissa times 10^exponent: a linear axis's step, whose mantissa is 1, 2 or 5, or a tick of
// a logarithmic axis.
struct Step {
    int mantissa;
    int exponent;

    double Value() const { return Multiple(1); }
    // k steps, computed as a whole number scaled by a power of ten, so that 37 steps of 0.1
    // are the double nearest 3.7 rather than 3.7000000000000002.
    double Multiple(double k) const {
        const double whole = k * mantissa;
        return exponent >= 0 ? whole * PowerOfTen(exponent) : whole / PowerOfTen(-exponent);
    }
    int Decimals() const { return std::max(0, -exponent); }
    Step Next() const {
        switch (mantissa) {
            case 1:
                return {2, exponent};
            case 2:
                return {5, exponent};
            default:
                return {1, exponent + 1};
        }
    }
};

// The whole numbers of steps that lie from min to max.
std::pair<double, double> Span(double min, double max, const Step& step) {
    return {std::ceil(min / step.Value() - kSlack), std::floor(max / step.Value() + kSlack)};
}

// The finest step giving at most maxCount ticks from min to max, none below leastStep.
Step ChooseStep(double min, double max, int maxCount, double leastStep) {
    const double rough = (max - min) / (std::max(maxCount, 2) - 1);
    Step step{1, static_cast<int>(std::floor(std::log10(rough))) - 1};
    for (;; step = step.Next()) {
        if (step.Value() < leastStep * (1 - kSlack)) continue;
        const auto [first, last] = Span(min, max, step);
        if (last - first + 1 <= maxCount) return step;
    }
}

QString Label(double value, int decimals) {
    // Zero steps of a range below zero are -0, which would read "-0".
    return QString::number(value == 0 ? 0.0 : value, 'f', decimals);
}

// The fewest decimals (up to 9) that show a value exactly, for a range of one value.
int DecimalsOf(double value) {
    for (int d = 0; d < 9; ++d) {
        const double scaled = value * PowerOfTen(d);
        if (std::abs(scaled - std::round(scaled)) <= kSlack * std::max(1.0, std::abs(scaled)))
            return d;
    }
    return 9;
}

bool Usable(double min, double max) {
    return std::isfinite(min) && std::isfinite(max) && max > min;
}

}  // namespace

Ticks NiceTicks(double min, double max, int maxCount, double leastStep) {
    Ticks ticks;
    if (!Usable(min, max)) {
        if (std::isfinite(min) && min == max) {
            ticks.values.push_back(min);
            ticks.labels.append(Label(min, DecimalsOf(min)));
        }
        return ticks;
    }
    maxCount = std::max(maxCount, 2);
    const Step step = ChooseStep(min, max, maxCount, leastStep);
    const auto [first, last] = Span(min, max, step);
    for (double k = first; k <= last; ++k) {
        const double value = step.Multiple(k);
        ticks.values.push_back(value == 0 ? 0.0 : value);
        ticks.labels.append(Label(value, step.Decimals()));
    }
    return ticks;
}

std::pair<double, double> NiceRange(double min, double max, int maxCount, double leastStep) {
    if (!Usable(min, max)) return {min, max};
    maxCount = std::max(maxCount, 2);
    double low = min, high = max;
    // Widening may take in a tick more at each end, and so call for a coarser step, which may
    // widen the range again: the step only grows, so this ends after a few rounds.
    for (int round = 0; round < 8; ++round) {
        const Step step = ChooseStep(low, high, maxCount, leastStep);
        const double wideLow = step.Multiple(std::floor(min / step.Value() + kSlack));
        const double wideHigh = step.Multiple(std::ceil(max / step.Value() - kSlack));
        if (wideLow == low && wideHigh == high) break;
        low = wideLow;
        high = wideHigh;
    }
    return {low, high};
}

Ticks LogTicks(double min, double max, int maxCount) {
    if (!(min > 0) || !Usable(min, max)) return NiceTicks(min, max, maxCount);
    maxCount = std::max(maxCount, 2);
    const int lowest = static_cast<int>(std::floor(std::log10(min))) - 1;
    const int highest = static_cast<int>(std::ceil(std::log10(max))) + 1;
    const double decades = std::log10(max) - std::log10(min);
    // Ticks spread unevenly: none may lie closer to the next than 0.7 of the even spacing of
    // maxCount ticks.
    const double closest = 0.7 / (maxCount - 1);
    // The values m x 10^e from min to max for each mantissa given and each stride-th power, or
    // none where two of them would lie too close.
    const auto ticksOf = [&](std::initializer_list<int> mantissas,
                             int stride) -> std::optional<Ticks> {
        Ticks ticks;
        double last = 0;
        for (int e = lowest; e <= highest; ++e) {
            if (e % stride != 0) continue;
            for (const int m : mantissas) {
                const Step at{m, e};
                const double value = at.Value();
                if (value < min * (1 - kSlack) || value > max * (1 + kSlack)) continue;
                if (!ticks.values.empty() &&
                    (std::log10(value) - std::log10(last)) / decades < closest)
                    return std::nullopt;
                last = value;
                ticks.values.push_back(value);
                ticks.labels.append(Label(value, at.Decimals()));
            }
        }
        return ticks;
    };
    // From the densest: every whole mantissa, where a decade has that much room, to the 2 and 5
    // between powers of ten, to the powers alone, to fewer powers.
    std::optional<Ticks> ticks;
    for (const auto mantissas :
         {std::initializer_list<int>{1, 2, 3, 4, 5, 6, 7, 8, 9},
          std::initializer_list<int>{1, 2, 3, 4, 5, 6, 8}, std::initializer_list<int>{1, 2, 3, 5},
          std::initializer_list<int>{1, 2, 5}}) {
        if ((ticks = ticksOf(mantissas, 1))) break;
    }
    for (const int stride : {1, 2, 3, 5, 10, 20, 50, 100}) {
        if (ticks) break;
        ticks = ticksOf({1}, stride);
    }
    if (!ticks) ticks = Ticks();
    if (ticks->values.size() < 3) {
        // Within a decade or so: the linear ticks are close to evenly spread there, and more.
        Ticks linear = NiceTicks(min, max, maxCount);
        if (linear.values.size() > ticks->values.size()) return linear;
    }
    return *ticks;
}

}  // namespace roster
