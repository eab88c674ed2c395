#include "scene/Torus.h"

#include "render/PhongShader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Torus at (1, 2, 3): tube radius 0.5 around a centre circle of radius 2, so
// in its middle plane it covers the ring 1.5 <= r <= 2.5.
const Vec3 kCentre(1, 2, 3);

class TorusTest : public testing::Test {
protected:
    Torus torus{kCentre, 0.5, 2.0};
    PhongShader material;
    void SetUp() override { torus.setShader(&material); }

    /// The ray parameters of successive hits, each search starting just past
    /// the previous hit.
    std::vector<double> hits(const Ray& r, double tmin = 0.001) const {
        std::vector<double> ts;
        TracingContext ctx;
        while (ts.size() < 8 && torus.intersect(r, tmin, FLT_MAX, ctx)) {
            ts.push_back(ctx.t);
            tmin = ctx.t + 1e-9;
        }
        return ts;
    }
};

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                double tol) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tol) << "hit " << i;
}

void expectVec(const Vec3& actual, const Vec3& expected, double tol) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tol) << "component " << i;
}

/// Exact distance to the torus surface (negative inside the tube).
double signedDistance(const Vec3& p) {
    const Vec3 q = p - kCentre;
    const double ring = std::sqrt(q[0] * q[0] + q[2] * q[2]) - 2.0;
    return std::sqrt(ring * ring + q[1] * q[1]) - 0.5;
}

struct Lcg {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    double next() { // uniform in [0, 1)
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) * 0x1.0p-53;
    }
    Vec3 inCube(double h) {
        return Vec3((2 * next() - 1) * h, (2 * next() - 1) * h, (2 * next() - 1) * h);
    }
    Vec3 direction() {
        for (;;) {
            const Vec3 v = inCube(1.0);
            const double l = length(v);
            if (l > 0.1 && l <= 1.0)
                return v * (1.0 / l);
        }
    }
};

} // namespace

TEST_F(TorusTest, ThroughTheHoleMisses) {
    TracingContext ctx;
    ctx.t = 99;
    EXPECT_FALSE(
        torus.intersect(Ray(kCentre + Vec3(0, 5, 0), Vec3(0, -1, 0)), 0.001, FLT_MAX, ctx));
    // Slanted through the hole, passing 1.4 from the axis at the middle plane.
    EXPECT_FALSE(
        torus.intersect(Ray(kCentre + Vec3(1.4, 5, 0), Vec3(0, -1, 0)), 0.001, FLT_MAX, ctx));
    EXPECT_EQ(ctx.t, 99);
}

TEST_F(TorusTest, ThroughTheTubeTwice) {
    // Along the x axis of the torus the surface is crossed at x = -2.5, -1.5,
    // 1.5 and 2.5; the direction of length 2 halves the parameters.
    const Ray r(kCentre + Vec3(-5, 0, 0), Vec3(2, 0, 0));
    expectNear(hits(r), {1.25, 1.75, 3.25, 3.75}, 1e-12);
    TracingContext ctx;
    ASSERT_TRUE(torus.intersect(r, 0.001, FLT_MAX, ctx));
    expectVec(ctx.hitPoint, kCentre + Vec3(-2.5, 0, 0), 1e-12);
    expectVec(ctx.normal, Vec3(-1, 0, 0), 1e-12);
    EXPECT_EQ(ctx.shader, &material);
    // The inner side of the tube faces the axis.
    ASSERT_TRUE(torus.intersect(r, 1.5, FLT_MAX, ctx));
    expectVec(ctx.normal, Vec3(1, 0, 0), 1e-12);
    // Bounds are exclusive and an interval between the crossings finds nothing.
    EXPECT_FALSE(torus.intersect(r, 1.8, 3.2, ctx));
    ASSERT_TRUE(torus.intersect(r, 1.25, FLT_MAX, ctx));
    EXPECT_NEAR(ctx.t, 1.75, 1e-12);
}

TEST_F(TorusTest, FromInsideTheTube) {
    const Vec3 inside = kCentre + Vec3(0, 0, 2); // on the centre circle
    TracingContext ctx;
    ASSERT_TRUE(torus.intersect(Ray(inside, Vec3(0, 1, 0)), 0.001, FLT_MAX, ctx));
    EXPECT_NEAR(ctx.t, 0.5, 1e-12);
    expectVec(ctx.normal, Vec3(0, 1, 0), 1e-12);
    ASSERT_TRUE(torus.intersect(Ray(inside, Vec3(0, 0, -0.5)), 0.001, FLT_MAX, ctx));
    EXPECT_NEAR(ctx.t, 1.0, 1e-12);
    expectVec(ctx.normal, Vec3(0, 0, -1), 1e-12);
    // Diagonally in the cross-section plane x = 0: distance 0.5 from the centre line.
    const Vec3 d = normalize(Vec3(0, 1, 1));
    ASSERT_TRUE(torus.intersect(Ray(inside, d), 0.001, FLT_MAX, ctx));
    EXPECT_NEAR(ctx.t, 0.5, 1e-12);
    expectVec(ctx.normal, d, 1e-12);
}

TEST_F(TorusTest, GrazingRays) {
    // Horizontal rays at height y over the middle plane touch the tube where
    // (|x| - 2)^2 + y^2 = 0.25.
    const double y = 0.49;
    const double halfChord = std::sqrt(0.25 - y * y);
    expectNear(hits(Ray(kCentre + Vec3(-5, y, 0), Vec3(1, 0, 0))),
               {5 - 2 - halfChord, 5 - 2 + halfChord, 5 + 2 - halfChord, 5 + 2 + halfChord}, 1e-12);
    EXPECT_TRUE(hits(Ray(kCentre + Vec3(-5, 0.5 + 1e-7, 0), Vec3(1, 0, 0))).empty());
    // Skimming the outer equator: the ray z = 2.49 in the middle plane stays
    // inside the ring r <= 2.5 for |x| <= sqrt(2.5^2 - 2.49^2).
    const double x = std::sqrt(2.5 * 2.5 - 2.49 * 2.49);
    expectNear(hits(Ray(kCentre + Vec3(-5, 0, 2.49), Vec3(1, 0, 0))), {5 - x, 5 + x}, 1e-12);
    EXPECT_TRUE(hits(Ray(kCentre + Vec3(-5, 0, 2.5 + 1e-7), Vec3(1, 0, 0))).empty());
    // Skimming the inner equator from inside the hole.
    const double xi = std::sqrt(1.5 * 1.5 - 1.49 * 1.49);
    expectNear(hits(Ray(kCentre + Vec3(-xi - 0.5, 0, 1.49), Vec3(1, 0, 0))),
               {0.5, 0.5 + 2 * xi, 0.5 + 2 * xi + 0.0 + (std::sqrt(2.5 * 2.5 - 1.49 * 1.49) - xi)},
               1e-12);
}

TEST_F(TorusTest, FarOriginsAndLongDirections) {
    const Ray far(kCentre + Vec3(-1e4, 0, 0), Vec3(1e3, 0, 0));
    expectNear(hits(far),
               {(1e4 - 2.5) / 1e3, (1e4 - 1.5) / 1e3, (1e4 + 1.5) / 1e3, (1e4 + 2.5) / 1e3}, 1e-12);
}

TEST_F(TorusTest, MatchesSphereTracingAndStaysInItsBox) {
    // Sphere tracing the exact distance function cannot step over the surface,
    // so it is an independent answer for the first hit. Rays that pass within
    // 1e-7 of the surface without entering are left out as undecidable.
    Lcg rng;
    const AABBox box = torus.getAABB();
    int hitsSeen = 0;
    for (int i = 0; i < 4000; ++i) {
        const Vec3 origin = kCentre + rng.direction() * 6.0;
        const Vec3 target = kCentre + rng.inCube(2.6);
        const Ray r(origin, (target - origin) * (0.5 + rng.next()));
        const double len = length(r.direction);
        double t = 0.001, closest = 1e300;
        bool marched = false;
        for (int step = 0; step < 100000 && t * len < 20; ++step) {
            const double dist = signedDistance(r.origin + t * r.direction);
            closest = std::min(closest, dist);
            if (dist < 1e-13) {
                marched = true;
                break;
            }
            t += dist / len;
        }
        TracingContext ctx;
        const bool hit = torus.intersect(r, 0.001, FLT_MAX, ctx);
        if (!marched) {
            if (closest > 1e-7) {
                EXPECT_FALSE(hit) << "ray " << i;
            }
            continue;
        }
        ASSERT_TRUE(hit) << "ray " << i;
        ++hitsSeen;
        const Vec3 dir = r.direction * (1.0 / len);
        if (std::fabs(dot(ctx.normal, dir)) > 0.05) {
            EXPECT_NEAR(ctx.t * len, t * len, 1e-9) << "ray " << i;
        }
        EXPECT_NEAR(length(ctx.normal), 1.0, 1e-12);
        EXPECT_NEAR(signedDistance(ctx.hitPoint), 0.0, 1e-9);
        // Outward: a step along the normal leaves the solid.
        EXPECT_GT(signedDistance(ctx.hitPoint + 1e-6 * ctx.normal), 0.0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(ctx.hitPoint[k], box.min[k] - 1e-12);
            EXPECT_LE(ctx.hitPoint[k], box.max[k] + 1e-12);
        }
    }
    EXPECT_GT(hitsSeen, 1000);
}

TEST_F(TorusTest, SecondaryRaysDoNotReintersectTheirStartingPoint) {
    // Rays leaving a hit point, with a start far below the tracer's 0.001,
    // must not find the point itself: outward rays may only meet another part
    // of the torus, inward rays must cross the tube to its far side.
    Lcg rng;
    int tested = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vec3 origin = kCentre + rng.direction() * 6.0;
        const Ray primary(origin, kCentre + rng.inCube(2.6) - origin);
        TracingContext hit;
        if (!torus.intersect(primary, 0.001, FLT_MAX, hit))
            continue;
        for (int j = 0; j < 8; ++j) {
            const Vec3 d = rng.direction();
            const double cosine = dot(d, hit.normal);
            if (std::fabs(cosine) < 0.01)
                continue;
            ++tested;
            TracingContext second;
            const bool again = torus.intersect(Ray(hit.hitPoint, d * 3.0), 1e-9, FLT_MAX, second);
            if (cosine < 0) {
                ASSERT_TRUE(again) << "ray " << i << " went in and never out";
            }
            if (again) {
                EXPECT_GT(second.t * 3.0, 1e-4) << "ray " << i << " re-hit its own start";
            }
        }
    }
    EXPECT_GT(tested, 2000);
}

TEST_F(TorusTest, DegenerateRaysMiss) {
    TracingContext ctx;
    EXPECT_FALSE(torus.intersect(Ray(kCentre, Vec3(0, 0, 0)), 0.001, FLT_MAX, ctx));
    EXPECT_FALSE(torus.intersect(Ray(kCentre, Vec3(NAN, 0, 0)), 0.001, FLT_MAX, ctx));
}

TEST_F(TorusTest, UpperBoundChangesOnlyWhetherAHitCounts) {
    // The in-order loop asks each surface with the best t so far as its upper
    // bound, a spatial index with another; both must see the same bits.
    Lcg rng;
    int hitsSeen = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vec3 origin = kCentre + rng.direction() * 6.0;
        const Ray r(origin, kCentre + rng.inCube(2.6) - origin);
        TracingContext wide;
        if (!torus.intersect(r, 0.001, FLT_MAX, wide))
            continue;
        ++hitsSeen;
        for (double bound : {std::nextafter(wide.t, INFINITY), wide.t * 1.01, wide.t + 10.0}) {
            TracingContext tight;
            ASSERT_TRUE(torus.intersect(r, 0.001, bound, tight));
            EXPECT_EQ(tight.t, wide.t) << "ray " << i << ", bound " << bound;
        }
        TracingContext none;
        EXPECT_FALSE(torus.intersect(r, 0.001, wide.t, none));
    }
    EXPECT_GT(hitsSeen, 500);
}
