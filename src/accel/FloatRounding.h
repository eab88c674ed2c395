#pragma once

#include "geometry/NumericConstants.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

// Outward rounding of doubles to floats, for boxes and distances kept in single
// precision that must still contain every double they stand for, and the next
// double up, for bounds that must admit a tie.

/// The largest float not above v (-inf below the float range).
inline float floatBelow(double v) {
    if (!(v >= -double(FLT_MAX)))
        return -kFloatInfinity;
    if (v > double(FLT_MAX))
        return FLT_MAX;
    const float f = float(v);
    return double(f) > v ? std::nextafter(f, -kFloatInfinity) : f;
}

/// The smallest float not below v (+inf above the float range).
inline float floatAbove(double v) {
    if (!(v <= double(FLT_MAX)))
        return kFloatInfinity;
    if (v < -double(FLT_MAX))
        return -FLT_MAX;
    const float f = float(v);
    return double(f) < v ? std::nextafter(f, kFloatInfinity) : f;
}

/// std::nextafter(v, +inf) without the library call, which the nearest-hit
/// search makes once per surface tested.
inline double nextUp(double v) {
    if (!(v < kInfinity)) // +inf and NaN stay
        return v;
    if (v == 0.0)
        return std::bit_cast<double>(std::uint64_t(1)); // the smallest subnormal, from +0 and -0
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    return std::bit_cast<double>(v > 0.0 ? bits + 1 : bits - 1);
}
