#pragma once

#include "geometry/Color3T.h"
#include "geometry/VectorT.h"

#include <string>

/// How an explanation writes its numbers: with `digits` significant digits,
/// as %g writes them in the C locale whatever the program's locale is, and
/// triples between `open` and `close`, split by `separator`. A number that is
/// not finite is written as `nonFinite` when that is given, else as %g would.
struct NumberStyle {
    int digits;
    const char* open;
    const char* separator;
    const char* close;
    const char* nonFinite = nullptr;

    std::string number(double x) const;
    std::string triple(double a, double b, double c) const;
    std::string vec(const Vec3& v) const { return triple(v[0], v[1], v[2]); }
    std::string colour(const Color3& c) const { return triple(c.r, c.g, c.b); }
};
