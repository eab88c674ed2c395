#pragma once

#include "scene/Superquadric.h"

/// Super-toroid placeholder (scene element superToroid): four parameters more,
/// stored and read by nothing, like the others.
class SuperToroid : public Superquadric {
public:
    double m;
    double n;
    double d;
    double e;

    SuperToroid(const Vec3& position, double a, double b, double c, double p, double q, double r,
                double m, double n, double d, double e)
        : Superquadric(SurfaceKind::SuperToroid, position, a, b, c, p, q, r), m(m), n(n), d(d),
          e(e) {}
};
