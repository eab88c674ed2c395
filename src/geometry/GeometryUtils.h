#pragma once

#include "geometry/NumericConstants.h"
#include "geometry/VectorT.h"

#include <cmath>

/// Degrees to radians with pi to ten significant digits (kPiTenDigits), as the
/// rest of the system expects, not the double-precision value.
inline double deg2rad(double degrees) {
    return degrees / 180.0 * kPiTenDigits;
}

/// Unit vector of polar angles: theta from +z, phi around z from +x.
inline void polar2Cartesian(double theta, double phi, double* out) {
    out[0] = std::sin(theta) * std::cos(phi);
    out[1] = std::sin(theta) * std::sin(phi);
    out[2] = std::cos(theta);
}

/// Orthonormal basis whose third vector w is the direction of n. u zeroes the
/// smallest component of w; ties fall to the later rules.
inline void constructONB(const Vec3& n, Vec3& u, Vec3& v, Vec3& w) {
    w = normalize(n);
    const double ax = std::fabs(w[0]), ay = std::fabs(w[1]), az = std::fabs(w[2]);
    if (ay > ax && az > ax)
        u = Vec3(0.0, w[2], -w[1]);
    else if (az > ay)
        u = Vec3(w[2], 0.0, -w[0]);
    else
        u = Vec3(w[1], -w[0], 0.0);
    u = normalize(u);
    v = cross(u, w);
}
