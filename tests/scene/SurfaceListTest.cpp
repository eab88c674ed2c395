#include "scene/SurfaceList.h"

#include "accel/Accelerator.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"
#include "support/TestShaders.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {
// The largest float held as a double. The empty box has this as its minimum and its negative as
// its maximum, so the first surface added replaces both.
constexpr double kFlt = 3.4028234663852886e38;
}

TEST(SurfaceList, EmptySceneNeverHits) {
    SurfaceList list;
    TracingContext ctx;
    const Ray r(Vec3(0, 0, 0), Vec3(0, 0, -1));
    EXPECT_FALSE(list.intersect(r, 0.001, FLT_MAX, ctx));
    EXPECT_FALSE(list.intersectShadow(r, 0.001, FLT_MAX, ctx));
    EXPECT_EQ(list.selectNext(), nullptr);
    EXPECT_EQ(list.getAABB().min, Vec3(kFlt, kFlt, kFlt));
}

// The spheres are met at t = 9, 4 and 4. The farther one goes in first, so a later hit has to
// replace it. Each surface is asked with the best t so far as an exclusive upper bound, so the
// second sphere at 4 cannot displace the first.
TEST(SurfaceList, NearestHitWinsAndTheEarlierSurfaceWinsATie) {
    const PhongShader a = flatShader(1, 0, 0), b = flatShader(0, 1, 0), c = flatShader(0, 0, 1);
    SurfaceList list;
    auto* far = new Sphere(Vec3(0, 0, -10), 1);
    auto* tieFirst = new Sphere(Vec3(0, 0, -5), 1);
    auto* tieSecond = new Sphere(Vec3(0, 0, -5), 1);
    far->setShader(&a);
    tieFirst->setShader(&b);
    tieSecond->setShader(&c);
    list.addSurface(far);
    list.addSurface(tieFirst);
    list.addSurface(tieSecond);
    TracingContext ctx;
    ASSERT_TRUE(list.intersect(Ray(Vec3(0, 0, 0), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
    EXPECT_EQ(ctx.t, 4.0);
    EXPECT_EQ(ctx.shader, &b);
}

TEST(SurfaceList, BoxPreTestCullsMissesAndAPlaneMakesItAllSpace) {
    SurfaceList list;
    list.addSurface(new Sphere(Vec3(0, 0, -5), 1));
    TracingContext ctx;
    ctx.t = 123.0;
    // The ray starts at y = 10 and climbs, while the box ends at y = 1, so it cannot enter.
    EXPECT_FALSE(list.intersect(Ray(Vec3(0, 10, 0), Vec3(0.1, 0.1, -1)), 0.001, 50, ctx));
    EXPECT_EQ(ctx.t, 123.0) << "a culled ray leaves the context alone";
    // A plane has no finite extent, so its inverted box must widen the scene box to all space.
    // Otherwise the downward ray below, which passes beside the sphere, would be culled before
    // reaching the plane.
    list.addSurface(new Plane(Vec3(0, -1, 0), Vec3(0, 2, 0)));
    EXPECT_EQ(list.getAABB().min, Vec3(-kFlt, -kFlt, -kFlt));
    EXPECT_EQ(list.getAABB().max, Vec3(kFlt, kFlt, kFlt));
    ASSERT_TRUE(list.intersect(Ray(Vec3(0, 10, 0), Vec3(0, -1, 0)), 0.001, FLT_MAX, ctx));
    EXPECT_EQ(ctx.t, 11.0);
}

/// With a plane the box is all space, and the pre-test skips its slab
/// arithmetic for the rays that arithmetic surely admits: its answer must be
/// the slab test's for every ray, the ones at the edges of that shortcut
/// (origins about FLT_MAX / 2 and beyond, infinite, NaN; directions zero of
/// either sign, subnormal, huge, infinite, NaN) above all.
TEST(SurfaceList, TheAllSpaceBoxAdmitsWhatItsSlabTestAdmits) {
    SurfaceList list;
    list.addSurface(new Plane(Vec3(0, 0, 0), Vec3(0, 1, 0)));
    list.addSurface(new Sphere(Vec3(1, 2, 3), 1));
    const AABBox& box = list.boundingBox;
    ASSERT_EQ(box.min, Vec3(-kFlt, -kFlt, -kFlt));
    ASSERT_EQ(box.max, Vec3(kFlt, kFlt, kFlt));
    const double inf = INFINITY, nan = NAN, half = 0.5 * kFlt;
    const double coordinates[] = {0.0,
                                  -0.0,
                                  1.5,
                                  -7e3,
                                  half,
                                  -half,
                                  std::nextafter(half, 0.0),
                                  std::nextafter(half, inf),
                                  kFlt,
                                  -kFlt,
                                  1e300,
                                  -1e300,
                                  inf,
                                  -inf,
                                  nan};
    const double directions[] = {0.0,   -0.0,   1.0, -0.25, 4.9e-324, -1e-310,
                                 1e300, -1e308, inf, -inf,  nan};
    int checked = 0;
    for (double o : coordinates)
        for (double d : directions)
            for (int axis = 0; axis < 3; ++axis) {
                Vec3 origin(0.5, -2, 3), direction(0.3, -0.2, 1);
                origin[axis] = o;
                direction[axis] = d;
                for (const Ray& ray : {Ray(origin, direction), Ray(origin, Vec3(d, d, d)),
                                       Ray(Vec3(o, o, o), direction)}) {
                    EXPECT_EQ(list.boxAdmits(ray), box.intersect(ray))
                        << "origin " << ray.origin[0] << " " << ray.origin[1] << " "
                        << ray.origin[2] << ", direction " << ray.direction[0] << " "
                        << ray.direction[1] << " " << ray.direction[2];
                    ++checked;
                }
            }
    EXPECT_EQ(checked, 15 * 11 * 3 * 3);
}

TEST(SurfaceList, AFlatSceneIsSeenThroughTheBoxPreTest) {
    // One quad at y = 0: the scene box has no height, which the strict slab
    // test alone would reject for every ray.
    const PhongShader s = flatShader(1, 1, 1);
    SurfaceList list;
    auto* mesh = new TriangleSoup();
    mesh->vertices = {Vec3(-1, 0, -1), Vec3(1, 0, -1), Vec3(-1, 0, 1), Vec3(1, 0, 1)};
    // Two triangles sharing the diagonal from vertex 0 to vertex 3 make up the quad.
    const int first[3] = {0, 1, 3}, second[3] = {0, 3, 2}, none[3] = {-1, -1, -1};
    mesh->addTriangle(first, none);
    mesh->addTriangle(second, none);
    mesh->defaultShader = const_cast<PhongShader*>(&s);
    list.addSurface(mesh);
    ASSERT_EQ(list.getAABB().min[1], list.getAABB().max[1]);
    // Falling from y = 3 at one unit per t, the ray lands at t = 3 on (0.55, 0, 0.5), inside the
    // quad.
    const Ray down(Vec3(0.25, 3, 0.5), Vec3(0.1, -1, 0));
    TracingContext ctx;
    ASSERT_TRUE(list.intersect(down, 0.001, FLT_MAX, ctx));
    EXPECT_EQ(ctx.t, 3.0);
    // Shadow rays go through the same box test, so they need the same allowance for a flat box.
    TracingContext shadow;
    EXPECT_TRUE(list.intersectShadow(down, 0.001, 10.0, shadow));
    EXPECT_FALSE(list.intersect(Ray(Vec3(5, 3, 0), Vec3(0, -1, 0)), 0.001, FLT_MAX, ctx))
        << "beside the quad";
}

TEST(SurfaceList, ShadowRaysRespectTheirInterval) {
    SurfaceList list;
    // The three intervals below contain the first crossing, end before it, and start after the
    // second.
    list.addSurface(new Sphere(Vec3(0, 0, -5), 1)); // surface at t = 4 and 6
    TracingContext ctx;
    const Ray r(Vec3(0, 0, 0), Vec3(0, 0, -1));
    EXPECT_TRUE(list.intersectShadow(r, 0.001, 5, ctx));
    EXPECT_FALSE(list.intersectShadow(r, 0.001, 3.5, ctx)) << "blocker beyond tmax";
    EXPECT_FALSE(list.intersectShadow(r, 6.5, 100, ctx)) << "blocker before tmin";
}

// Whichever structure is chosen, the answers must match the plain loop. The spheres stand at x =
// 0, 3, 6, 9 and 12, and the ray at x = 6 meets the third at t = 4. The plane is there because an
// unbounded surface cannot be filed by its extent like the spheres; it runs parallel to these
// rays, so it must not add a hit.
TEST(SurfaceList, ChoosingAStructureStillAnswersLikeThePlainLoop) {
    const PhongShader s = flatShader(1, 1, 1);
    for (AcceleratorType type : {AABB_TREE, KD_TREE, UNIFORM_GRID, LIGHT_BUFFER}) {
        SurfaceList list;
        for (int i = 0; i < 5; ++i) {
            auto* sphere = new Sphere(Vec3(i * 3.0, 0, -5), 1);
            sphere->setShader(&s);
            list.addSurface(sphere);
        }
        list.addSurface(new Plane(Vec3(0, -1, 0), Vec3(0, 1, 0)));
        list.initAccelerator(type);
        TracingContext ctx;
        ASSERT_TRUE(list.intersect(Ray(Vec3(6, 0, 0), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
        EXPECT_EQ(ctx.t, 4.0);
        EXPECT_TRUE(list.intersectShadow(Ray(Vec3(6, 0, 0), Vec3(0, 0, -1)), 0.001, 10, ctx));
        // The opposite direction leaves the scene, so a structure that reports blockers behind the
        // origin fails here.
        EXPECT_FALSE(list.intersectShadow(Ray(Vec3(6, 0, 0), Vec3(0, 0, 1)), 0.001, 10, ctx));
        // Clearing drops the structure but leaves the recorded type.
        list.clearAccelerator();
        EXPECT_EQ(list.accelerator, nullptr);
        EXPECT_EQ(list.acceleratorType, type) << "the type of the last render stays";
    }
}

TEST(SurfaceList, MovedSurfacesAreNotLostToTheBoxPreTest) {
    SurfaceList list;
    auto* sphere = new Sphere(Vec3(0, 0, -5), 1);
    list.addSurface(sphere);
    // Moving a surface directly does not tell the list, whose box still covers x from -1 to 1 and
    // would cull a ray at x = 20.
    sphere->translate(20, 0, -5);
    // Even with no structure chosen, this call brings the box up to date, so it has to come after
    // any move and before the first ray.
    list.initAccelerator(NO_ACCELERATION);
    TracingContext ctx;
    EXPECT_TRUE(list.intersect(Ray(Vec3(20, 0, 0), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
    list.clearAccelerator();
}

// The first call picks the first surface, and the call after the last one wraps round. Choosing
// one clears the flag on the one before it.
TEST(SurfaceList, SelectNextCyclesWithExactlyOneSelected) {
    SurfaceList list;
    Surface* s[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = new Sphere(Vec3(i, 0, 0), 1);
        list.addSurface(s[i]);
    }
    const int expected[] = {0, 1, 2, 0, 1};
    for (int k : expected) {
        EXPECT_EQ(list.selectNext(), s[k]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s[i]->getSelected(), i == k);
    }
}

// Moves are passed to the members, which treat them as absolute positions and angles, so
// differently placed surfaces would end up at the same spot. The list keeps no transform of its
// own and reports zeros; the variables start at 9 to prove they are written.
TEST(SurfaceList, ForwardsMovesAndReportsZeros) {
    SurfaceList list;
    auto* a = new Sphere(Vec3(0, 0, 0), 1);
    auto* b = new Plane(Vec3(0, 0, 0), Vec3(0, 1, 0));
    list.addSurface(a);
    list.addSurface(b);
    list.translate(1, 2, 3);
    list.rotate(30, 0, 0);
    EXPECT_EQ(a->center, Vec3(1, 2, 3));
    EXPECT_EQ(b->pos, Vec3(1, 2, 3));
    EXPECT_NEAR(b->normal[2], 0.5, 1e-7);
    float x = 9, y = 9, z = 9;
    int rx = 9, ry = 9, rz = 9;
    list.getTranslation(&x, &y, &z);
    list.getRotation(&rx, &ry, &rz);
    EXPECT_EQ(x + y + z, 0.0f);
    EXPECT_EQ(rx + ry + rz, 0);
    list.removeAllSurfaces();
    EXPECT_TRUE(list.surfaces.empty());
    // Removing the surfaces also resets the box to the empty one, so nothing of the old extent
    // lingers.
    EXPECT_EQ(list.getAABB().min, Vec3(kFlt, kFlt, kFlt));
}

// The box is brought up to date on the build threads, chunk by chunk: it must
// be the one pass's box to the bit, signs of zero included (the first surface
// in the list with an extreme coordinate gives it), and an empty list's box is
// the empty box whatever the threads.
TEST(SurfaceList, UpdatedBoxIsTheSameOnAnyNumberOfThreads) {
    // Bytes are compared because == treats +0 and -0 as equal, which would hide a result that
    // depends on the order of merging.
    auto sameBits = [](const Vec3& a, const Vec3& b) {
        return std::memcmp(&a[0], &b[0], sizeof(double)) == 0 &&
               std::memcmp(&a[1], &b[1], sizeof(double)) == 0 &&
               std::memcmp(&a[2], &b[2], sizeof(double)) == 0;
    };
    for (unsigned threads : {1u, 3u, 8u}) {
        SurfaceList empty;
        empty.buildThreads = threads;
        empty.updateBoundingBox();
        EXPECT_EQ(empty.boundingBox.min, Vec3(kFlt, kFlt, kFlt)) << threads;
        EXPECT_EQ(empty.boundingBox.max, Vec3(-kFlt, -kFlt, -kFlt)) << threads;
    }
    SurfaceList list;
    // A point sphere at +0 early in the list, one at -0 in a later chunk: the
    // +0 gives the box's lower corner. A sphere of negative radius too.
    list.addSurface(new Sphere(Vec3(0.0, 0.0, 0.0), 0.0));
    // The lower corners of these spheres start at (0.5, 1.5, 2.5), so they fill the space between
    // the two zero spheres without taking the minimum from them.
    for (int i = 0; i < 40000; ++i)
        list.addSurface(new Sphere(Vec3(1 + i % 17, 2 + i % 5, 3 + i % 11), 0.5));
    list.addSurface(new Sphere(Vec3(-0.0, -0.0, -0.0), 0.0));
    // Its box is inverted, with minimum (32, 11, 22) and maximum (28, 7, 18), so the chunks must
    // merge such a box just as the single pass does.
    list.addSurface(new Sphere(Vec3(30, 9, 20), -2.0));
    for (int i = 0; i < 20000; ++i)
        list.addSurface(new Sphere(Vec3(2 + i % 13, 1 + i % 3, 4 + i % 7), 0.25));
    list.buildThreads = 1;
    list.updateBoundingBox();
    // The single-threaded box is the reference for the larger thread counts.
    const AABBox one = list.boundingBox;
    EXPECT_FALSE(std::signbit(one.min[0]) || std::signbit(one.min[1]) || std::signbit(one.min[2]))
        << "the +0 sphere comes first";
    for (unsigned threads : {2u, 3u, 8u}) {
        list.buildThreads = threads;
        list.updateBoundingBox();
        EXPECT_TRUE(sameBits(list.boundingBox.min, one.min)) << threads << " threads";
        EXPECT_TRUE(sameBits(list.boundingBox.max, one.max)) << threads << " threads";
    }
    list.removeAllSurfaces();
}

// Every structure notes the union of the surfaces' boxes while it files them,
// and the container takes it as its box: it must be updateBoundingBox's box to
// the bit, for a surface moved since it was added (a sphere moved beyond the
// old box, a mesh), signs of zero, on one thread and on several.
TEST(SurfaceList, TheBoxAStructureNotesIsTheContainersOwn) {
    for (unsigned threads : {1u, 8u}) {
        SurfaceList list;
        list.buildThreads = threads;
        list.addSurface(new Sphere(Vec3(0.0, 0.0, 0.0), 0.0));
        auto* mesh = new TriangleSoup();
        const int none[3] = {-1, -1, -1};
        // One long strip: from the third vertex on, each new vertex forms a triangle with the two
        // before it, 11998 in all. Every z is -0, which competes with the +0 of the sphere added
        // earlier.
        for (int i = 0; i < 12000; ++i) {
            mesh->vertices.push_back(Vec3(i % 97, (i * 7) % 13, -0.0));
            if (i >= 2) {
                const int corners[3] = {i - 2, i - 1, i};
                mesh->addTriangle(corners, none);
            }
        }
        list.addSurface(mesh);
        Sphere* moved = new Sphere(Vec3(5, 5, 5), 1.0);
        list.addSurface(moved);
        list.addSurface(new Sphere(Vec3(-0.0, -0.0, -0.0), 0.0));
        moved->translate(300.0f, -40.0f, 7.0f); // beyond the box kept so far
        // The reference is taken after the move, so its upper x is the moved centre plus the
        // radius, 300 + 1 = 301.
        list.updateBoundingBox();
        const AABBox reference = list.boundingBox;
        EXPECT_EQ(reference.max[0], 301.0);
        for (AcceleratorType type : {AABB_TREE, KD_TREE, UNIFORM_GRID, LIGHT_BUFFER}) {
            // Emptied first, so that a box left over from the previous round cannot pass for one
            // supplied by the structure.
            list.boundingBox = AABBox();
            list.initAccelerator(type);
            ASSERT_NE(list.accelerator, nullptr);
            // A box pointer that is not null shows the structure did note a union, rather than
            // leaving the list to compute its own.
            EXPECT_NE(list.accelerator->listBox(), nullptr) << type;
            EXPECT_EQ(std::memcmp(&list.boundingBox, &reference, sizeof(AABBox)), 0)
                << "structure " << type << ", " << threads << " threads";
            list.clearAccelerator();
        }
        list.removeAllSurfaces();
    }
}
