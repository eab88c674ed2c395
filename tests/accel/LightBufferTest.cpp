// The light buffer answers shadow rays towards a named point light from that
// light's cube of directions, and all others from its hierarchy. Random rays
// (the exactness test) almost never reach the cube; these tests fire shadow
// rays as the tracer does, at lights placed where the cube is hardest to get
// right, and compare every answer with the plain loop.

#include "accel/LightBuffer.h"

#include "accel/AcceleratorHarness.h"

#include <gtest/gtest.h>
#include <thread>

using namespace accel_check;

namespace {

/// The plain loop's answer, as SurfaceList::intersectShadow gives it without a structure.
bool loopBlocks(const SurfaceList& list, const Query& q) {
    if (!list.getAABB().intersect(q.ray))
        return false;
    TracingContext ctx;
    ctx.t = q.tmax;
    return list.intersectAll(q.ray, q.tmin, ctx);
}

/// Shadow rays towards `light` from the surface points the scene's own queries
/// hit and from points around the light, as a point light makes them
/// (direction light - point, interval (0.001, 1)); some with other intervals
/// that still end at the light.
std::vector<Query> shadowRays(RandomScene& scene, const Vec3& light, int count) {
    std::vector<Query> out;
    Rng& rng = scene.rng();
    for (const Query& q : scene.queries(count)) {
        TracingContext ctx;
        ctx.t = q.tmax;
        Vec3 from = rng.inCube(14);
        if (scene.list.intersectAll(q.ray, q.tmin, ctx) && rng.chance(0.8))
            from = ctx.hitPoint;
        else if (rng.chance(0.3))
            from = light + rng.unit() * rng.logRange(1e-6, 1.0); // right next to the light
        const Vec3 d = light - from;
        switch (rng.below(6)) {
        case 0: // the same segment, parametrised twice as long
            out.push_back({Ray(from, 0.5 * d), 0.002, 2.0});
            break;
        case 1: // reaching back behind the origin
            out.push_back({Ray(from, d), -0.5, 1.0});
            break;
        default:
            out.push_back({Ray(from, d), 0.001, 1.0});
        }
    }
    return out;
}

struct Mismatches {
    int count = 0;
    std::string first;
};

void compare(const SurfaceList& list, const LightBuffer& buffer, const std::vector<Query>& queries,
             size_t from, size_t to, Mismatches& m) {
    for (size_t i = from; i < to; ++i) {
        const Query& q = queries[i];
        TracingContext ctx;
        ctx.t = q.tmax;
        const bool blocked = buffer.intersect(q.ray, q.tmin, q.tmax, ctx);
        if (blocked != loopBlocks(list, q) && m.count++ == 0)
            m.first = "query " + std::to_string(i);
        // The blocker it names is one: that surface alone is hit at that t.
        TracingContext alone;
        if (blocked &&
            !(ctx.listPosition < list.surfaces.size() &&
              list.surfaces[ctx.listPosition]->intersect(q.ray, q.tmin, q.tmax, alone) &&
              alone.t == ctx.t) &&
            m.count++ == 0)
            m.first = "query " + std::to_string(i) + " names a blocker that is not one";
    }
}

} // namespace

TEST(LightBuffer, ShadowRaysTowardsItsLightsGiveThePlainLoopsAnswers) {
    int cubes = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        RandomScene scene(seed, 4);
        Rng rng(seed * 77);
        // Lights inside the scene, far outside it, and on a surface.
        std::vector<Vec3> lights = {rng.inCube(10), rng.unit() * 300.0, Vec3(0.5, 7.25, -1)};
        if (!scene.targets.empty())
            lights.push_back(scene.targets[rng.below(int(scene.targets.size()))]);
        std::vector<Query> queries;
        for (const Vec3& light : lights) {
            const std::vector<Query> rays = shadowRays(scene, light, 400);
            queries.insert(queries.end(), rays.begin(), rays.end());
        }
        // A directional light: one direction, tmax FLT_MAX.
        const Vec3 sun = normalize(Vec3(-0.3, 1, 0.2));
        for (int i = 0; i < 200; ++i)
            queries.push_back({Ray(rng.inCube(12), sun), 0.001, FLT_MAX});

        scene.list.lightPositions = lights;
        const LightBuffer buffer(&scene.list);
        Mismatches m;
        compare(scene.list, buffer, queries, 0, queries.size(), m);
        EXPECT_EQ(m.count, 0) << "seed " << seed << ", first at " << m.first;
        cubes += buffer.cubeCount();
    }
    EXPECT_GE(cubes, 24) << "most lights should have been given a cube";
}

TEST(LightBuffer, ManyThreadsAnswerAtOnce) {
    RandomScene scene(3, 10);
    const Vec3 light(2, 9, -3);
    const std::vector<Query> queries = shadowRays(scene, light, 3000);
    scene.list.lightPositions = {light};
    const LightBuffer buffer(&scene.list);
    std::vector<Mismatches> m(4);
    std::vector<std::thread> pool;
    for (size_t t = 0; t < m.size(); ++t)
        pool.emplace_back(
            [&, t] { compare(scene.list, buffer, queries, 0, queries.size(), m[t]); });
    for (std::thread& th : pool)
        th.join();
    for (const Mismatches& x : m)
        EXPECT_EQ(x.count, 0) << x.first;
    EXPECT_EQ(buffer.cubeCount(), 1);
}

TEST(LightBuffer, ALightInsideAMeshAndRaysGrazingItsFaces) {
    // A closed box with the light at its centre, on a face, and at a corner:
    // every ray from outside is blocked, every ray from inside is not.
    SurfaceList list;
    auto* mesh = new TriangleSoup();
    for (int k = 0; k < 8; ++k)
        mesh->vertices.push_back(Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1));
    const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                              {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    const int none[3] = {-1, -1, -1};
    for (const auto& f : faces)
        mesh->addTriangle(f, none);
    list.addSurface(mesh);
    Rng rng(11);
    for (const Vec3& light :
         {Vec3(0, 0, 0), Vec3(1, 0.25, -0.5), Vec3(1, 1, 1), Vec3(0, 0, 1e-9)}) {
        std::vector<Query> queries;
        for (int i = 0; i < 3000; ++i) {
            Vec3 from = rng.inCube(3);
            if (rng.chance(0.3)) // on a face, as a hit point would be
                from[rng.below(3)] = rng.chance(0.5) ? 1.0 : -1.0;
            queries.push_back({Ray(from, light - from), 0.001, 1.0});
        }
        list.lightPositions = {light};
        const LightBuffer buffer(&list);
        Mismatches m;
        compare(list, buffer, queries, 0, queries.size(), m);
        EXPECT_EQ(m.count, 0) << "light at (" << light[0] << ", " << light[1] << ", " << light[2]
                              << "), first at " << m.first;
    }
}
