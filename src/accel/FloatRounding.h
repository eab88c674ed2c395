#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

// Outward rounding of doubles to floats, for boxes and distances kept in single
// precision that must still contain every double they stand for.

/// The largest float not above v (-inf below the float range).
inline float floatBelow(double v) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    if (!(v >= -double(FLT_MAX)))
        return -kInf;
    if (v > double(FLT_MAX))
        return FLT_MAX;
    const float f = float(v);
    return double(f) > v ? std::nextafter(f, -kInf) : f;
}

/// The smallest float not below v (+inf above the float range).
inline float floatAbove(double v) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    if (!(v <= double(FLT_MAX)))
        return kInf;
    if (v < -double(FLT_MAX))
        return -FLT_MAX;
    const float f = float(v);
    return double(f) < v ? std::nextafter(f, kInf) : f;
}
