#pragma once

#include "scene/Superquadric.h"

/// Super-hyperboloid placeholder (scene element superHyperboloid).
class SuperHyperboloid : public Superquadric {
public:
    using Superquadric::Superquadric;
};
