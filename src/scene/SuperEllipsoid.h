/*
 * Gives a Superquadric its own kind tag, so kind() tells it apart without a virtual call.
 */
#pragma once

#include "scene/Superquadric.h"

/// Super-ellipsoid placeholder (scene element superEllipsoid).
class SuperEllipsoid : public Superquadric {
public:
    SuperEllipsoid(const Vec3& position, double a, double b, double c, double p, double q, double r)
        : Superquadric(SurfaceKind::SuperEllipsoid, position, a, b, c, p, q, r) {}
};
