#pragma once

#include <cstdint>

/// Which class a surface is, as its constructor says, for the code that treats
/// kinds apart from outside the surfaces (names, outlines, the structures'
/// triangle path). Switches over it name every value and have no default, so
/// the compiler points at each place a new kind has not reached.
enum class SurfaceKind : std::uint8_t {
    Sphere,
    Plane,
    Checkerboard,
    Triangle,
    Torus,
    SuperEllipsoid,
    SuperHyperboloid,
    SuperToroid,
    List,   ///< the scene container itself
    Custom, ///< a surface of none of the kinds above (a stand-in in tests or tools)
};
