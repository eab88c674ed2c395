/*
 * Checks the triangle mesh at its edges: selection through a SurfaceList, movement, shader lookup,
 * rescaling and ray hits. Two helpers build small meshes from vertex and index lists, and each
 * test hands its mesh either to a list or to a unique_ptr. Expected values are mostly compared
 * exactly, so the inputs are picked to give results that can be worked out by hand. The hit tests
 * fire single rays at one or two triangles and read the distance, normal and shader from the
 * TracingContext.
 */
#include "scene/TriangleSoup.h"

#include "render/PhongShader.h"
#include "scene/Sphere.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Normal indices of -1 give a triangle no vertex normals, so a hit on it reports the face normal.
constexpr int kNoNormals[3] = {-1, -1, -1};

/// A mesh over the given vertices with one triangle per consecutive index triple.
TriangleSoup* makeMesh(std::vector<Vec3> vertices, const std::vector<int>& corners) {
    // The caller takes ownership of the returned mesh.
    auto* mesh = new TriangleSoup();
    mesh->vertices = std::move(vertices);
    // Writing i + 2 on the left avoids unsigned wrap-around for lists shorter than two, and it
    // drops an incomplete last triple: with 5 indices only the first triangle is added.
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
        mesh->addTriangle(&corners[i], kNoNormals);
    return mesh;
}

/// The unit right triangle in the plane z = 0.
TriangleSoup* unitTriangle() {
    return makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
}

} // namespace

TEST(TriangleSoup, SelectNextMovesPastTheWholeMesh) {
    SurfaceList list;
    TriangleSoup* mesh =
        makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 2, 0, 3, 2});
    list.addSurface(mesh);
    auto* sphere = new Sphere(Vec3(5, 0, 0), 1);
    list.addSurface(sphere);
    // The mesh enters the list as one surface per triangle: 3 triangles + 1 sphere = 4.
    ASSERT_EQ(list.surfaces.size(), 4u);

    Surface* first = list.surfaces[0].get();
    EXPECT_EQ(list.selectNext(), first);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(list.surfaces[size_t(i)]->getSelected()) << "triangle " << i;
    // One step goes from the first triangle to the sphere, since triangles 1 and 2 belong to the
    // mesh that is already selected.
    EXPECT_EQ(list.selectNext(), sphere);
    EXPECT_FALSE(mesh->selected);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(list.surfaces[size_t(i)]->getSelected()) << "triangle " << i;
    // After the last surface the selection wraps round to the start.
    EXPECT_EQ(list.selectNext(), first);
    EXPECT_TRUE(mesh->selected);
    EXPECT_FALSE(sphere->getSelected());
}

TEST(TriangleSoup, SelectNextWithOnlyTheMeshReselectsIt) {
    SurfaceList list;
    list.addSurface(makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 1}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.selectNext(), list.surfaces[0].get());
        EXPECT_TRUE(list.triangleSoups[0]->selected);
    }
}

TEST(TriangleSoup, TranslateRelativeMovesByTheChangeSinceSelection) {
    std::unique_ptr<TriangleSoup> mesh(unitTriangle());
    Triangle* t = mesh->triangles[0];
    t->setSelected(true);
    t->translate(1, 0, 0);
    // The argument is the whole offset since selection, not a further step: this call moves the
    // mesh by 3 - 1 = 2, so vertex 1 ends at 1 + 3 = 4 and not at 5.
    t->translate(3, 0, 0);
    EXPECT_EQ(mesh->vertices[1], Vec3(4, 0, 0));
    EXPECT_EQ(mesh->lastTranslation, Vec3(3, 0, 0));
    t->setSelected(false);
    t->setSelected(true); // selecting again starts the offset from zero
    EXPECT_EQ(mesh->lastTranslation, Vec3(0, 0, 0));
    t->translate(1, 0, 0);
    EXPECT_EQ(mesh->vertices[0], Vec3(4, 0, 0));
    EXPECT_EQ(mesh->vertices[1], Vec3(5, 0, 0));
    // Starting from 9 shows that getTranslation really writes its outputs; it reports zero even
    // though the mesh has moved 4 units by now.
    float x = 9, y = 9, z = 9;
    t->getTranslation(&x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
}

TEST(TriangleSoup, GetShaderFollowsTheRuns) {
    PhongShader fallback, a, b, c;
    std::unique_ptr<TriangleSoup> mesh(unitTriangle());
    mesh->defaultShader = &fallback;
    for (int k : {0, 1, 7})
        EXPECT_EQ(mesh->getShader(k), &fallback);
    // A run lasts until the next one starts, and the last run is open-ended: index 100 still gets
    // b although its entry says 9.
    mesh->materials = {{&a, 0, 2}, {&b, 2, 9}};
    EXPECT_EQ(mesh->getShader(0), &a);
    EXPECT_EQ(mesh->getShader(1), &a);
    EXPECT_EQ(mesh->getShader(2), &b);
    EXPECT_EQ(mesh->getShader(100), &b);
    // Runs starting at 2: indices before them take the default; of runs with the
    // same start the last wins.
    mesh->materials = {{&a, 2, 2}, {&c, 2, 4}, {&b, 4, 5}};
    EXPECT_EQ(mesh->getShader(1), &fallback);
    EXPECT_EQ(mesh->getShader(2), &c);
    EXPECT_EQ(mesh->getShader(3), &c);
    EXPECT_EQ(mesh->getShader(4), &b);
}

TEST(TriangleSoup, UnitizeScalesAboutTheOrigin) {
    std::unique_ptr<TriangleSoup> mesh(makeMesh({{0, 0, 0}, {2, 4, 1}, {1, 1, 1}}, {0, 1, 2}));
    // One factor serves all axes: the largest extent is 4, so (2, 4, 1) becomes (0.5, 1, 0.25).
    mesh->unitizeMax();
    EXPECT_EQ(mesh->vertices[1], Vec3(0.5, 1, 0.25));
    EXPECT_EQ(mesh->vertices[2], Vec3(0.25, 0.25, 0.25));

    std::unique_ptr<TriangleSoup> box(makeMesh({{1, 2, 4}, {3, 6, 8}, {1, 2, 4}}, {0, 1, 2}));
    // Here each axis has its own factor. The extents are 2, 4 and 4, so (1, 2, 4) becomes (0.5,
    // 0.5, 1); the box is not moved to the origin.
    box->unitize();
    EXPECT_EQ(box->vertices[0], Vec3(0.5, 0.5, 1));
    EXPECT_EQ(box->vertices[1], Vec3(1.5, 1.5, 2));
}

TEST(TriangleSoup, UnitizeLeavesZeroExtentsUnscaled) {
    std::unique_ptr<TriangleSoup> flat(makeMesh({{0, 0, 3}, {2, 0, 3}, {0, 4, 3}}, {0, 1, 2}));
    // The z extent is 0 and dividing by it would give infinities, so z stays 3 while x is divided
    // by 2 and y by 4.
    flat->unitize();
    EXPECT_EQ(flat->vertices[1], Vec3(1, 0, 3));
    EXPECT_EQ(flat->vertices[2], Vec3(0, 1, 3));

    std::unique_ptr<TriangleSoup> point(makeMesh({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 1, 2}));
    point->unitizeMax();
    EXPECT_EQ(point->vertices[0], Vec3(1, 2, 3));
}

class TriangleIntersect : public testing::Test {
protected:
    std::unique_ptr<TriangleSoup> mesh{unitTriangle()};
    PhongShader material;
    TracingContext ctx;

    void SetUp() override { mesh->defaultShader = &material; }
    const Triangle& tri() const { return *mesh->triangles[0]; }
};

TEST_F(TriangleIntersect, HitsFromEitherSideWithTheSameFaceNormal) {
    const Vec3 centre(1.0 / 3, 1.0 / 3, 0);
    for (double side : {1.0, -1.0}) {
        SCOPED_TRACE(side);
        TracingContext c;
        // The ray starts 2 units off the plane with a unit direction, hence t = 2. From below the
        // normal is still +z: it is not turned towards the ray.
        ASSERT_TRUE(tri().intersect(Ray(centre + Vec3(0, 0, 2 * side), Vec3(0, 0, -side)), 0.001,
                                    FLT_MAX, c));
        EXPECT_DOUBLE_EQ(c.t, 2.0);
        EXPECT_EQ(c.normal, Vec3(0, 0, 1));
        EXPECT_EQ(c.shader, &material);
    }
}

TEST_F(TriangleIntersect, BoundsAreInclusive) {
    const Ray down(Vec3(0.25, 0.25, 2), Vec3(0, 0, -1)); // hits at t = 2 exactly
    EXPECT_TRUE(tri().intersect(down, 0.001, 2.0, ctx));
    EXPECT_TRUE(tri().intersect(down, 2.0, 5.0, ctx));
    TracingContext untouched;
    // A marker value that a miss must leave in place.
    untouched.t = -7;
    EXPECT_FALSE(tri().intersect(down, 0.001, 1.999, untouched));
    EXPECT_FALSE(tri().intersect(down, 2.001, 5.0, untouched));
    EXPECT_EQ(untouched.t, -7);
}

TEST_F(TriangleIntersect, RayInThePlaneMisses) {
    // The ray crosses the triangle's area but runs perpendicular to its normal, so there is no
    // single crossing point.
    EXPECT_FALSE(tri().intersect(Ray(Vec3(-1, 0.25, 0), Vec3(1, 0, 0)), 0.001, FLT_MAX, ctx));
}

TEST_F(TriangleIntersect, BarycentricToleranceAroundTheEdges) {
    // At x = 1.0005 the first corner's weight is -0.0005 and still accepted; at 1.002 it is -0.002
    // and rejected.
    EXPECT_TRUE(tri().intersect(Ray(Vec3(1.0005, 0, 1), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
    EXPECT_FALSE(tri().intersect(Ray(Vec3(1.002, 0, 1), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
    EXPECT_FALSE(tri().intersect(Ray(Vec3(-0.002, 0.5, 1), Vec3(0, 0, -1)), 0.001, FLT_MAX, ctx));
}

TEST(TriangleSoupEdges, RayAlongASharedEdgeHitsAtLeastOneTriangle) {
    // A unit square split along its diagonal; rays crossing exactly on the
    // diagonal must not slip between the two halves.
    std::unique_ptr<TriangleSoup> quad(
        makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}));
    for (double s : {0.1, 1.0 / 3, 0.5, 0.7071067811865476, 0.99}) {
        TracingContext ctx;
        const Ray r(Vec3(s, s, 1), Vec3(0.0, 0.0, -1));
        // Both halves may accept the ray; only a miss by both would leave a gap.
        const bool hit = quad->triangles[0]->intersect(r, 0.001, FLT_MAX, ctx) ||
                         quad->triangles[1]->intersect(r, 0.001, FLT_MAX, ctx);
        EXPECT_TRUE(hit) << s;
    }
}

TEST(TriangleSoupEdges, InterpolatedNormalIsRenormalised) {
    std::unique_ptr<TriangleSoup> mesh(new TriangleSoup());
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->normals = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    const int v[3] = {0, 1, 2};
    mesh->addTriangle(v, v);
    TracingContext ctx;
    ASSERT_TRUE(mesh->triangles[0]->intersect(Ray(Vec3(1.0 / 3, 1.0 / 3, 1), Vec3(0, 0, -1)), 0.001,
                                              FLT_MAX, ctx));
    // At the centroid the three normals average to (1/3, 1/3, 1/3), of length about 0.577; scaling
    // to unit length gives 1/sqrt(3) per component.
    const double k = 1.0 / std::sqrt(3.0);
    EXPECT_NEAR(ctx.normal[0], k, 1e-15);
    EXPECT_NEAR(ctx.normal[1], k, 1e-15);
    EXPECT_NEAR(ctx.normal[2], k, 1e-15);
}

TEST(TriangleSoupEdges, FaceNormalIsDividedByItsLengthOnceMore) {
    // n = (e1 x e2) / |e1 x e2|, and the hit's normal is n divided by its
    // length again; for most tilted triangles that moves n by rounding.
    int moved = 0;
    for (int i = 1; i <= 200; ++i) {
        const Vec3 p1(1.0 + 0.013 * i, 0.1 * (i % 7), 0.37 * (i % 5));
        const Vec3 p2(0.2 * (i % 3), 1.0 + 0.029 * i, 0.11 * i);
        std::unique_ptr<TriangleSoup> mesh(makeMesh({{0, 0, 0}, p1, p2}, {0, 1, 2}));
        const Vec3 once = normalize(cross(p1, p2));
        const Vec3 twice = normalize(once);
        const Vec3 centre = (p1 + p2) * (1.0 / 3);
        TracingContext ctx;
        // The ray starts one unit from the centroid along the normal and travels straight back to
        // it.
        ASSERT_TRUE(
            mesh->triangles[0]->intersect(Ray(centre + once, -1.0 * once), 0.001, FLT_MAX, ctx));
        // Compared exactly, because a tolerance would hide the rounding difference this test is
        // about.
        EXPECT_EQ(ctx.normal, twice) << i;
        moved += !(twice == once);
    }
    // Keeps the test meaningful: if both normals were equal for nearly all triangles, the
    // comparison above could not tell one division from two.
    EXPECT_GT(moved, 10) << "too few triangles where the second division shows";
}
