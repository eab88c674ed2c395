#include "render/DiagramPlane.h"

#include "render/ExplainedRay.h"

#include <algorithm>
#include <cmath>

namespace {

// A direction whose part across the primary direction is shorter than this
// (of a unit vector) is taken as parallel to it: the plane it spans with the
// primary direction would be decided by rounding.
constexpr double kParallel = 1e-9;

// A point of a segment drawn in the plane lies off it by rounding alone, a few
// units in the last place of the numbers that put it there; farther than this
// share of the segment's reach from the plane's origin, it has left it.
constexpr double kOnPlane = 1e-9;

/// `d` without its part along the unit vector `along`, scaled to unit length;
/// false when nothing is left.
bool across(const Vec3& d, const Vec3& along, Vec3& out) {
    const Vec3 rest = d - dot(d, along) * along;
    if (length(rest) <= kParallel * std::max(length(d), 1.0))
        return false;
    out = normalize(rest);
    return true;
}

} // namespace

DiagramPlane::DiagramPlane(const ExplainedRay& primary, const Vec3& up, const Vec3& imageUp) {
    const Vec3 d = normalize(primary.direction);
    Vec3 normal;
    if (primary.hit && across(primary.hit->normal, d, normal)) {
        // The normal up, the surface level at the hit: the first axis is
        // where the ray heads along it.
        origin_ = primary.hit->point;
        v_ = normalize(primary.hit->normal);
        across(d, v_, u_);
    } else {
        origin_ = primary.hit ? primary.hit->point : primary.origin;
        usesUp_ = true;
        u_ = d;
        if (!across(up, d, v_) && !across(imageUp, d, v_))
            across(std::fabs(d[0]) < 0.9 ? Vec3(1, 0, 0) : Vec3(0, 1, 0), d, v_);
    }
    n_ = cross(u_, v_);
}

DiagramPoint DiagramPlane::project(const Vec3& p) const {
    const Vec3 r = p - origin_;
    return {dot(r, u_), dot(r, v_)};
}

DiagramPoint DiagramPlane::projectDirection(const Vec3& d) const {
    return {dot(d, u_), dot(d, v_)};
}

bool DiagramPlane::contains(const Vec3& a, const Vec3& b) const {
    const double reach = std::max({length(a - origin_), length(b - origin_), 1.0});
    return std::fabs(offset(a)) <= kOnPlane * reach && std::fabs(offset(b)) <= kOnPlane * reach;
}
