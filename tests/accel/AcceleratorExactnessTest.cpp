// Every acceleration structure must answer exactly as the container's plain
// in-order loop: the same true/false, and for nearest-hit queries the same t,
// hit point, normal and material to the last bit, ties included. These tests
// compare the two on many random scenes and rays, and on the degenerate scenes
// that break naive builders.

#include "accel/AcceleratorFactory.h"
#include "accel/AcceleratorHarness.h"
#include "support/TestShaders.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace accel_check;

namespace {

class AcceleratorExactness : public testing::TestWithParam<AcceleratorType> {
protected:
    void SetUp() override {
        // An empty list is enough to ask the factory whether the type exists; a null answer skips
        // the test instead of failing it.
        SurfaceList probe;
        if (!createAccelerator(GetParam(), &probe))
            GTEST_SKIP() << "no structure of this type yet";
    }

    // Selects both the call made and the fields compared, so the loop and the structure are always
    // asked the same kind of question.
    bool shadowOnly() const { return GetParam() == LIGHT_BUFFER; }

    /// The plain loop's answers, through the container as the tracer asks.
    std::vector<Outcome> reference(SurfaceList& list, const std::vector<Query>& queries) const {
        list.initAccelerator(NO_ACCELERATION);
        std::vector<Outcome> out;
        out.reserve(queries.size());
        for (const Query& q : queries) {
            Outcome a{false, sentinelContext()};
            a.hit = shadowOnly() ? list.intersectShadow(q.ray, q.tmin, q.tmax, a.ctx)
                                 : list.intersect(q.ray, q.tmin, q.tmax, a.ctx);
            EXPECT_EQ(list.occluded(q.ray, q.tmin, q.tmax), a.hit)
                << "the loop's first blocker answers otherwise: " << describe(q);
            out.push_back(a);
        }
        list.clearAccelerator();
        return out;
    }

    /// Answers of queries [first, last) with the structure built.
    void answer(const SurfaceList& list, const std::vector<Query>& queries, size_t first,
                size_t last, std::vector<Outcome>& out) const {
        // Writes only out[i] for its own range, so threads with disjoint ranges can share one
        // vector without a lock. The vector must already have one element per query.
        for (size_t i = first; i < last; ++i) {
            const Query& q = queries[i];
            Outcome a{false, sentinelContext()};
            a.hit = shadowOnly() ? list.intersectShadow(q.ray, q.tmin, q.tmax, a.ctx)
                                 : list.intersect(q.ray, q.tmin, q.tmax, a.ctx);
            out[i] = a;
        }
    }

    /// Compares the structure with the loop on every query; for nearest-hit
    /// structures also the structure alone (without the container's box
    /// pre-test) against the loop alone. Reports at most a few mismatches.
    void check(SurfaceList& list, const std::vector<Query>& queries, const std::string& scene,
               unsigned threads = 1) const {
        const std::vector<Outcome> want = reference(list, queries);
        list.initAccelerator(GetParam());
        ASSERT_NE(list.accelerator, nullptr);
        std::vector<Outcome> got(queries.size());
        if (threads == 1) {
            answer(list, queries, 0, queries.size(), got);
        } else {
            std::vector<std::thread> pool;
            for (unsigned t = 0; t < threads; ++t)
                pool.emplace_back([&, t] {
                    answer(list, queries, queries.size() * t / threads,
                           queries.size() * (t + 1) / threads, got);
                });
            for (std::thread& th : pool)
                th.join();
        }
        int reported = 0;
        for (size_t i = 0; i < queries.size() && reported < 5; ++i) {
            // Of a shadow query only the answer counts.
            std::string d = shadowOnly() ? (want[i].hit == got[i].hit ? "" : " answer differs")
                                         : difference(want[i], got[i]);
            if (!shadowOnly()) {
                Outcome loop{false, sentinelContext()}, alone{false, sentinelContext()};
                loop.ctx.t = alone.ctx.t = queries[i].tmax;
                loop.hit = list.intersectAll(queries[i].ray, queries[i].tmin, loop.ctx);
                alone.hit = list.accelerator->intersect(queries[i].ray, queries[i].tmin,
                                                        queries[i].tmax, alone.ctx);
                const std::string direct = difference(loop, alone);
                if (!direct.empty())
                    d += " | without the box pre-test:" + direct;
            }
            // The unwatched shadow ray's question: the same answer, first
            // blocker or nearest.
            if (list.occluded(queries[i].ray, queries[i].tmin, queries[i].tmax) != want[i].hit)
                d += " | occluded() answers otherwise";
            if (!d.empty()) {
                ADD_FAILURE() << scene << ", query " << i << ": " << describe(queries[i]) << ":"
                              << d;
                ++reported;
            }
        }
        list.clearAccelerator();
    }
};

TEST_P(AcceleratorExactness, RandomScenesGiveThePlainLoopsAnswers) {
    // The seed fixes the scene and its rays alike, since both draw from one generator; the scene
    // name in a failure is enough to repeat it.
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        RandomScene scene(seed);
        const std::vector<Query> queries = scene.queries(1500);
        check(scene.list, queries, "scene " + std::to_string(seed));
    }
}

TEST_P(AcceleratorExactness, LargerScenesWithDeeperTrees) {
    for (uint64_t seed = 100; seed < 104; ++seed) {
        // Size 25 allows up to 299 sphere draws, and a grid mesh of up to 63 by 63 cells, which is
        // 7938 triangles before duplicates are added.
        RandomScene scene(seed, 25);
        const std::vector<Query> queries = scene.queries(800);
        check(scene.list, queries, "large scene " + std::to_string(seed));
    }
}

TEST_P(AcceleratorExactness, ConcurrentQueriesGiveTheSameAnswers) {
    RandomScene scene(7, 10);
    const std::vector<Query> queries = scene.queries(3000);
    check(scene.list, queries, "scene 7 on four threads", 4);
}

/// The scenes that break builders: many copies of one triangle (every hit a
/// tie), every surface in one point, one large flat mesh.
TEST_P(AcceleratorExactness, DegenerateScenes) {
    // Declared ahead of the lists, whose surfaces are given the addresses of these shaders.
    PhongShader a = flatShader(1, 0, 0), b = flatShader(0, 1, 0);
    struct Case {
        const char* name;
        std::function<void(SurfaceList&, std::vector<Vec3>&)> build;
    };
    const std::vector<Case> cases = {
        {"identical triangles",
         [&](SurfaceList& list, std::vector<Vec3>& targets) {
             auto* mesh = new TriangleSoup();
             mesh->vertices = {Vec3(0, 0, 0), Vec3(1, 0, 0.5), Vec3(0, 1, -0.25)};
             const int corners[3] = {0, 1, 2}, none[3] = {-1, -1, -1};
             for (int i = 0; i < 10000; ++i)
                 mesh->addTriangle(corners, none);
             mesh->defaultShader = &a;
             // Only the last copy, index 9999, carries b, so the reported material reveals whether
             // a tie went to the last triangle, as it does in the loop.
             mesh->materials.push_back({&b, 9999, 10000});
             list.addSurface(mesh);
             // All three satisfy z = 0.5x - 0.25y, the triangle's plane: an interior point, a
             // corner, and the middle of the edge opposite that corner.
             targets = {Vec3(0.25, 0.25, 0.0625), Vec3(0, 0, 0), Vec3(0.5, 0.5, 0.125)};
         }},
        {"everything in one point",
         [&](SurfaceList& list, std::vector<Vec3>& targets) {
             const Vec3 p(0.5, -0.25, 2);
             auto* mesh = new TriangleSoup();
             mesh->vertices = {p};
             const int corners[3] = {0, 0, 0}, none[3] = {-1, -1, -1};
             for (int i = 0; i < 5000; ++i)
                 mesh->addTriangle(corners, none);
             mesh->defaultShader = &a;
             list.addSurface(mesh);
             for (int i = 0; i < 2000; ++i) {
                 // Radii repeat every three spheres and shaders every two, so equal spheres
                 // alternate between a and b and a wrongly settled tie changes the material.
                 auto* s = new Sphere(p, i % 3 == 0 ? 0.0 : (i % 3 == 1 ? 1e-3 : -1e-3));
                 s->setShader(i % 2 ? &a : &b);
                 list.addSurface(s);
             }
             // The centre, a point at radius 1e-3, and one about 0.99e-3 away, just inside the
             // spheres, for grazing rays.
             targets = {p, p + Vec3(1e-3, 0, 0), p + Vec3(0, 0.7e-3, 0.7e-3)};
         }},
        {"one flat mesh",
         [&](SurfaceList& list, std::vector<Vec3>& targets) {
             auto* mesh = new TriangleSoup();
             const int n = 150;
             for (int j = 0; j <= n; ++j)
                 for (int i = 0; i <= n; ++i)
                     mesh->vertices.push_back(Vec3(i * 0.1, 2.0, j * 0.1));
             const int none[3] = {-1, -1, -1};
             for (int j = 0; j < n; ++j)
                 for (int i = 0; i < n; ++i) {
                     // Rows are n + 1 vertices wide. Cell (0, 0) gives triangles 0, 1, 152 and 0,
                     // 152, 151, which share the diagonal from 0 to 152.
                     const int v = j * (n + 1) + i;
                     const int t1[3] = {v, v + 1, v + n + 2}, t2[3] = {v, v + n + 2, v + n + 1};
                     mesh->addTriangle(t1, none);
                     mesh->addTriangle(t2, none);
                 }
             mesh->defaultShader = &a;
             list.addSurface(mesh);
             // Lies in the mesh's own plane, so rays through the mesh tie between two kinds of
             // surface, while rays passing beside it can meet only the plane.
             auto* plane = new Plane(Vec3(0, 2, 0), Vec3(0, 1, 0));
             plane->setShader(&b);
             list.addSurface(plane);
             // Targets fall on grid vertices or halfway along cell edges, where several triangles
             // meet: k = 15 gives x = 0, k = 16 gives x = 1.05 and k = 17 gives x = 2.1, all at z
             // = 1.
             for (int k = 0; k < 200; ++k)
                 targets.push_back(Vec3((k % 15) * 1.0 + 0.05 * (k % 3), 2.0, (k / 15) * 1.0));
         }},
    };
    for (const Case& c : cases) {
        SurfaceList list;
        std::vector<Vec3> targets;
        c.build(list, targets);
        Rng rng(42);
        std::vector<Query> queries;
        for (int i = 0; i < 250; ++i) {
            const Vec3 target = targets[rng.below(int(targets.size()))];
            const Vec3 from = target + rng.unit() * rng.logRange(0.1, 100);
            // The direction is not normalised, so an aimed ray reaches its target at about t = 1
            // whatever the distance. The others take any direction, including axis-parallel ones
            // and negative zeros.
            const Vec3 d = rng.chance(0.8) ? target - from : rng.direction();
            queries.push_back({Ray(from, d), rng.chance(0.5) ? 0.001 : 0.0, FLT_MAX});
        }
        check(list, queries, c.name);
    }
}

/// Rays from far beyond the boxes' own reach (a floor hit at the horizon, the
/// shadow ray from there) are walked with a pad of their own: aimed at the
/// edges and corners of a mesh, where the triangles' tolerance and rounding
/// decide, often grazing, from a thousand to 10^14 scene sizes away, as
/// nearest-hit rays and as shadow rays towards a light in the scene (tmax 1).
/// Spheres, a sphere around the mesh and a plane keep the other surfaces'
/// direct tests in the answer.
TEST_P(AcceleratorExactness, FarRaysAtEdgesCornersAndGrazing) {
    Scene s;
    s.heightField(12, 12, Vec3(-6, -6, 0), [](int i, int j) {
        return 0.25 * std::sin(0.9 * i) * std::cos(1.3 * j) + ((i + j) % 5 == 0 ? 1e-9 : 0.0);
    });
    // A sliver and a tiny triangle among them.
    s.mesh({Vec3(-2, 1, 0.5), Vec3(3, 1, 0.5), Vec3(0.5, 1 + 4e-5, 0.5 + 1e-5)}, {0, 1, 2});
    s.mesh({Vec3(1, -1, 0.3), Vec3(1 + 1e-4, -1, 0.3), Vec3(1, -1 + 1e-4, 0.3)}, {0, 1, 2});
    s.sphere(Vec3(2, 2, 0.5), 0.75);
    s.sphere(Vec3(0, 0, 0), 9.0);
    s.plane(Vec3(0, 0, -3), Vec3(0, 0.1, 1));
    const SurfaceList& list = s.list;
    Rng rng(1234);
    std::vector<Query> queries;
    for (int i = 0; i < 8000; ++i) {
        // A point on an edge or at a corner of a triangle, or just beyond the
        // tolerance around it.
        const auto& mesh = *list.triangleSoups[size_t(rng.below(3) == 0 ? rng.below(3) : 0)];
        const Triangle& t = *mesh.triangles[size_t(rng.below(int(mesh.triangles.size())))];
        const Vec3 p[3] = {mesh.vertices[size_t(t.vertexIndices[0])],
                           mesh.vertices[size_t(t.vertexIndices[1])],
                           mesh.vertices[size_t(t.vertexIndices[2])]};
        const int k = rng.below(3);
        const double along = rng.chance(0.3) ? rng.range(-0.002, 0.002) : rng.uniform();
        const Vec3 target = p[k] + along * (p[(k + 1) % 3] - p[k]) +
                            rng.range(-1.5e-3, 1.5e-3) * (p[(k + 2) % 3] - p[k]);
        const Vec3 n = normalize(cross(p[1] - p[0], p[2] - p[0]));
        Vec3 dir = rng.unit();
        if (rng.chance(0.5))
            dir = dir - dot(dir, n) * n + n * rng.logRange(1e-9, 1e-2); // grazing
        const Vec3 origin = target - dir * rng.logRange(1e4, 1e15);
        if (rng.chance(0.5)) {
            queries.push_back({Ray(origin, dir), 0.001, FLT_MAX});
        } else {
            // A shadow ray from the far point towards a light beyond the target.
            const Vec3 light = target + dir * rng.range(0.5, 4.0);
            queries.push_back({Ray(origin, light - origin), 0.001, 1.0});
        }
    }
    check(s.list, queries, "far rays");
}

/// A scene whose surfaces all lie in one axis-aligned plane has a box of zero
/// extent across it; every ray aimed at it must still find it, through the
/// container's box pre-test and through the structure.
TEST_P(AcceleratorExactness, AFlatSceneIsSeen) {
    PhongShader a = flatShader(1, 0, 0);
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        SurfaceList list;
        auto* mesh = new TriangleSoup();
        const int b = (axis + 1) % 3, c = (axis + 2) % 3;
        for (int k = 0; k < 4; ++k) {
            Vec3 v;
            v[axis] = axis == 1 ? 0.0 : 2.5; // y = 0, x = 2.5, z = 2.5
            // The low two bits of k pick the corner, so 0 and 3 are opposite and form the diagonal
            // shared by the two triangles.
            v[b] = k & 1 ? 1.0 : -1.0;
            v[c] = k & 2 ? 1.0 : -1.0;
            mesh->vertices.push_back(v);
        }
        const int first[3] = {0, 1, 3}, second[3] = {0, 3, 2}, none[3] = {-1, -1, -1};
        mesh->addTriangle(first, none);
        mesh->addTriangle(second, none);
        mesh->defaultShader = &a;
        list.addSurface(mesh);
        Rng rng(5 + axis);
        std::vector<Query> queries;
        for (int i = 0; i < 200; ++i) {
            Vec3 target;
            target[axis] = mesh->vertices[0][axis];
            // Staying within 0.9 of a quad that reaches to 1 keeps every target clear of the
            // border, so each ray has a definite hit.
            target[b] = rng.range(-0.9, 0.9);
            target[c] = rng.range(-0.9, 0.9);
            const Vec3 from = target + rng.unit() * rng.logRange(0.5, 50);
            queries.push_back({Ray(from, target - from), 0.001, FLT_MAX});
        }
        list.initAccelerator(GetParam());
        // Hits are counted outright because check() compares answers only with each other: if the
        // container's box pre-test rejected a ray in both passes, they would agree on a miss.
        int seen = 0;
        for (const Query& q : queries) {
            TracingContext ctx;
            seen += shadowOnly() ? list.intersectShadow(q.ray, q.tmin, q.tmax, ctx)
                                 : list.intersect(q.ray, q.tmin, q.tmax, ctx);
        }
        list.clearAccelerator();
        // Rays exactly in the plane miss; none of these lies in it.
        EXPECT_EQ(seen, int(queries.size()));
        check(list, queries, "flat quad");
    }
}

INSTANTIATE_TEST_SUITE_P(AllStructures, AcceleratorExactness,
                         testing::Values(AABB_TREE, KD_TREE, UNIFORM_GRID, LIGHT_BUFFER),
                         [](const testing::TestParamInfo<AcceleratorType>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique, so a newly listed type needs
                             // a case of its own; two falling through to the default would clash.
                             switch (info.param) {
                             case AABB_TREE:
                                 return std::string("AABBTree");
                             case KD_TREE:
                                 return std::string("KDTree");
                             case UNIFORM_GRID:
                                 return std::string("UniformGrid");
                             case LIGHT_BUFFER:
                                 return std::string("LightBuffer");
                             default:
                                 return std::string("Other");
                             }
                         });

} // namespace
