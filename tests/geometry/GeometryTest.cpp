/*
 * Pins exact results and edge cases of the vector, colour, ray, box and angle code, with each test
 * building its own inputs and sharing only kFlt and expectNear. Exact comparison is used where the
 * arithmetic leaves no doubt about the last bit, and a tolerance where square roots or
 * trigonometry round. Several tests fix conventions rather than mathematics, such as strict
 * comparisons in the box test, the ten-digit pi and the handedness of the basis, so a change that
 * looks harmless there fails here.
 */
#include "geometry/AABBox.h"
#include "geometry/Color3T.h"
#include "geometry/GeometryUtils.h"
#include "geometry/Ray.h"
#include "geometry/VectorT.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {
// The largest finite float, held exactly in a double. An empty AABBox has this as its minimum and
// its negative as its maximum, so the box is bounded by float limits though its coordinates are
// doubles.
constexpr double kFlt = 3.4028234663852886e38;

// The tolerance is absolute and applies to each component by itself, so it suits vectors of about
// unit length.
void expectNear(const Vec3& a, const Vec3& b, double eps = 1e-12) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], eps) << "component " << i;
}
} // namespace

TEST(VectorT, ArithmeticAndProducts) {
    const Vec3 a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, Vec3(5, -3, 9));
    EXPECT_EQ(a - b, Vec3(-3, 7, -3));
    EXPECT_EQ(-a, Vec3(-1, -2, -3));
    EXPECT_EQ(2.0 * a, a * 2.0);
    EXPECT_EQ(dot(a, b), 4.0 - 10.0 + 18.0);
    // Works out to (27, 6, -13); swapping the operands would flip every sign.
    EXPECT_EQ(cross(a, b), Vec3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
    EXPECT_EQ(length(Vec3(3, 4, 0)), 5.0);
    EXPECT_EQ(Vec2(1, 2)[1], 2.0);
    EXPECT_EQ(Vec3()[0u], 0.0);
}

TEST(VectorT, NormalizeMultipliesByReciprocalAndKeepsZero) {
    EXPECT_EQ(normalize(Vec3(0, 0, 0)), Vec3(0, 0, 0));
    // The length is sqrt(1 + 4 + 4) = 3.
    const Vec3 v(1, 2, 2);
    const double inv = 1.0 / 3.0;
    EXPECT_EQ(normalize(v), Vec3(1 * inv, 2 * inv, 2 * inv));
}

TEST(VectorTDeathTest, OutOfRangeIndexAssertsWithTheDocumentedConditions) {
    // Runs each death statement in a freshly started process instead of a bare fork, which stays
    // reliable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Vec3 v;
    EXPECT_DEATH((void)v[3], "uiIndex >= 0 && uiIndex < DIM");
    EXPECT_DEATH((void)v[-1], "uiIndex >= 0 && uiIndex < DIM");
    // An unsigned index cannot be negative, so its assertion has no lower bound.
    EXPECT_DEATH((void)v[3u], "uiIndex < DIM");
}

TEST(Color3T, ComponentwiseOperationsAreNotClamped) {
    // Components below 0 and above 1 make clamping visible: -1 * 3 has to stay -3.
    const Color3 a(0.5, 2.0, -1.0), b(2.0, 0.25, 3.0);
    EXPECT_EQ(a + b, Color3(2.5, 2.25, 2.0));
    EXPECT_EQ(a * b, Color3(1.0, 0.5, -3.0));
    EXPECT_EQ(2.0 * a, Color3(1.0, 4.0, -2.0));
}

TEST(Ray, ReflectionMirrorsAboutTheNormal) {
    const Ray r(Vec3(0, 0, 0), Vec3(1, -1, 0));
    const Ray m = r.reflectedRay(Vec3(1, 2, 3), Vec3(0, 1, 0));
    EXPECT_EQ(m.origin, Vec3(1, 2, 3));
    // d - 2(d.n)n turns (1, -1, 0) into (1, 1, 0), which comes back at unit length although the
    // incoming direction was not normalized.
    expectNear(m.direction, Vec3(1, 1, 0) * (1 / std::sqrt(2.0)));
    // A zero direction reflects into a zero direction.
    EXPECT_EQ(Ray(Vec3(), Vec3()).reflectedRay(Vec3(), Vec3(0, 1, 0)).direction, Vec3());
}

TEST(Ray, RefractionPassesStraightThroughForUnitIndexAndHeadOn) {
    Ray out;
    const Ray slanted(Vec3(), Vec3(1, -2, 0));
    ASSERT_TRUE(slanted.refractedRay(Vec3(5, 0, 0), Vec3(0, 1, 0), 1.0, out));
    EXPECT_EQ(out.origin, Vec3(5, 0, 0));
    expectNear(out.direction, normalize(slanted.direction));
    // Along the normal the sine is 0 at any index, so only the length changes, from 3 to 1.
    const Ray headOn(Vec3(), Vec3(0, -3, 0));
    ASSERT_TRUE(headOn.refractedRay(Vec3(), Vec3(0, 1, 0), 1.5, out));
    expectNear(out.direction, Vec3(0, -1, 0));
}

TEST(Ray, RefractionBendsBySnellsLaw) {
    Ray out;
    // The ray meets the surface 0.5 radians from the normal: 0.4794 / 1.5 gives a refracted sine
    // of about 0.3196.
    const double s = std::sin(0.5);
    const Ray r(Vec3(), Vec3(s, -std::cos(0.5), 0));
    ASSERT_TRUE(r.refractedRay(Vec3(), Vec3(0, 1, 0), 1.5, out));
    // sin(theta_t) = sin(theta_i) / 1.5
    EXPECT_NEAR(out.direction[0] / length(out.direction), s / 1.5, 1e-12);
    EXPECT_NEAR(length(out.direction), 1.0, 1e-12);
}

TEST(Ray, TotalInternalReflectionLeavesOutUntouched) {
    // From glass to air at 60 degrees: sin 60 > 1/1.5.
    const Ray r(Vec3(), Vec3(std::sin(1.0472), -std::cos(1.0472), 0));
    // Recognizable values, so that even a partial write to the output shows.
    Ray out(Vec3(7, 7, 7), Vec3(8, 8, 8));
    EXPECT_FALSE(r.refractedRay(Vec3(), Vec3(0, 1, 0), 1 / 1.5, out));
    EXPECT_EQ(out.origin, Vec3(7, 7, 7));
    EXPECT_EQ(out.direction, Vec3(8, 8, 8));
}

TEST(AABBox, EmptyBoxAndGrowth) {
    AABBox box;
    // The limits are inverted so that the first point added becomes both corners.
    EXPECT_EQ(box.min, Vec3(kFlt, kFlt, kFlt));
    EXPECT_EQ(box.max, Vec3(-kFlt, -kFlt, -kFlt));
    box.extendBy(Vec3(1, -2, 3));
    EXPECT_EQ(box.min, Vec3(1, -2, 3));
    EXPECT_EQ(box.max, Vec3(1, -2, 3));
    box.extendBy(AABBox(Vec3(0, 0, 0), Vec3(2, -3, 4)));
    // Corners are taken as points, so the inverted y span just grows the box.
    EXPECT_EQ(box.min, Vec3(0, -3, 0));
    EXPECT_EQ(box.max, Vec3(2, 0, 4));
}

TEST(AABBox, GrowingByTheEmptyBoxCoversAllSpace) {
    for (AABBox box : {AABBox(), AABBox(Vec3(-1, -1, -1), Vec3(1, 1, 1))}) {
        // The empty box is no neutral element: its two inverted corners are added as points, which
        // stretches any box to the full float range.
        box.extendBy(AABBox());
        EXPECT_EQ(box.min, Vec3(-kFlt, -kFlt, -kFlt));
        EXPECT_EQ(box.max, Vec3(kFlt, kFlt, kFlt));
        EXPECT_TRUE(box.intersect(Ray(Vec3(1e30, 5, 5), Vec3(0.3, -0.2, 0.1))));
    }
}

// The test is on the whole line, not on the part ahead of the origin: from x = 3 along +x the slab
// distances are -3 and -2, and that is still a hit.
TEST(AABBox, SlabTestCases) {
    const AABBox unit(Vec3(0, 0, 0), Vec3(1, 1, 1));
    // Both y faces are met at the same distance. From y = 1 with a y direction of -1 that is t = 1
    // for each, so the strict comparison finds no interval; with a y direction of 0 the axis sets
    // no limit.
    const AABBox flat(Vec3(0, 0, 0), Vec3(1, 0, 1)); // zero extent along y
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        AABBox box;
        Ray ray;
        bool hit;
    } cases[] = {
        {"straight through", unit, Ray(Vec3(-1, 0.5, 0.5), Vec3(1, 0, 0)), true},
        {"box behind the origin counts", unit, Ray(Vec3(3, 0.5, 0.5), Vec3(1, 0, 0)), true},
        {"clear miss", unit, Ray(Vec3(-1, 2, 0.5), Vec3(1, 0.1, 0)), false},
        {"parallel axis outside its slab is not excluded", unit,
         Ray(Vec3(-1, 5, 0.5), Vec3(1, 0, 0)), true},
        {"NaN component is treated like zero", unit, Ray(Vec3(-1, 5, 0.5), Vec3(1, nan, 0)), true},
        {"empty box, all components non-zero", AABBox(), Ray(Vec3(0, 0, 0), Vec3(1, 2, 3)), false},
        {"zero extent crossed obliquely", flat, Ray(Vec3(0.5, 1, 0.5), Vec3(0, -1, 0.1)), false},
        {"zero extent along its plane", flat, Ray(Vec3(-1, 0, 0.5), Vec3(1, 0, 0)), true},
        {"touching an edge is not a hit (strict)", unit, Ray(Vec3(-1, 1, 0.5), Vec3(1, 1, 0)),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.box.intersect(c.ray), c.hit) << c.what;
}

// The short pi is about 4.1e-10 above the double nearest to pi, so swapping in a library constant
// breaks these exact comparisons.
TEST(GeometryUtils, Deg2RadUsesTenDigitPi) {
    EXPECT_EQ(deg2rad(180.0), 3.141592654);
    EXPECT_NE(deg2rad(180.0), 3.141592653589793);
    EXPECT_EQ(deg2rad(90.0), 90.0 / 180.0 * 3.141592654);
}

TEST(GeometryUtils, Polar2CartesianMeasuresThetaFromZ) {
    double out[3];
    polar2Cartesian(0.0, 1.0, out);
    EXPECT_EQ(out[2], 1.0);
    // Theta and phi are both a quarter turn, which points along +y. The cosine of the rounded
    // angle is not quite 0, hence the tolerance.
    polar2Cartesian(std::acos(-1.0) / 2, std::acos(-1.0) / 2, out);
    EXPECT_NEAR(out[0], 0.0, 1e-15);
    EXPECT_NEAR(out[1], 1.0, 1e-15);
    EXPECT_NEAR(out[2], 0.0, 1e-15);
}

// For n = (x, y, z) the rules give u along (0, z, -y), (z, 0, -x) or (y, -x, 0), each
// perpendicular to n. Ties decide which one applies.
TEST(GeometryUtils, ConstructOnbTieRules) {
    struct Case {
        Vec3 n, u;
    } cases[] = {
        // |z| > |y| picks the second rule.
        {Vec3(0, 0, 5), Vec3(1, 0, 0)},
        // x strictly smallest picks the first rule.
        {Vec3(0, 1, 2), normalize(Vec3(0, 2, -1))},
        // All equal: no strict inequality holds, the third rule wins.
        {Vec3(1, 1, 1), normalize(Vec3(1, -1, 0))},
        // |x| = |y| < |z|: not strictly smaller, |z| > |y| gives the second rule.
        {Vec3(1, 1, 2), normalize(Vec3(2, 0, -1))},
    };
    for (const Case& c : cases) {
        Vec3 u, v, w;
        constructONB(c.n, u, v, w);
        expectNear(w, normalize(c.n));
        expectNear(u, c.u);
        // The order of the operands matters: v is u x w, so u, v, w in this order form a
        // left-handed basis.
        expectNear(v, cross(u, w));
        EXPECT_NEAR(dot(u, w), 0.0, 1e-15);
    }
    Vec3 u, v, w;
    constructONB(Vec3(0, 0, 5), u, v, w);
    // (1, 0, 0) x (0, 0, 1) is (0, -1, 0), so v points down the y axis.
    EXPECT_EQ(v, Vec3(0, -1, 0));
}
