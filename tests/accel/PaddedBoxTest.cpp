// Spatial indices cull a surface when the ray misses its padded box. That is
// exact only if every hit a surface reports lies inside that box as the
// traversal's slab test sees it, rounding included. These tests aim rays where
// rounding is worst: from far away, grazing, at tiny and zero-sized spheres,
// at far tiny triangles and at slivers just good enough to get a box.

#include "accel/AcceleratorHarness.h"
#include "accel/FloatRounding.h"
#include "accel/PreparedScene.h"
#include "accel/WideKernels.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace accel_check;

namespace {

/// A hierarchy node whose first child is `box`, rounded outwards to floats as
/// the hierarchy stores it.
WideNode nodeOf(const AABBox& box) {
    WideNode node{};
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 4; ++k) {
            node.bounds[a][k] = floatBelow(box.min[a]);
            node.bounds[3 + a][k] = floatAbove(box.max[a]);
        }
    return node;
}

/// The slab test of the kd-tree and the grid against the double box.
bool slabsAdmit(const AABBox& box, const Ray& ray, double t) {
    double lo = t, hi = t;
    for (int a = 0; a < 3; ++a) {
        const double inv = 1.0 / ray.direction[a];
        double t0 = (box.min[a] - ray.origin[a]) * inv, t1 = (box.max[a] - ray.origin[a]) * inv;
        if (t0 > t1)
            std::swap(t0, t1);
        lo = t0 > lo ? t0 : lo;
        hi = t1 < hi ? t1 : hi;
    }
    return lo <= hi;
}

/// Shoots rays made by `aim` at the single surface of `list` and counts hits
/// that the padded box would have culled, as the hierarchy's float nodes and
/// the double boxes of the kd-tree and grid see it, for every ray a structure
/// walks (rays from beyond the padding's reach get the plain loop).
void expectHitsInsideBox(SurfaceList& list, const std::function<Ray(Rng&)>& aim, const char* what) {
    const PreparedScene scene(list);
    ASSERT_EQ(scene.primitiveCount(), 1u) << what << " should get a box";
    const WideNode node = nodeOf(scene.box(0));
    const Surface& surface = *list.surfaces[0];
    Rng rng(2024);
    int hits = 0, outside = 0;
    for (int i = 0; i < 20000; ++i) {
        const Ray ray = aim(rng);
        TracingContext ctx;
        if (!surface.intersect(ray, -INFINITY, INFINITY, ctx))
            continue;
        ++hits;
        if (!scene.walkable(ray, -INFINITY, INFINITY))
            continue;
        double entry[4];
        const bool inNode =
            WideKernels::boxes(SimdForm::Scalar, node, BoxRay(ray), ctx.t, ctx.t, entry) & 1;
        const bool inBox = slabsAdmit(scene.box(0), ray, ctx.t);
        if ((!inNode || !inBox) && ++outside <= 3)
            ADD_FAILURE() << what << ": hit at t = " << ctx.t
                          << " outside the padded box, ray from (" << ray.origin[0] << ", "
                          << ray.origin[1] << ", " << ray.origin[2] << ")";
    }
    EXPECT_GT(hits, 200) << what << ": too few rays hit to tell";
    EXPECT_EQ(outside, 0) << what;
}

/// A ray from `distance` away through `target` displaced sideways by `offset`.
Ray from(Rng& rng, const Vec3& target, double distance, double offset) {
    const Vec3 dir = rng.unit();
    Vec3 u, v, w;
    constructONB(dir, u, v, w);
    return Ray(target - dir * distance, dir + u * (offset / distance) * rng.range(-1, 1));
}

} // namespace

TEST(PaddedBox, SpheresSeenFromFarAndGrazing) {
    struct Case {
        const char* name;
        Vec3 centre;
        double radius;
        double distance;
    };
    const Case cases[] = {
        {"zero radius from far away", Vec3(1, 2, 3), 0.0, 1e5},
        {"tiny sphere from far away", Vec3(-3, 1, 0.5), 1e-4, 1e6},
        {"negative radius from far away", Vec3(0.5, 0, 0), -1e-3, 1e5},
        {"far sphere seen from nearby", Vec3(1e5, -2e5, 3e4), 0.5, 10},
        {"unit sphere, grazing", Vec3(0, 0, 0), 1.0, 1e3},
    };
    for (const Case& c : cases) {
        SurfaceList list;
        list.addSurface(new Sphere(c.centre, c.radius));
        // Offsets around the silhouette, where the discriminant is all rounding.
        const double r = std::fabs(c.radius);
        expectHitsInsideBox(
            list,
            [&](Rng& rng) {
                return from(rng, c.centre, c.distance * rng.range(0.5, 1), r + 1e-7 * c.distance);
            },
            c.name);
    }
}

TEST(PaddedBox, TrianglesFarTinyGrazingAndThin) {
    struct Case {
        const char* name;
        Vec3 p0, p1, p2;
        double distance;
    };
    const Vec3 far(3e5, -1e5, 2e5);
    const Case cases[] = {
        {"tiny triangle far from the origin, seen from nearby", far, far + Vec3(1e-3, 0, 0),
         far + Vec3(0, 1e-3, 2e-4), 0.01},
        {"tiny triangle seen from far away", Vec3(1, 1, 1), Vec3(1 + 1e-4, 1, 1),
         Vec3(1, 1 + 1e-4, 1.00002), 1e5},
        // Angle at corner 0 of 6e-5 radians, just above the limit for a box.
        {"sliver just above the conditioning limit", Vec3(0, 0, 0), Vec3(1, 0, 0),
         Vec3(0.5, 3e-5, 1e-5), 5},
        // One edge shorter by twelve orders of magnitude, as at the pole of a
        // sphere whose pole vertices differ only by rounding.
        {"edge lengths far apart", Vec3(0.25, 1, 0), Vec3(0.25 + 3e-13, 1 + 4e-13, 1e-13),
         Vec3(0.5, 0.75, 0.1), 5},
        {"huge triangle", Vec3(-1e5, -1e5, 3), Vec3(1e5, -1e5, 3), Vec3(0, 1e5, 3.5), 1e3},
        // Flat in a coordinate plane: no edge pad across it, only the rounding pads.
        {"flat triangle seen from far away", Vec3(0.5, 0.25, 0.75), Vec3(1.5, 0.25, 0.75),
         Vec3(0.75, 1.25, 0.75), 1e5},
        {"flat far triangle seen from the origin", Vec3(3e5, 1e5, 2e5), Vec3(3e5 + 1, 1e5, 2e5),
         Vec3(3e5, 1e5 + 1, 2e5), 0.0},
    };
    for (const Case& c : cases) {
        SurfaceList list;
        auto* mesh = new TriangleSoup();
        mesh->vertices = {c.p0, c.p1, c.p2};
        const int corners[3] = {0, 1, 2}, none[3] = {-1, -1, -1};
        mesh->addTriangle(corners, none);
        list.addSurface(mesh);
        const Vec3 e1 = c.p1 - c.p0, e2 = c.p2 - c.p0;
        const Vec3 n = normalize(cross(e1, e2));
        expectHitsInsideBox(
            list,
            [&](Rng& rng) {
                // Through the edges and corners (the 0.001 tolerance), often grazing.
                double b = rng.range(-0.01, 1.01), g = rng.range(-0.01, 1.01 - b);
                if (rng.chance(0.5)) {
                    // Near a corner of the region the tolerance accepts.
                    const double corners[4][2] = {
                        {-0.001, -0.001}, {1.001, -0.001}, {1.001, 0}, {-0.001, 1.002}};
                    const int k = rng.below(4);
                    b = corners[k][0] + rng.range(-5e-4, 5e-4);
                    g = corners[k][1] + rng.range(-5e-4, 5e-4);
                }
                const Vec3 target = c.p0 + b * e1 + g * e2;
                Vec3 dir = rng.unit();
                if (rng.chance(0.5))
                    dir = dir - dot(dir, n) * n + n * rng.logRange(1e-9, 1e-3); // grazing
                if (c.distance == 0.0)
                    return Ray(rng.inCube(1), target - rng.inCube(1));
                return Ray(target - dir * c.distance * rng.range(0.5, 1), dir);
            },
            c.name);
    }
}

/// A ray from beyond the boxes' own reach is walked with its boxes widened by
/// its pad: every hit of a triangle, as the slab tests see it, lies inside
/// the box so widened. Rays at the corners and edges, often grazing, from 10^5
/// to 10^15 times the scene's size away, as the horizon's shadow rays start.
TEST(PaddedBox, TrianglesSeenFromBeyondTheBoxesReach) {
    const Vec3 corners[][3] = {
        {Vec3(0.5, 0.25, 0.75), Vec3(1.5, 0.25, 0.75), Vec3(0.75, 1.25, 0.75)}, // flat in z
        {Vec3(-1, 0.2, 0.1), Vec3(1, -0.3, 0.4), Vec3(0.2, 0.9, -0.6)},
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.5, 3e-5, 1e-5)},             // a sliver
        {Vec3(1, 1, 1), Vec3(1 + 1e-4, 1, 1), Vec3(1, 1 + 1e-4, 1.00002)}, // tiny
    };
    for (const auto& c : corners) {
        SurfaceList list;
        auto* mesh = new TriangleSoup();
        mesh->vertices = {c[0], c[1], c[2]};
        const int order[3] = {0, 1, 2}, none[3] = {-1, -1, -1};
        mesh->addTriangle(order, none);
        list.addSurface(mesh);
        const PreparedScene scene(list);
        ASSERT_EQ(scene.primitiveCount(), 1u);
        const Vec3 e1 = c[1] - c[0], e2 = c[2] - c[0], n = normalize(cross(e1, e2));
        const WideNode node = nodeOf(scene.box(0));
        Rng rng(99);
        int hits = 0, outside = 0;
        for (int i = 0; i < 20000; ++i) {
            const double b = rng.range(-0.002, 1.002), g = rng.range(-0.002, 1.002 - b);
            Vec3 dir = rng.unit();
            if (rng.chance(0.5))
                dir = dir - dot(dir, n) * n + n * rng.logRange(1e-9, 1e-3);
            const Ray ray(c[0] + b * e1 + g * e2 - dir * rng.logRange(1e5, 1e15), dir);
            TracingContext ctx;
            if (!list.surfaces[0]->intersect(ray, 0.001, FLT_MAX, ctx))
                continue;
            if (scene.reach(ray, 0.001, FLT_MAX) != PreparedScene::Reach::Far)
                continue; // within the boxes' own reach: the tests above
            ++hits;
            const double pad = scene.farPad(ray);
            AABBox widened = scene.box(0);
            for (int a = 0; a < 3; ++a) {
                widened.min[a] -= pad;
                widened.max[a] += pad;
            }
            double entry[4];
            const bool inNode =
                WideKernels::boxes(SimdForm::Scalar, node, BoxRay(ray, pad), ctx.t, ctx.t, entry) &
                1;
            if ((!inNode || !slabsAdmit(widened, ray, ctx.t)) && ++outside <= 3)
                ADD_FAILURE() << "hit at t = " << ctx.t << " outside the widened box, ray from ("
                              << ray.origin[0] << ", " << ray.origin[1] << ", " << ray.origin[2]
                              << ")";
        }
        EXPECT_GT(hits, 2000);
        EXPECT_EQ(outside, 0);
    }
}

TEST(PaddedBox, TorusSilhouettes) {
    SurfaceList list;
    list.addSurface(new Torus(Vec3(2, -1, 0.5), 0.25, 1.5));
    expectHitsInsideBox(
        list,
        [](Rng& rng) {
            const Vec3 target(2 + 1.75 * (rng.chance(0.5) ? 1 : -1), -1 + rng.range(-0.25, 0.25),
                              0.5);
            return from(rng, target, rng.logRange(1, 1e4), 0.01);
        },
        "torus");
}
