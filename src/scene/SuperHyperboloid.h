/*
 * Differs from Superquadric only in its kind tag; box and hit test are inherited.
 */
#pragma once

#include "scene/Superquadric.h"

/// Super-hyperboloid placeholder (scene element superHyperboloid).
class SuperHyperboloid : public Superquadric {
public:
    // Shape parameters are stored unchecked, zero or negative included.
    SuperHyperboloid(const Vec3& position, double a, double b, double c, double p, double q,
                     double r)
        : Superquadric(SurfaceKind::SuperHyperboloid, position, a, b, c, p, q, r) {}
};
