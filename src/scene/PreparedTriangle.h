#pragma once

#include "geometry/Ray.h"
#include "geometry/VectorT.h"
#include "simd/ScalarLanes.h"

#include <cstddef>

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
    bool hit(const Ray& ray, double tmin, double tmax, TriangleHit& out) const;

    /// The sixteen fields as one run of doubles, in the order declared, for
    /// the four-wide tests that gather triangles from where they lie.
    const double* fields() const { return n.data(); }
};
static_assert(sizeof(PreparedTriangle) == 16 * sizeof(double) &&
                  offsetof(PreparedTriangle, d) == 15 * sizeof(double),
              "the fields lie side by side, as fields() hands them out");

/// The test's one body (PreparedTest.h), here in its form for one triangle.
namespace prepared_test {
#include "scene/PreparedTest.h"

/// The fields of one triangle as one lane.
struct OneTriangle {
    using D = ScalarLanes<1>::Double;
    const PreparedTriangle& t;
    D n(int a) const { return D(t.n[a]); }
    D p0(int a) const { return D(t.p0[a]); }
    D e1(int a) const { return D(t.e1[a]); }
    D e2(int a) const { return D(t.e2[a]); }
    D uu() const { return D(t.uu); }
    D vv() const { return D(t.vv); }
    D uv() const { return D(t.uv); }
    D d() const { return D(t.d); }
};
} // namespace prepared_test

inline bool PreparedTriangle::hit(const Ray& ray, double tmin, double tmax,
                                  TriangleHit& out) const {
    using D = prepared_test::OneTriangle::D;
    D t, beta, gamma;
    if (!prepared_test::preparedTest(prepared_test::OneTriangle{*this}, ray, tmin, tmax, t, beta,
                                     gamma))
        return false;
    out = {t.lane[0], beta.lane[0], gamma.lane[0]};
    return true;
}
