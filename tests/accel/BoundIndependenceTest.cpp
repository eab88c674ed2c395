// The plain loop asks each surface with the nearest distance found so far as
// its upper bound, which depends on the surfaces before it in the list; a
// spatial index asks with other bounds. Both agree only if a surface's answer
// depends on the bound by acceptance alone: the hit it reports under a tighter
// bound is its hit under the loosest one, bit for bit, or none.

#include "accel/AcceleratorHarness.h"
#include "support/TestShaders.h"

#include <functional>
#include <gtest/gtest.h>

using namespace accel_check;

namespace {

void expectOnlyFiltered(const Surface& s, bool inclusive, const std::function<Ray(Rng&)>& aim,
                        const char* what) {
    Rng rng(99);
    int hits = 0, wrong = 0;
    for (int i = 0; i < 4000 && wrong < 3; ++i) {
        const Ray ray = aim(rng);
        const double tmin = rng.chance(0.5) ? 0.001 : -1.0;
        TracingContext loose;
        if (!s.intersect(ray, tmin, INFINITY, loose))
            continue;
        ++hits;
        const double t = loose.t;
        const double bounds[] = {t,
                                 std::nextafter(t, INFINITY),
                                 std::nextafter(t, -INFINITY),
                                 t + 0.5 * (t - tmin),
                                 tmin + 0.5 * (t - tmin),
                                 t * 4 + 1};
        for (double b : bounds) {
            TracingContext tight;
            const bool hit = s.intersect(ray, tmin, b, tight);
            const bool expected = inclusive ? t <= b : t < b;
            const bool ok =
                hit == expected &&
                (!hit || (sameBits(tight.t, t) && tight.hitPoint == loose.hitPoint &&
                          tight.normal == loose.normal && tight.shader == loose.shader));
            if (!ok && ++wrong <= 3)
                ADD_FAILURE() << what << ": bound " << b << " for a hit at " << t << " gave "
                              << (hit ? "a hit at " + std::to_string(tight.t) : "no hit");
        }
    }
    EXPECT_GT(hits, 500) << what;
}

Ray through(Rng& rng, const Vec3& target) {
    const Vec3 from = target + rng.unit() * rng.logRange(0.5, 50);
    return Ray(from, (target + rng.inCube(0.3) - from) * rng.logRange(0.01, 10));
}

} // namespace

TEST(BoundIndependence, EveryKindOfSurfaceOnlyFiltersByTheBound) {
    PhongShader a = flatShader(1, 0, 0), b = flatShader(0, 0, 1);
    Sphere sphere(Vec3(1, 2, 3), 1.5), inverted(Vec3(0, 0, 0), -0.75);
    sphere.setShader(&a);
    inverted.setShader(&a);
    Torus torus(Vec3(0, 1, 0), 0.4, 1.2), negative(Vec3(0, 1, 0), 0.4, -1.2);
    torus.setShader(&a);
    negative.setShader(&a);
    Plane plane(Vec3(0, -1, 0), Vec3(0.1, 1, 0.2));
    plane.setShader(&a);
    Checkerboard board(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 1), 2, 3);
    board.setShader(&a);
    board.setShader2(&b);
    TriangleSoup mesh;
    mesh.vertices = {Vec3(0, 0, 0), Vec3(2, 0, 0.5), Vec3(0, 2, 1)};
    mesh.normals = {Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(0, 1, 1)};
    mesh.defaultShader = &a;
    const int corners[3] = {0, 1, 2};
    const Triangle* triangle = mesh.addTriangle(corners, corners);

    expectOnlyFiltered(
        sphere, false, [](Rng& r) { return through(r, Vec3(1, 2, 3)); }, "sphere");
    expectOnlyFiltered(
        inverted, false, [](Rng& r) { return through(r, Vec3(0, 0, 0)); },
        "sphere of negative radius");
    // The torus searches its roots numerically; a bound inside its box must not
    // change where the search ends.
    expectOnlyFiltered(
        torus, false, [](Rng& r) { return through(r, Vec3(1.2, 1, 0)); }, "torus");
    expectOnlyFiltered(
        negative, false, [](Rng& r) { return through(r, Vec3(0.8, 1, 0)); },
        "torus of negative radius");
    expectOnlyFiltered(
        plane, false, [](Rng& r) { return through(r, Vec3(0, -1, 0)); }, "plane");
    expectOnlyFiltered(
        board, false, [](Rng& r) { return through(r, Vec3(0, 0, 0)); }, "checkerboard");
    expectOnlyFiltered(
        *triangle, true, [](Rng& r) { return through(r, Vec3(0.6, 0.6, 0.4)); }, "triangle");
}

TEST(BoundIndependence, ATorusOfNegativeRadiusStaysInsideItsBox) {
    // With a negative centre-line radius the reported box (c + a) is narrower
    // than the ring; the hits are confined to it, as indices and the scene box assume.
    const Torus torus(Vec3(0, 0, 0), 0.5, -2.0);
    const AABBox box = torus.getAABB();
    Rng rng(5);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vec3 from = rng.inCube(6);
        const Ray ray(from, Vec3(rng.range(-2, 2), rng.range(-0.5, 0.5), rng.range(-2, 2)) - from);
        TracingContext ctx;
        if (!torus.intersect(ray, 0.001, INFINITY, ctx))
            continue;
        ++hits;
        for (int k = 0; k < 3; ++k) {
            const double lo = std::min(box.min[k], box.max[k]),
                         hi = std::max(box.min[k], box.max[k]);
            ASSERT_GE(ctx.hitPoint[k], lo - 1e-6);
            ASSERT_LE(ctx.hitPoint[k], hi + 1e-6);
        }
    }
    EXPECT_GT(hits, 300);
}
