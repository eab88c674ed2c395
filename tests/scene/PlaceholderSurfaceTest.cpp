/*
 * Checks the torus and three superquadric surfaces for what they share: stored constructor
 * arguments, bounding boxes, and placement through the Surface interface. The superquadrics can be
 * built, moved and boxed, but no ray hits them.
 */
#include "render/PhongShader.h"
#include "scene/SuperEllipsoid.h"
#include "scene/SuperHyperboloid.h"
#include "scene/SuperToroid.h"
#include "scene/Torus.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <memory>

TEST(PlaceholderSurfaces, FieldsFollowTheConstructorArguments) {
    const Torus torus(Vec3(1, 2, 3), 0.5, 2);
    EXPECT_EQ(torus.position, Vec3(1, 2, 3));
    EXPECT_EQ(torus.c, 0.5);
    EXPECT_EQ(torus.a, 2.0);
    const SuperEllipsoid e(Vec3(1, 0, 0), 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(std::vector<double>({e.a, e.b, e.c, e.p, e.q, e.r}),
              std::vector<double>({1, 2, 3, 4, 5, 6}));
    const SuperHyperboloid h(Vec3(0, 1, 0), 6, 5, 4, 3, 2, 1);
    EXPECT_EQ(std::vector<double>({h.a, h.b, h.c, h.p, h.q, h.r}),
              std::vector<double>({6, 5, 4, 3, 2, 1}));
    // Ten distinct values make a swapped pair of arguments show up as a failure.
    const SuperToroid t(Vec3(0, 0, 1), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    EXPECT_EQ(std::vector<double>({t.a, t.b, t.c, t.p, t.q, t.r, t.m, t.n, t.d, t.e}),
              std::vector<double>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(t.getShader(), nullptr);
    EXPECT_FALSE(t.getSelected());
}

// The torus reaches 2 + 0.5 from its position in x and z but 0.5 in y, so x runs from 1 - 2.5 =
// -1.5 to 3.5. The ellipsoid's box stays one unit either way, whatever its six parameters.
TEST(PlaceholderSurfaces, Boxes) {
    const Torus torus(Vec3(1, 2, 3), 0.5, 2);
    EXPECT_EQ(torus.getAABB().min, Vec3(-1.5, 1.5, 0.5));
    EXPECT_EQ(torus.getAABB().max, Vec3(3.5, 2.5, 5.5));
    const SuperEllipsoid e(Vec3(0, 0, 0), 7, 8, 9, 0.1, 0.2, 0.3);
    EXPECT_EQ(e.getAABB().min, Vec3(-1, -1, -1));
    EXPECT_EQ(e.getAABB().max, Vec3(1, 1, 1));
}

TEST(PlaceholderSurfaces, TranslateIsAbsoluteAndRotationIsIgnored) {
    std::vector<std::unique_ptr<Surface>> all;
    all.emplace_back(new Torus(Vec3(1, 2, 3), 0.5, 2));
    all.emplace_back(new SuperEllipsoid(Vec3(1, 2, 3), 1, 1, 1, 1, 1, 1));
    all.emplace_back(new SuperHyperboloid(Vec3(1, 2, 3), 1, 1, 1, 1, 1, 1));
    all.emplace_back(new SuperToroid(Vec3(1, 2, 3), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1));
    for (auto& s : all) {
        const AABBox before = s->getAABB();
        s->translate(4, 0, 0);
        // Repeating the same call tells an absolute move from a relative one: adding 4 twice to
        // the starting x of 1 would give 9, not 4.
        s->translate(4, 0, 0);
        s->rotate(30, 40, 50);
        float x, y, z;
        s->getTranslation(&x, &y, &z);
        EXPECT_EQ(x, 4.0f);
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(z, 0.0f);
        // Starting at 1 proves that getRotation really writes the zeros.
        int rx = 1, ry = 1, rz = 1;
        s->getRotation(&rx, &ry, &rz);
        EXPECT_EQ(rx, 0);
        EXPECT_EQ(ry, 0);
        EXPECT_EQ(rz, 0);
        // The box moves by the new position minus the old: (4, 0, 0) - (1, 2, 3) = (3, -2, -3).
        EXPECT_EQ(s->getAABB().min, before.min + Vec3(3, -2, -3));
        EXPECT_EQ(s->getAABB().max, before.max + Vec3(3, -2, -3));
    }
}

TEST(PlaceholderSurfaces, SuperquadricsAreNeverHit) {
    // Declared before the surfaces, so it is destroyed after them and their shader pointers stay
    // valid.
    PhongShader m;
    std::vector<std::unique_ptr<Surface>> all;
    all.emplace_back(new SuperEllipsoid(Vec3(0, 0, 0), 1, 1, 1, 1, 1, 1));
    all.emplace_back(new SuperHyperboloid(Vec3(0, 0, 0), 1, 1, 1, 1, 1, 1));
    all.emplace_back(new SuperToroid(Vec3(0, 0, 0), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1));
    for (auto& s : all) {
        s->setShader(&m);
        TracingContext ctx;
        // A marker value: if it survives, the misses left t untouched.
        ctx.t = 42;
        EXPECT_FALSE(s->intersect(Ray(Vec3(0, 0, 5), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
        // Starting at the centre rules out a hit from inside as well.
        EXPECT_FALSE(s->intersect(Ray(Vec3(0, 0, 0), Vec3(1, 0, 0)), 0.001, FLT_MAX, ctx));
        EXPECT_EQ(ctx.t, 42);
    }
}
