/*
 * Blends each colour channel linearly between the two heat stops around x.
 */
#include "render/ColourScale.h"

#include <cmath>

namespace ColourScale {

QRgb heat(double x) {
    if (!(x > 0.0))
        return kHeatStops.front();
    // Returning here keeps k + 1 inside the table below; 0.5 gives at = 8, exactly stop 8.
    if (x >= 1.0)
        return kHeatStops.back();
    const double at = x * double(kHeatStops.size() - 1);
    const std::size_t k = std::size_t(at);
    const double f = at - double(k);
    const QRgb a = kHeatStops[k], b = kHeatStops[k + 1];
    const auto mix = [f](int p, int q) { return int(std::lround(p + (q - p) * f)); };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

} // namespace ColourScale
