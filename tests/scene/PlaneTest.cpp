/*
 * Checks the infinite plane: its hits and misses, the rotation it derives from its normal, its
 * special bounding box and its own basis construction. The constructor normalises the normal, and
 * the plane keeps no angles, so getRotation has to work them out from where the normal points.
 */
#include "scene/Plane.h"

#include <cfloat>
#include <gtest/gtest.h>

// The stored normal is reported from either side and is not turned toward the ray. Direction
// length scales t: one unit down with a direction of length 2 gives 0.5.
TEST(Plane, HitsFromBothSidesWithTheStoredNormal) {
    Plane p(Vec3(0, -1, 0), Vec3(0, 3, 0));
    EXPECT_EQ(p.normal, Vec3(0, 1, 0));
    struct Case {
        Vec3 o, d;
        double t;
    } cases[] = {{Vec3(0, 0, 0), Vec3(0, -1, 0), 1},
                 {Vec3(0, -2, 0), Vec3(0, 1, 0), 1},
                 {Vec3(0, 0, 0), Vec3(0, -2, 0), 0.5}};
    for (const Case& c : cases) {
        TracingContext ctx;
        ASSERT_TRUE(p.intersect(Ray(c.o, c.d), 0.001, FLT_MAX, ctx));
        EXPECT_EQ(ctx.t, c.t);
        EXPECT_EQ(ctx.hitPoint, Vec3(0, -1, 0));
        EXPECT_EQ(ctx.normal, Vec3(0, 1, 0));
    }
}

TEST(Plane, Misses) {
    Plane p(Vec3(0, -1, 0), Vec3(0, 1, 0));
    TracingContext ctx;
    EXPECT_FALSE(p.intersect(Ray(Vec3(0, 0, 0), Vec3(1, 0, 0)), 0.001, FLT_MAX, ctx));
    EXPECT_FALSE(p.intersect(Ray(Vec3(0, -1, 0), Vec3(1, 0, 0)), 0.001, FLT_MAX, ctx))
        << "in the plane";
    EXPECT_FALSE(p.intersect(Ray(Vec3(0, 0, 0), Vec3(1, -1e-7, 0)), 0.001, FLT_MAX, ctx))
        << "below 2^-23 along the normal";
    EXPECT_FALSE(p.intersect(Ray(Vec3(0, 0, 0), Vec3(0, 1, 0)), 0.001, FLT_MAX, ctx)) << "behind";
    EXPECT_FALSE(p.intersect(Ray(Vec3(0, 0, 0), Vec3(0, -1, 0)), 0.001, 1, ctx)) << "t == tmax";
    EXPECT_FALSE(p.intersect(Ray(Vec3(0, 0, 0), Vec3(0, -1, 0)), 1, 5, ctx)) << "t == tmin";
    // A zero normal makes the dot product with any direction zero, so the ray counts as parallel.
    Plane zero(Vec3(0, 0, 0), Vec3(0, 0, 0));
    EXPECT_FALSE(zero.intersect(Ray(Vec3(0, 1, 0), Vec3(0, -1, 0)), 0.001, FLT_MAX, ctx));
}

// Rotation starts from (0, 1, 0) and discards the normal given before. Recovered angles can land
// just under the true one, and the cut to int turns 10 into 9. A turn about y leaves (0, 1, 0) in
// place, so ry reads 0, and rz comes back with its sign reversed.
TEST(Plane, RotationIsAbsoluteAndGetRotationTruncates) {
    struct Case {
        float x, y, z;
        int rx, rz;
    } cases[] = {
        {30, 0, 0, 30, 0}, {0, 0, 30, 0, -30}, {10, 0, 0, 9, 0},
        {90, 0, 0, 89, 0}, {0, 45, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Plane p(Vec3(), Vec3(1, 2, 3));
        p.rotate(c.x, c.y, c.z);
        int rx, ry, rz;
        p.getRotation(&rx, &ry, &rz);
        EXPECT_EQ(rx, c.rx) << c.x << " " << c.z;
        EXPECT_EQ(ry, 0);
        EXPECT_EQ(rz, c.rz) << c.x << " " << c.z;
    }
    Plane p(Vec3(), Vec3(0, 1, 0));
    p.rotate(30, 0, 0);
    EXPECT_NEAR(p.normal[1], 0.8660254, 1e-7);
    EXPECT_NEAR(p.normal[2], 0.5, 1e-7);
    p.rotate(0, 45, 0);
    EXPECT_EQ(p.normal, Vec3(0, 1, 0));
}

TEST(Plane, NormalAlongXReportsNinetyAndTurnsBack) {
    Plane p(Vec3(), Vec3(1, 0, 0));
    int rx, ry, rz;
    p.getRotation(&rx, &ry, &rz);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(rz, 90);
    // Turning the old normal (1, 0, 0) by 90 degrees about z would give (0, 1, 0); the result (-1,
    // 0, 0) shows the turn began at (0, 1, 0).
    p.rotate(0, 0, 90);
    EXPECT_NEAR(p.normal[0], -1, 1e-7);
    EXPECT_NEAR(p.normal[1], 0, 1e-7);
}

// The minimum exceeds the maximum on each axis, so code that reads a plane's box must not take it
// for an ordinary range.
TEST(Plane, BoxIsTheInvertedAllSpaceBox) {
    Plane p(Vec3(), Vec3(0, 1, 0));
    const double f = 3.4028234663852886e38;
    EXPECT_EQ(p.getAABB().min, Vec3(f, f, f));
    EXPECT_EQ(p.getAABB().max, Vec3(-f, -f, -f));
    p.translate(1, 2, 3);
    float x, y, z;
    p.getTranslation(&x, &y, &z);
    EXPECT_EQ(Vec3(x, y, z), Vec3(1, 2, 3));
}

// Here w is the given vector normalised, u is normal x w, and v is u x w. That makes u x v equal
// -w, so the basis is left-handed.
TEST(Plane, OwnOrthonormalBasis) {
    Plane p(Vec3(), Vec3(0, 1, 0));
    Vec3 u, v, w;
    p.constructONB(Vec3(0, 0, 5), u, v, w);
    EXPECT_EQ(w, Vec3(0, 0, 1));
    EXPECT_EQ(u, Vec3(1, 0, 0));
    EXPECT_EQ(v, Vec3(0, -1, 0));
}
