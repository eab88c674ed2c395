/*
 * Gives the placeholder shapes a box that follows their position, and no hits.
 */
#include "scene/Superquadric.h"

bool Superquadric::intersect(const Ray&, double, double, TracingContext&) const {
    return false;
}

AABBox Superquadric::getAABB() const {
    const Vec3 h(1.0, 1.0, 1.0);
    return AABBox(position - h, position + h);
}
