#pragma once

#include "geometry/Ray.h"
#include "geometry/VectorT.h"

#include <cmath>

class Triangle;

/// Where a ray meets a triangle: the ray parameter and the barycentric weights
/// of corners 1 (beta) and 2 (gamma).
struct TriangleHit {
    double t;
    double beta;
    double gamma;
};

/// The system's ray-triangle test, split into its ray-independent half (the
/// fields, computed once from the corners) and its ray-dependent half (hit).
/// Triangle::intersect and every acceleration structure run this one test, so
/// they accept the same rays with the same t and weights to the last bit.
///
/// The test meets the triangle's plane (unit normal n) and solves for the
/// weights from dot products with the edges. The weights may reach 0.001
/// beyond the triangle on every side, so that rays do not slip between
/// triangles that share an edge; the bounds on t are inclusive.
struct PreparedTriangle {
    Vec3 n; ///< unit normal, or zero for a degenerate triangle
    Vec3 p0;
    Vec3 e1; ///< p1 - p0
    Vec3 e2; ///< p2 - p0
    double uu;
    double vv;
    double uv;
    double d; ///< uv * uv - uu * vv

    PreparedTriangle() = default;
    PreparedTriangle(const Vec3& p0, const Vec3& p1, const Vec3& p2);
    /// From the triangle's current corners.
    explicit PreparedTriangle(const Triangle& triangle);

    /// Rays more nearly parallel to the plane than this (|n . d|) miss.
    static constexpr double kParallel = 1e-10;
    /// The weights accepted: 0.001 beyond the triangle on every side (written
    /// out: 1.0 + 0.001 need not round to the double nearest 1.001).
    static constexpr double kLowestWeight = -0.001;
    static constexpr double kHighestWeight = 1.001;

    /// Whether the ray meets the triangle with tmin <= t <= tmax; `out` then
    /// holds t and the weights.
    bool hit(const Ray& ray, double tmin, double tmax, TriangleHit& out) const {
        const double den = dot(n, ray.direction);
        if (std::fabs(den) < kParallel)
            return false;
        const double t = dot(n, p0 - ray.origin) / den;
        if (t < tmin || t > tmax)
            return false;
        const Vec3 x = ray.origin + t * ray.direction;
        const Vec3 w = x - p0;
        const double wu = dot(w, e1), wv = dot(w, e2);
        const double beta = (uv * wv - vv * wu) / d;
        const double gamma = (uv * wu - uu * wv) / d;
        // Written as negated acceptance so that NaN weights (a degenerate triangle) reject.
        if (!(beta >= kLowestWeight && beta <= kHighestWeight && gamma >= kLowestWeight &&
              beta + gamma <= kHighestWeight))
            return false;
        out = {t, beta, gamma};
        return true;
    }
};
