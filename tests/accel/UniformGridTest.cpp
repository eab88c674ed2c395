#include "accel/UniformGrid.h"

#include "accel/AcceleratorHarness.h"
#include "accel/PreparedScene.h"

#include <gtest/gtest.h>

using namespace accel_check;

TEST(UniformGrid, DegenerateScenesBuildWithinBudgetAndAnswerExactly) {
    for (const Scenario& scenario : degenerateScenarios()) {
        Scene s;
        scenario.build(s);
        const UniformGrid grid(&s.list);
        const UniformGrid::Statistics& st = grid.statistics();
        const double n = double(s.list.surfaces.size());
        EXPECT_LE(double(st.resolution[0]) * st.resolution[1] * st.resolution[2],
                  std::max(4096.0, 16 * n))
            << scenario.name;
        EXPECT_LE(double(st.references), std::max(4096.0, 16 * n)) << scenario.name;
        EXPECT_EQ(countDisagreements(s.list, grid, scenario.queries(s.list)), 0) << scenario.name;
    }
}

TEST(UniformGrid, ResolutionFollowsSurfaceCountAndBoxShape) {
    // 8000 small spheres filling a 40 x 20 x 10 box: 2·8000^(1/3) = 40 cells
    // along x, and cells of the same size on the shorter sides.
    Scene s;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 8000; ++i)
        s.sphere(Vec3(0.05 + unit(rng) * 39.9, 0.05 + unit(rng) * 19.9, 0.05 + unit(rng) * 9.9),
                 0.05);
    const UniformGrid grid(&s.list);
    const int* r = grid.statistics().resolution;
    EXPECT_NEAR(r[0], 40, 1);
    EXPECT_NEAR(r[1], 20, 1);
    EXPECT_NEAR(r[2], 10, 1);
    EXPECT_EQ(
        countDisagreements(s.list, grid,
                           randomQueries(s.list, AABBox(Vec3(0, 0, 0), Vec3(40, 20, 10)), 1000, 2)),
        0);
}

TEST(UniformGrid, AHitBeyondTheCurrentCellDoesNotEndTheWalk) {
    // A long triangle leaning along the ray shares the first cells with the
    // ray but is hit far on; a small sphere in a later cell is nearer.
    Scene s;
    for (int i = 0; i < 64; ++i)
        s.sphere(Vec3(i % 4 * 10.0, i / 4 % 4 * 10.0, i / 16 * 10.0), 0.2); // a fine grid
    s.mesh({Vec3(0, -5, 1), Vec3(40, 0, 0), Vec3(0, 5, 1)}, {0, 1, 2});     // hit at x = 20
    Surface* near = s.sphere(Vec3(12, 0, 0.5), 0.3);
    const UniformGrid grid(&s.list);
    ASSERT_GT(grid.statistics().resolution[0], 4);
    Query q;
    q.ray = Ray(Vec3(0.5, 0, 0.5), Vec3(1, 0, 0));
    const Outcome want = plainLoop(s.list, q);
    ASSERT_TRUE(want.hit);
    EXPECT_EQ(want.ctx.shader, near->getShader());
    EXPECT_EQ(difference(want, through(grid, q)), "");
}

namespace {

/// Lattices of small spheres in the eight corners of a cube, the same along
/// every axis, and nothing between them: the middle is empty blocks on every side.
void cornerClusters(Scene& s) {
    for (int corner = 0; corner < 8; ++corner)
        for (int i = 0; i < 512; ++i) {
            Vec3 c;
            for (int a = 0; a < 3; ++a) {
                const double along = 0.25 + 0.5 * (i >> (3 * a) & 7);
                c[a] = corner >> a & 1 ? 64.0 - along : along;
            }
            s.sphere(c, 0.2);
        }
}

/// A closed sphere of triangles, empty inside.
void hollowShell(Scene& s) {
    constexpr int kAround = 80, kAlong = 60;
    std::vector<Vec3> v;
    for (int j = 0; j <= kAlong; ++j)
        for (int i = 0; i < kAround; ++i) {
            const double theta = M_PI * j / kAlong, phi = 2.0 * M_PI * i / kAround;
            v.push_back(30.0 * Vec3(std::sin(theta) * std::cos(phi), std::cos(theta),
                                    std::sin(theta) * std::sin(phi)));
        }
    std::vector<int> c;
    for (int j = 0; j < kAlong; ++j)
        for (int i = 0; i < kAround; ++i) {
            const int a = j * kAround + i, b = j * kAround + (i + 1) % kAround;
            c.insert(c.end(), {a, b, b + kAround, a, b + kAround, a + kAround});
        }
    s.mesh(std::move(v), c, true);
}

/// Rays whose components are equal or simple multiples of each other, from
/// points with equal coordinates: the planes of two or three axes are often
/// crossed at once, inside empty stretches and on their faces.
std::vector<Query> diagonalQueries(const AABBox& box, uint64_t seed) {
    static const Vec3 kDirections[] = {Vec3(1, 1, 1),  Vec3(-1, -1, -1), Vec3(1, 1, -1),
                                       Vec3(1, -1, 0), Vec3(2, 2, 1),    Vec3(-0.5, 1, 1),
                                       Vec3(1, 0, 0),  Vec3(0, -1, 0)};
    std::mt19937_64 rng(seed);
    std::vector<Query> queries;
    const Vec3 lo = box.min - 0.25 * (box.max - box.min), size = 1.5 * (box.max - box.min);
    for (int i = 0; i < 400; ++i) {
        const double u = double(rng() % 64) / 64.0, w = double(rng() % 64) / 64.0;
        Query q;
        q.ray = Ray(lo + Vec3(u * size[0], u * size[1], (i % 2 ? u : w) * size[2]),
                    kDirections[i % std::size(kDirections)]);
        queries.push_back(q);
    }
    return queries;
}

/// Rays that cross a plane of the grid on one axis and a plane on another at
/// once, at parameter 4, 16 or 40 exactly, with the planes' parameters worked out as
/// the walk works them out: every such tie is kept, the rest dropped.
std::vector<Query> tiedQueries(const SurfaceList& list, const UniformGrid& grid, uint64_t seed) {
    const AABBox bounds = PreparedScene(list).bounds();
    const int* n = grid.statistics().resolution;
    double size[3];
    for (int a = 0; a < 3; ++a)
        size[a] = (bounds.max[a] - bounds.min[a]) / n[a];
    auto plane = [&](int a, int k) { return bounds.min[a] + k * size[a]; };
    static const double kAt[] = {4.0, 16.0, 40.0};
    std::mt19937_64 rng(seed);
    std::vector<Query> queries;
    for (int i = 0; queries.size() < 600 && i < 20000; ++i) {
        const int a = int(rng() % 3), b = (a + 1 + int(rng() % 2)) % 3, c = 3 - a - b;
        const double sa = rng() % 2 ? 1.0 : -1.0, sb = rng() % 2 ? 1.0 : -1.0;
        // Half of them on the planes between blocks of four cells.
        const unsigned every = i % 2 ? 1u : 4u;
        const int ka = int(every * (1 + rng() % ((unsigned(n[a]) - 1) / every)));
        const int kb = int(every * (1 + rng() % ((unsigned(n[b]) - 1) / every)));
        const double at = kAt[i % std::size(kAt)];
        Query q;
        q.ray.origin[a] = plane(a, ka) - at * sa;
        q.ray.origin[b] = plane(b, kb) - at * sb;
        q.ray.origin[c] = plane(c, int(rng() % unsigned(n[c]))) + 0.3 * size[c];
        q.ray.direction[a] = sa;
        q.ray.direction[b] = sb;
        q.ray.direction[c] = (rng() % 3) * 0.25;
        if ((plane(a, ka) - q.ray.origin[a]) / sa == at &&
            (plane(b, kb) - q.ray.origin[b]) / sb == at)
            queries.push_back(q);
    }
    return queries;
}

} // namespace

TEST(UniformGrid, PassingManyEmptyBlocksAtOnceVisitsTheCellsOfTheWalkBlockByBlock) {
    const struct {
        const char* name;
        void (*build)(Scene&);
    } scenes[] = {
        {"spheres in the corners of a cube", cornerClusters},
        {"a hollow sphere of triangles", hollowShell},
        {"the random scene", [](Scene& s) { randomScene(s, 5, 1500); }},
    };
    for (const auto& scene : scenes) {
        Scene s;
        scene.build(s);
        s.list.updateBoundingBox();
        const AABBox box = s.list.boundingBox;
        std::vector<Query> queries = randomQueries(s.list, box, 300, 4);
        const std::vector<Query> diagonal = diagonalQueries(box, 6);
        queries.insert(queries.end(), diagonal.begin(), diagonal.end());
        const UniformGrid blockByBlock(&s.list, 0);
        ASSERT_GE(blockByBlock.statistics().resolution[0], 24) << scene.name;
        const std::vector<Query> tied = tiedQueries(s.list, blockByBlock, 8);
        ASSERT_GE(tied.size(), 300u) << scene.name;
        queries.insert(queries.end(), tied.begin(), tied.end());
        for (unsigned reach = 1; reach <= UniformGrid::kMaxEmptyReach; ++reach) {
            const UniformGrid grid(&s.list, reach);
            EXPECT_EQ(countDisagreements(s.list, grid, queries), 0)
                << scene.name << ", reach " << reach;
            int differentWalks = 0, differentShadows = 0;
            for (const Query& q : queries) {
                RayCounters want, got;
                TracingContext a = sentinelContext(), b = sentinelContext();
                blockByBlock.intersect(q.ray, q.tmin, q.tmax, a, want);
                grid.intersect(q.ray, q.tmin, q.tmax, b, got);
                const bool same = want.nodesVisited == got.nodesVisited &&
                                  want.primitivesTested == got.primitivesTested;
                if (!same && ++differentWalks <= 3)
                    ADD_FAILURE() << scene.name << ", reach " << reach << ", " << describe(q)
                                  << ": cells " << got.nodesVisited << " against "
                                  << want.nodesVisited << ", tests " << got.primitivesTested
                                  << " against " << want.primitivesTested;
                differentShadows += grid.occluded(q.ray, q.tmin, q.tmax) !=
                                    s.list.occludedAll(q.ray, q.tmin, q.tmax);
            }
            EXPECT_EQ(differentWalks, 0) << scene.name << ", reach " << reach;
            EXPECT_EQ(differentShadows, 0) << scene.name << ", reach " << reach;
        }
    }
}
