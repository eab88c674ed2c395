#pragma once

#include <cfloat>
#include <limits>

// The numbers the whole system shares, each defined once, with why it has the
// value it has. Tolerances that belong to one formula stay beside that formula.

/// Largest finite single-precision value, held as a double. It marks "no bound":
/// the empty box's corners, a shadow ray towards a light at infinity, and the
/// upper end of a primary ray's interval. Single precision because the scene
/// format and the preview hand such values through floats.
inline constexpr double kFloatMax = FLT_MAX;

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
inline constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();

/// Pi in full double precision, for the plane's orientation angles.
inline constexpr double kPi = 3.141592653589793;

/// Pi to ten significant digits: deg2rad is defined with this value, not kPi,
/// and images depend on the difference.
inline constexpr double kPiTenDigits = 3.141592654;

/// Unit roundoff of double precision (half an ulp of 1): the relative error of
/// one correctly rounded operation, the unit of every rounding-error bound.
inline constexpr double kUnitRoundoff = 0x1p-53;
