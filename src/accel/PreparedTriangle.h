#pragma once

#include "geometry/Ray.h"
#include "geometry/VectorT.h"

#include <cmath>
#include <cstdint>

class Triangle;

/// The ray-independent half of Triangle::intersect, computed once per build:
/// the corner, both edges, the unit normal and the products of the edges. hit()
/// runs the ray-dependent half with the very same operations in the very same
/// order, so it accepts exactly the rays Triangle::intersect accepts and returns
/// the same t to the last bit; the context is then filled by the triangle itself,
/// once per ray, for the winner only.
///
/// Two cache lines when stored aligned (AlignedArray); the first holds all that
/// the usual early rejection (ray parallel to the plane, or the plane outside
/// the interval) reads.
struct PreparedTriangle {
    Vec3 n;
    Vec3 p0;
    Vec3 e1;
    Vec3 e2;
    double uu;
    double vv;
    double uv;
    double d;

    /// Fills every field from the triangle's current corners.
    void prepare(const Triangle& triangle);

    /// Whether the triangle is hit with tmin <= t <= tmax (inclusive, as the
    /// triangle's own test), writing t then.
    bool hit(const Ray& ray, double tmin, double tmax, double& t) const {
        const double den = dot(n, ray.direction);
        if (std::fabs(den) < 1e-10)
            return false;
        const double dist = dot(n, p0 - ray.origin) / den;
        if (dist < tmin || dist > tmax)
            return false;
        const Vec3 x = ray.origin + dist * ray.direction;
        const Vec3 w = x - p0;
        const double wu = dot(w, e1), wv = dot(w, e2);
        const double beta = (uv * wv - vv * wu) / d;
        const double gamma = (uv * wu - uu * wv) / d;
        if (!(beta >= -0.001 && beta <= 1.001 && gamma >= -0.001 && beta + gamma <= 1.001))
            return false;
        t = dist;
        return true;
    }
};
static_assert(sizeof(PreparedTriangle) == 128, "two cache lines per triangle");
