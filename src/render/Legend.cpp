#include "render/Legend.h"

#include <charconv>
#include <cmath>

std::vector<Legend::Tick> Legend::linearTicks(double top, double leastStep) {
    if (!(top > 0.0) || !std::isfinite(top))
        return {{0.0, "0"}};
    // The step nearest a quarter of the range among 1, 2 and 5 times a power
    // of ten, rounded up so that there are at most about four intervals.
    const double rough = std::max(top / 4.0, leastStep);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    std::vector<Tick> ticks;
    // A round tick closer to the top than a third of a step would crowd the
    // label of the top, which every bar shows.
    for (int k = 0;; ++k) {
        const double value = double(k) * step;
        if (value > top - step / 3.0)
            break;
        ticks.push_back({value / top, number(value)});
    }
    ticks.push_back({1.0, number(top)});
    return ticks;
}

std::string Legend::number(double x) {
    char text[32];
    if (std::abs(x) < 1e7 && x == std::floor(x))
        return std::to_string((long long)x);
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 4).ptr;
    return std::string(text, end);
}
