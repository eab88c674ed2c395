/*
 * Checks the direction, reach and colour that shadowFeeler writes for a point on a surface, which
 * the caller passes in as the ray's origin.
 */
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"

#include <cfloat>
#include <gtest/gtest.h>

// The direction is left unnormalised so that the light sits exactly at t = 1. The colour is
// divided by the distance, not its square: 1 / 10 = 0.1, and at distance 0.5 it doubles.
TEST(PointLight, AimsAtTheLightWithLinearFalloff) {
    PointLight l(Vec3(0, 0, 10), Color3(1, 1, 1));
    Ray r(Vec3(0, 0, 0), Vec3());
    double maxT = 0;
    Color3 c;
    l.shadowFeeler(r, maxT, c);
    EXPECT_EQ(r.direction, Vec3(0, 0, 10));
    EXPECT_EQ(maxT, 1.0);
    EXPECT_EQ(c, Color3(0.1, 0.1, 0.1));
    // Closer than one unit brightens above the light's colour.
    r.origin = Vec3(0, 0, 9.5);
    l.shadowFeeler(r, maxT, c);
    EXPECT_EQ(c, Color3(2, 2, 2));
}

// Distance zero would divide by zero, so the colour comes back as it is.
TEST(PointLight, PointAtTheLightGetsTheColourUnscaled) {
    PointLight l(Vec3(1, 2, 3), Color3(0.5, 0.25, 1));
    Ray r(Vec3(1, 2, 3), Vec3());
    double maxT;
    Color3 c;
    l.shadowFeeler(r, maxT, c);
    EXPECT_EQ(c, Color3(0.5, 0.25, 1));
}

TEST(DirectionalLight, KeepsDirectionAndReachesInfinity) {
    DirectionalLight l(Vec3(0, 0, 5), Color3(0.3, 0.4, 0.5));
    Ray r(Vec3(7, 8, 9), Vec3());
    double maxT;
    Color3 c;
    l.shadowFeeler(r, maxT, c);
    EXPECT_EQ(r.direction, Vec3(0, 0, 5));
    EXPECT_EQ(maxT, double(FLT_MAX));
    EXPECT_EQ(c, Color3(0.3, 0.4, 0.5));
}
