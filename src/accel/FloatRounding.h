#pragma once

#include "geometry/NumericConstants.h"

#include <bit>
#include <cmath>
#include <cstdint>

// Outward rounding of doubles to floats, for boxes and distances kept in single
// precision that must still contain every double they stand for, and the next
// double up, for bounds that must admit a tie.

/// The next float below (down) or above finite f, without the library call
/// (the builds round every box this way).
inline float floatStep(float f, bool down) {
    if (f == 0.0f)
        return std::bit_cast<float>(down ? 0x80000001u : 0x00000001u);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    // Away from zero is one up in the magnitude's bits, towards zero one down.
    return std::bit_cast<float>((f > 0.0f) != down ? bits + 1 : bits - 1);
}

/// The largest float not above v (-inf below the float range).
inline float floatBelow(double v) {
    if (!(v >= -kFloatMax))
        return -kFloatInfinity;
    if (v > kFloatMax)
        return float(kFloatMax);
    const float f = float(v);
    return double(f) > v ? floatStep(f, true) : f;
}

/// The smallest float not below v (+inf above the float range).
inline float floatAbove(double v) {
    if (!(v <= kFloatMax))
        return kFloatInfinity;
    if (v < -kFloatMax)
        return -float(kFloatMax);
    const float f = float(v);
    return double(f) < v ? floatStep(f, false) : f;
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
