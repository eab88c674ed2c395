/*
 * Checks the sphere's ray intersection through a table of cases, then its numeric cut-off,
 * negative radius, placement and polar coordinates. The table fixes the order of choice: the near
 * root if it lies inside the open interval, otherwise the far one.
 */
#include "scene/Sphere.h"

#include "support/TestShaders.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// One row of the table. On an expected miss, t and normal are placeholders that the loop does not
// compare.
struct HitCase {
    const char* what;
    Vec3 origin, direction;
    double tmin, tmax;
    bool hit;
    double t;
    Vec3 normal;
};
} // namespace

TEST(Sphere, IntersectionCases) {
    const PhongShader m = flatShader(1, 0, 0);
    // Along the z axis this sphere is crossed at z = -3 and z = -7, so a unit ray from the origin
    // has roots 3 and 7.
    Sphere s(Vec3(0, 0, -5), 2);
    s.setShader(&m);
    const HitCase cases[] = {
        {"from outside: near root, normal back to the ray", Vec3(0, 0, 0), Vec3(0, 0, -1), 0.001,
         FLT_MAX, true, 3, Vec3(0, 0, 1)},
        {"non-unit direction counts in its lengths", Vec3(0, 0, 0), Vec3(0, 0, -2), 0.001, FLT_MAX,
         true, 1.5, Vec3(0, 0, 1)},
        {"from inside: far root, normal still outward", Vec3(0, 0, -5), Vec3(0, 0, -1), 0.001,
         FLT_MAX, true, 2, Vec3(0, 0, -1)},
        {"wholly behind the origin", Vec3(0, 0, -10), Vec3(0, 0, -1), 0.001, FLT_MAX, false, 0,
         Vec3()},
        {"tangent ray misses", Vec3(2, 0, 0), Vec3(0, 0, -1), 0.001, FLT_MAX, false, 0, Vec3()},
        {"near root at or beyond tmax", Vec3(0, 0, 0), Vec3(0, 0, -1), 0.001, 3, false, 0, Vec3()},
        {"near root at tmin falls to the far root", Vec3(0, 0, 0), Vec3(0, 0, -1), 3, FLT_MAX, true,
         7, Vec3(0, 0, -1)},
    };
    for (const HitCase& c : cases) {
        TracingContext ctx;
        // A value no hit could produce with these intervals, so any write during a miss is
        // noticed.
        ctx.t = -42;
        const bool hit = s.intersect(Ray(c.origin, c.direction), c.tmin, c.tmax, ctx);
        EXPECT_EQ(hit, c.hit) << c.what;
        if (!hit) {
            // The list's nearest-hit search passes one context from surface to surface, so a miss
            // must not spoil an earlier hit.
            EXPECT_EQ(ctx.t, -42) << c.what << ": a miss writes nothing";
            continue;
        }
        EXPECT_DOUBLE_EQ(ctx.t, c.t) << c.what;
        EXPECT_EQ(ctx.shader, &m);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ctx.normal[i], c.normal[i], 1e-12) << c.what;
    }
}

// The discriminant has to exceed about 1.19e-7, not just zero. With y * y = 1 - 1e-8 it is 4e-8
// and the ray misses; with y = 0.999 it is about 0.008 and the ray hits. A zero radius gives
// exactly 0.
TEST(Sphere, GrazingBelowSinglePrecisionEpsilonMisses) {
    Sphere s(Vec3(0, 0, 0), 1);
    TracingContext ctx;
    // Offset so the discriminant 4(1 - y^2) is positive yet below 2^-23.
    const double y = std::sqrt(1.0 - 1e-8);
    EXPECT_FALSE(s.intersect(Ray(Vec3(-5, y, 0), Vec3(1, 0, 0)), 0.001, FLT_MAX, ctx));
    EXPECT_TRUE(s.intersect(Ray(Vec3(-5, 0.999, 0), Vec3(1, 0, 0)), 0.001, FLT_MAX, ctx));
    Sphere zero(Vec3(0, 0, 0), 0);
    EXPECT_FALSE(zero.intersect(Ray(Vec3(-5, 0, 0), Vec3(1, 0, 0)), 0.001, FLT_MAX, ctx));
}

// The roots depend on the squared radius, so the hit stays at t = 4. The normal is the offset from
// the centre divided by the radius: (0, 0, 1) / -1 = (0, 0, -1). The box corners, centre minus and
// plus radius, swap for the same reason.
TEST(Sphere, NegativeRadiusFlipsTheNormalAndInvertsTheBox) {
    Sphere s(Vec3(0, 0, -5), -1);
    TracingContext ctx;
    ASSERT_TRUE(s.intersect(Ray(Vec3(0, 0, 0), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
    EXPECT_EQ(ctx.t, 4.0);
    EXPECT_EQ(ctx.normal, Vec3(0, 0, -1));
    const AABBox box = s.getAABB();
    EXPECT_GT(box.min[0], box.max[0]);
}

TEST(Sphere, TranslationIsAbsoluteAndRotationIsIgnored) {
    Sphere s(Vec3(0, 0, 0), 1);
    s.translate(1, 2, 3);
    s.rotate(10, 20, 30);
    float x, y, z;
    int rx = 1, ry = 1, rz = 1;
    s.getTranslation(&x, &y, &z);
    s.getRotation(&rx, &ry, &rz);
    EXPECT_EQ(Vec3(x, y, z), Vec3(1, 2, 3));
    EXPECT_EQ(rx + ry + rz, 0);
    // The box is worked out from the moved centre: (1, 2, 3) less 1 on each axis.
    EXPECT_EQ(s.getAABB().min, Vec3(0, 1, 2));
    EXPECT_EQ(s.getAABB().max, Vec3(2, 3, 4));
}

TEST(Sphere, Cartesian2Polar) {
    Sphere s(Vec3(), 1);
    const double pi = 3.141592653589793;
    // Theta is measured from +z. At the pole phi has no meaning, so its value is not checked.
    auto [theta0, phi0] = s.cartesian2Polar(Vec3(0, 0, 1));
    EXPECT_EQ(theta0, 0.0);
    (void)phi0;
    auto [theta1, phi1] = s.cartesian2Polar(Vec3(0, -1, 0));
    EXPECT_DOUBLE_EQ(theta1, pi / 2);
    // Phi is reported in positive terms: -y is 3 * pi / 2 rather than -pi / 2.
    EXPECT_DOUBLE_EQ(phi1, 3 * pi / 2);
    // The next double above 1, as normalising a vector can produce; acos of it would be NaN.
    auto [theta2, phi2] = s.cartesian2Polar(Vec3(0, 0, 1.0000000000000002));
    EXPECT_EQ(theta2, 0.0) << "rounding above 1 is clamped, not NaN";
    (void)phi2;
}
