#pragma once

#include "scene/Superquadric.h"

/// Super-ellipsoid placeholder (scene element superEllipsoid).
class SuperEllipsoid : public Superquadric {
public:
    using Superquadric::Superquadric;
};
