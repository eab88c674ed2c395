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

/// The bound of an interval open at one end, where no finite bound would do:
/// the torus searches the whole part of a ray inside its box, however far.
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
/// The same for values that pass through single precision: a number read from
/// text beyond the float range, a box corner rounded outwards past it.
inline constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();

/// Single-precision machine epsilon (2^-23), held as a double: the threshold of
/// the sphere's grazing test and of the plane's parallel test. The system
/// defines both by it, so another value changes which rays hit.
inline constexpr double kFloatEpsilon = FLT_EPSILON;

/// Pi in full double precision, for the plane's orientation angles and the
/// sphere's polar angles and preview mesh.
inline constexpr double kPi = 3.141592653589793;

/// Pi to ten significant digits: deg2rad is defined with this value, not kPi,
/// and images depend on the difference.
inline constexpr double kPiTenDigits = 3.141592654;

/// Unit roundoff of double precision (half an ulp of 1): the relative error of
/// one correctly rounded operation, the unit of every rounding-error bound.
inline constexpr double kUnitRoundoff = 0x1p-53;
