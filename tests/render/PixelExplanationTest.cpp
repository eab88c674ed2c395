#include "render/PixelExplanation.h"

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/ExplanationJson.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"
#include "support/TempFolder.h"

#include <QImage>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const AcceleratorType kAccelerators[] = {NO_ACCELERATION, AABB_TREE, KD_TREE, UNIFORM_GRID,
                                         LIGHT_BUFFER};

// Materials of the small scenes: a mirror, glass of index 1.5 that reflects a
// little, and a matt white.
const std::string kMaterials =
    "<materials>\n"
    "<material id='0' type='phong' ambient='0.05 0 0' specular='1 1 1' refractive='0 0 0' "
    "refractiveIndex='1' diffuse='0 0 0' shininess='10'/>\n"
    "<material id='1' type='phong' ambient='0 0 0' specular='0.1 0.1 0.1' "
    "refractive='0.9 0.9 0.9' refractiveIndex='1.5' diffuse='0 0 0' shininess='50'/>\n"
    "<material id='2' type='phong' ambient='0.1 0.1 0.1' specular='0 0 0' refractive='0 0 0' "
    "refractiveIndex='1' diffuse='0.8 0.8 0.8' shininess='1'/>\n"
    "<background color='0.2 0.4 0.6'/>\n"
    "</materials>\n";

// A camera at the origin looking down -z; in a 2 x 2 image pixel (0, 0)
// samples the window's centre, so its ray runs along -z, pixel (1, 0) along
// (2, 0, -1) and pixel (1, 1) along (2, -2, -1).
const std::string kAxisCamera =
    "<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n";

std::string scene(const std::string& camera, const std::string& geometry,
                  const std::string& lights = "") {
    return "<scene>\n" + camera + kMaterials + "<geometry>\n" + geometry + "</geometry>\n" +
           "<lights>\n" + lights + "</lights>\n</scene>\n";
}

// A mirror ball straight ahead; behind the camera nothing.
const std::string kMirror =
    scene(kAxisCamera,
          "<surface type='sphere'><sphere center='0 0 -5' radius='1' materialId='0'/></surface>\n");

// The camera inside a block of glass whose face is the plane z = -1 with its
// normal pointing away from the camera: every ray meets the face from inside.
// Head-on it refracts out; at atan 2 = 63 degrees from the normal (beyond the
// critical angle of 41.8 degrees) it is totally reflected.
const std::string kInsideGlass =
    scene(kAxisCamera,
          "<surface type='plane'><plane pos='0 0 -1' normal='0 0 -1' materialId='1'/></surface>\n");

// A floor seen from above with a ball between the point seen and the point
// light right above it. An element of an unknown type and a light of an
// unknown type come first: the loader skips them, so they get no index.
const std::string kShadow = scene(
    "<camera pos='0 1 0' dir='0 -1 -4' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n",
    "<surface type='cone'><cone radius='1'/></surface>\n"
    "<surface type='plane'><plane pos='0 -1 0' normal='0 1 0' materialId='2'/></surface>\n"
    "<surface type='sphere'><sphere center='0 2 -4' radius='0.5' materialId='2'/></surface>\n",
    "<light type='spotLight' position='0 5 -4' color='1 1 1'/>\n"
    "<light type='pointLight' position='0 5 -4' color='3 3 3'/>\n"
    "<light type='directionalLight' direction='1 1 0' color='0.5 0.5 0.5'/>\n");

// Three triangles side by side in the plane z = -3 (the middle one around the
// axis) after a sphere out of sight, so the mesh is surface 1 and its middle
// triangle is the third surface of the container's list. A floor below it
// is shadowed by it from a light straight above.
const std::string kStrip = "v -3 -1 -3\nv -1 -1 -3\nv -1 1 -3\nv 1 -1 -3\nv 1 1 -3\n"
                           "v 3 -1 -3\nv 3 1 -3\nv -3 1 -3\n"
                           "f 1 2 8\nf 2 4 3\nf 4 6 5\n";
const std::string kMeshScene =
    scene(kAxisCamera,
          "<surface type='sphere'><sphere center='0 0 50' radius='1' materialId='2'/></surface>\n"
          "<surface type='meshfile'><meshfile filename='strip.obj' unitize='0' scale='1 1 1' "
          "position='0 0 0' materialId='2'/></surface>\n",
          "<light type='pointLight' position='0 0 5' color='1 1 1'/>\n");
const std::string kMeshShadow =
    scene("<camera pos='0 4 0' dir='0 -5 -3' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n",
          "<surface type='plane'><plane pos='0 -5 0' normal='0 1 0' materialId='2'/></surface>\n"
          "<surface type='meshfile'><meshfile filename='flat.obj' unitize='0' scale='1 1 1' "
          "position='0 0 0' materialId='2'/></surface>\n",
          "<light type='pointLight' position='0 10 -3' color='10 10 10'/>\n");
// Two triangles in the plane y = 0 around (0, 0, -3), facing up.
const std::string kFlat = "v -1 0 -2\nv 1 0 -2\nv 1 0 -4\nv -1 0 -4\nf 1 2 3\nf 1 3 4\n";

std::string bundled(const char* name) {
    return (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / name).string();
}

/// A scene loaded as the programs load it, with a temp folder for its meshes.
class Loaded {
    TempFolder temp_;

public:
    SceneDocument document;
    Raytracer& tracer = document.tracer();
    SurfaceList& list = document.scene();
    std::vector<Shader*>& shaders = document.materials();

    /// `source` is a bundled scene's path, or scene text (starting with '<').
    explicit Loaded(const std::string& source) {
        temp_.write("strip.obj", kStrip);
        temp_.write("flat.obj", kFlat);
        MessageLog log;
        const std::string path = (temp_.path() / "scene.xml").string();
        status = source.starts_with("<") ? loadSceneText(source, path.c_str(), document, &log)
                                         : loadScene(source.c_str(), document, &log);
        tracer.setThreadCount(3);
    }

    QImage render(AcceleratorType accel, int width, int height, unsigned depth) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        tracer.render(&list, depth, &image, RENDER_TIMED, accel);
        return image;
    }

    SceneLoadStatus status;
};

/// One pixel of the table, and what its explanation must say beyond what
/// every explanation must (see the test).
struct Case {
    const char* name;
    std::string scene;
    int width, height, i, j;
    unsigned depth;
    std::function<void(const PixelExplanation&)> expect;
};

/// The nodes of a tree in the order the tracer records the ray display's
/// segments: a ray's children first, then the ray.
void postOrder(const ExplainedRay& r, std::vector<const ExplainedRay*>& out) {
    for (const ExplainedRay& c : r.children)
        postOrder(c, out);
    out.push_back(&r);
}

bool sameBits(const Vec3& a, const Vec3& b) {
    for (int k = 0; k < 3; ++k)
        if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k]))
            return false;
    return true;
}

bool sameBits(const Color3& a, const Color3& b) {
    return sameBits(Vec3(a.r, a.g, a.b), Vec3(b.r, b.g, b.b));
}

/// The ray's colour summed from the recorded terms in the tracer's order; it
/// must be the recorded colour to the bit, or a term is missing or misplaced.
Color3 recomposed(const ExplainedRay& r) {
    if (!r.hit)
        return *r.background;
    Color3 c = r.ambient;
    for (const ExplainedRay::LightSample& l : r.lights)
        if (!l.blocked)
            c += l.term;
    std::size_t child = 0;
    if (r.reflectWeight)
        c += (r.reflectCutOff ? Color3() : r.children.at(child++).color) * *r.reflectWeight;
    if (r.refractWeight)
        c += (r.refractCutOff ? Color3() : r.children.at(child++).color) * *r.refractWeight;
    return c;
}

/// Checks what holds for every node: the spawned rays are the ones named,
/// terms add up, a light's parts make its term.
void expectConsistent(const ExplainedRay& r, unsigned depth) {
    EXPECT_EQ(r.depth, depth);
    EXPECT_EQ(r.tmin, 0.001);
    EXPECT_TRUE(sameBits(recomposed(r), r.color)) << rayKindName(r.kind) << " at depth " << depth;
    std::vector<RayKind> kinds;
    if (r.reflectWeight && !r.reflectCutOff)
        kinds.push_back(RayKind::Reflected);
    if (r.refractWeight && !r.refractCutOff)
        kinds.push_back(RayKind::Refracted);
    ASSERT_EQ(r.children.size(), kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k)
        EXPECT_EQ(r.children[k].kind, kinds[k]);
    EXPECT_EQ(r.reflectCutOff || r.refractCutOff,
              depth == 1 && (r.reflectWeight || r.refractWeight));
    EXPECT_FALSE(r.totalInternalReflection && r.refractWeight);
    for (const ExplainedRay::LightSample& l : r.lights) {
        EXPECT_TRUE(sameBits(l.origin, r.hit->point));
        if (l.blocked || !l.facing)
            continue;
        for (double part :
             {l.diffuse.r + l.specular.r - l.term.r, l.diffuse.g + l.specular.g - l.term.g,
              l.diffuse.b + l.specular.b - l.term.b})
            EXPECT_NEAR(part, 0.0, 1e-12);
    }
    for (const ExplainedRay& c : r.children) {
        EXPECT_TRUE(sameBits(c.origin, r.hit->point));
        expectConsistent(c, depth - 1);
    }
}

/// The first node, depth first, for which `pick` holds.
const ExplainedRay* find(const ExplainedRay& r,
                         const std::function<bool(const ExplainedRay&)>& pick) {
    if (pick(r))
        return &r;
    for (const ExplainedRay& c : r.children)
        if (const ExplainedRay* found = find(c, pick))
            return found;
    return nullptr;
}

/// The explanation's JSON without the blockers: the light buffer may name
/// another blocker than the nearest when there are several.
std::string withoutBlockers(PixelExplanation e) {
    std::function<void(ExplainedRay&)> strip = [&](ExplainedRay& r) {
        for (ExplainedRay::LightSample& l : r.lights)
            l.blocker = {}, l.blockerT = 0.0;
        for (ExplainedRay& c : r.children)
            strip(c);
    };
    if (e.ray)
        strip(*e.ray);
    return explanationJson(e);
}

const ExplainedRay& child(const ExplainedRay& r, std::size_t k) {
    return r.children.at(k);
}

} // namespace

// The explanation is recorded by the tracer itself, so for every accelerator
// its 8-bit value is the rendered pixel and its hit points are the ray
// display's segments, and the surfaces it names are those the scene file lists.
TEST(PixelExplanation, TableOfPixelsAgreesWithTheRenderAndNamesWhatWasHit) {
    // Numbers in a scene file are read in single precision.
    const Color3 background(0.2f, 0.4f, 0.6f);
    const std::vector<Case> cases = {
        {"mirror reflects into the background", kMirror, 2, 2, 0, 0, 10,
         [&](const PixelExplanation& e) {
             const ExplainedRay& r = *e.ray;
             ASSERT_TRUE(r.hit);
             EXPECT_EQ(r.hit->surface.index, 0);
             EXPECT_EQ(r.hit->surface.type, "sphere");
             EXPECT_EQ(r.hit->surface.triangle, -1);
             EXPECT_EQ(r.hit->material, 0);
             EXPECT_EQ(r.hit->t, 4.0);
             EXPECT_FALSE(r.hit->inside);
             ASSERT_EQ(r.children.size(), 1u);
             EXPECT_FALSE(child(r, 0).hit);
             EXPECT_TRUE(sameBits(*child(r, 0).background, background));
             EXPECT_EQ(child(r, 0).direction, Vec3(0, 0, 1));
             EXPECT_EQ(e.rgb8, (std::array<int, 3>{63, 102, 153}));
         }},
        {"a miss takes the background", kMirror, 2, 2, 1, 1, 10,
         [&](const PixelExplanation& e) {
             EXPECT_FALSE(e.ray->hit);
             EXPECT_TRUE(e.ray->lights.empty());
             EXPECT_EQ(e.rgb8, (std::array<int, 3>{51, 102, 153}));
         }},
        {"the depth limit cuts the mirror ray off", kMirror, 2, 2, 0, 0, 1,
         [&](const PixelExplanation& e) {
             EXPECT_TRUE(e.ray->reflectWeight);
             EXPECT_TRUE(e.ray->reflectCutOff);
             EXPECT_TRUE(e.ray->children.empty());
             EXPECT_EQ(e.rgb8, (std::array<int, 3>{12, 0, 0}));
         }},
        {"depth 0 traces nothing", kMirror, 2, 2, 0, 0, 0,
         [&](const PixelExplanation& e) {
             EXPECT_FALSE(e.ray);
             EXPECT_EQ(e.rgb8, (std::array<int, 3>{0, 0, 0}));
         }},
        {"head-on from inside glass the ray refracts out", kInsideGlass, 2, 2, 0, 0, 10,
         [&](const PixelExplanation& e) {
             const ExplainedRay& r = *e.ray;
             ASSERT_TRUE(r.hit);
             EXPECT_TRUE(r.hit->inside);
             EXPECT_EQ(r.hit->surface.type, "plane");
             EXPECT_EQ(r.hit->normal, Vec3(0, 0, -1));
             EXPECT_FALSE(r.totalInternalReflection);
             ASSERT_EQ(r.children.size(), 2u);
             EXPECT_EQ(child(r, 1).kind, RayKind::Refracted);
             EXPECT_FALSE(child(r, 1).hit);
         }},
        {"steeply from inside glass it is totally reflected", kInsideGlass, 2, 2, 1, 0, 10,
         [&](const PixelExplanation& e) {
             const ExplainedRay& r = *e.ray;
             ASSERT_TRUE(r.hit);
             EXPECT_TRUE(r.hit->inside);
             EXPECT_TRUE(r.totalInternalReflection);
             EXPECT_FALSE(r.refractWeight);
             ASSERT_EQ(r.children.size(), 1u);
             EXPECT_EQ(child(r, 0).kind, RayKind::Reflected);
         }},
        {"the ball shadows the floor from the point light", kShadow, 2, 2, 0, 0, 10,
         [&](const PixelExplanation& e) {
             const ExplainedRay& r = *e.ray;
             ASSERT_TRUE(r.hit);
             EXPECT_EQ(r.hit->surface.index, 0);
             EXPECT_EQ(r.hit->surface.type, "plane");
             ASSERT_EQ(r.lights.size(), 2u);
             EXPECT_EQ(r.lights[0].light, 0u);
             EXPECT_TRUE(r.lights[0].blocked);
             EXPECT_EQ(r.lights[0].blocker.index, 1);
             EXPECT_EQ(r.lights[0].blocker.type, "sphere");
             EXPECT_NEAR(r.lights[0].blockerT, 2.5 / 6.0, 1e-12);
             EXPECT_EQ(r.lights[0].maxT, 1.0);
             EXPECT_EQ(r.lights[1].light, 1u);
             EXPECT_FALSE(r.lights[1].blocked);
             EXPECT_TRUE(r.lights[1].facing);
         }},
        {"a mesh triangle is named by its mesh and its index", kMeshScene, 2, 2, 0, 0, 10,
         [&](const PixelExplanation& e) {
             const ExplainedRay& r = *e.ray;
             ASSERT_TRUE(r.hit);
             EXPECT_EQ(r.hit->surface.index, 1);
             EXPECT_EQ(r.hit->surface.type, "meshfile");
             EXPECT_EQ(r.hit->surface.triangle, 1);
             EXPECT_EQ(r.hit->t, 3.0);
             EXPECT_FALSE(r.lights.at(0).blocked);
         }},
        {"a mesh triangle shadows the floor", kMeshShadow, 2, 2, 0, 0, 10,
         [&](const PixelExplanation& e) {
             const ExplainedRay& r = *e.ray;
             ASSERT_TRUE(r.hit);
             EXPECT_EQ(r.hit->surface.index, 0);
             EXPECT_TRUE(r.lights.at(0).blocked);
             EXPECT_EQ(r.lights[0].blocker.index, 1);
             EXPECT_EQ(r.lights[0].blocker.type, "meshfile");
             EXPECT_GE(r.lights[0].blocker.triangle, 0);
             EXPECT_NEAR(r.lights[0].blockerT, 1.0 / 3.0, 1e-12);
         }},
        {"demo: glass sphere, in and out again, with shadow rays", bundled("demo.xml"), 64, 64, 30,
         30, 3,
         [&](const PixelExplanation& e) {
             const ExplainedRay& r = *e.ray;
             ASSERT_TRUE(r.hit);
             EXPECT_EQ(r.hit->surface.index, 2);
             EXPECT_EQ(r.hit->material, 3);
             EXPECT_FALSE(r.hit->inside);
             EXPECT_EQ(r.lights.size(), 2u);
             ASSERT_EQ(r.children.size(), 2u);
             const ExplainedRay& in = child(r, 1);
             ASSERT_TRUE(in.hit);
             EXPECT_EQ(in.hit->surface.index, 2);
             EXPECT_TRUE(in.hit->inside);
             // Inside the sphere both shadow rays meet the sphere itself.
             for (const ExplainedRay::LightSample& l : in.lights) {
                 EXPECT_TRUE(l.blocked);
                 EXPECT_EQ(l.blocker.index, 2);
             }
             EXPECT_EQ(child(in, 1).kind, RayKind::Refracted);
         }},
        {"refraction scene: totally reflected in the prism", bundled("refraction.xml"), 64, 64, 42,
         29, 3,
         [&](const PixelExplanation& e) {
             const ExplainedRay* total =
                 find(*e.ray, [](const ExplainedRay& r) { return r.totalInternalReflection; });
             ASSERT_NE(total, nullptr);
             EXPECT_EQ(total->hit->surface.type, "meshfile");
             EXPECT_TRUE(total->hit->inside);
         }},
        {"mesh scene: a vase triangle", bundled("mesh.xml"), 48, 48, 14, 24, 10,
         [&](const PixelExplanation& e) {
             ASSERT_TRUE(e.ray->hit);
             EXPECT_EQ(e.ray->hit->surface.type, "meshfile");
             EXPECT_EQ(e.ray->hit->surface.index, 1);
             EXPECT_GE(e.ray->hit->surface.triangle, 0);
         }},
        {"torus scene: the torus", bundled("torus.xml"), 48, 48, 24, 24, 10,
         [&](const PixelExplanation& e) {
             ASSERT_TRUE(e.ray->hit);
             EXPECT_EQ(e.ray->hit->surface.type, "torus");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded scene(c.scene);
        ASSERT_TRUE(scene.status.ok) << scene.status.report;
        std::string reference;
        for (AcceleratorType accel : kAccelerators) {
            SCOPED_TRACE("accelerator " + std::to_string(int(accel)));
            const QImage image = scene.render(accel, c.width, c.height, c.depth);
            const PixelExplanation e =
                PixelExplanation::record(scene.tracer, scene.list, scene.shaders, accel, c.i, c.j,
                                         c.width, c.height, c.depth);
            const QRgb pixel = image.pixel(c.i, c.j);
            EXPECT_EQ(e.rgb8, (std::array<int, 3>{qRed(pixel), qGreen(pixel), qBlue(pixel)}));
            EXPECT_EQ(e.column, c.i);
            EXPECT_EQ(e.row, c.j);
            c.expect(e);
            if (!e.ray)
                continue;
            expectConsistent(*e.ray, c.depth);

            // The ray display's segments of the pixel, deepest first: each
            // node's ray from its origin to its hit (a miss: far along it).
            RayArray rays;
            scene.tracer.traceRay(&scene.list,
                                  scene.tracer.primaryRays(c.width, c.height).ray(c.i, c.j),
                                  c.depth, &rays);
            std::vector<const ExplainedRay*> nodes;
            postOrder(*e.ray, nodes);
            ASSERT_EQ(nodes.size(), rays.size());
            for (std::size_t k = 0; k < rays.size(); ++k) {
                const ExplainedRay& n = *nodes[k];
                EXPECT_TRUE(sameBits(rays[k].start, n.origin)) << "segment " << k;
                EXPECT_TRUE(
                    sameBits(rays[k].end, n.hit ? n.hit->point : n.origin + 10000.0 * n.direction))
                    << "segment " << k;
            }

            // Every structure gives the same tree to the bit, blockers aside.
            const std::string json = withoutBlockers(e);
            if (reference.empty())
                reference = json;
            EXPECT_EQ(json, reference);
        }
    }
}

// Supersampled, a pixel's value is the mean of its samples: the explanation
// keeps that value, the rendered one, and shows the path of the first sample,
// the one the ray display shows.
TEST(PixelExplanation, SupersampledPixelShowsItsFirstSampleAndKeepsItsValue) {
    Loaded scene(bundled("demo.xml"));
    ASSERT_TRUE(scene.status.ok) << scene.status.report;
    scene.tracer.setSamplesPerSide(3);
    constexpr int kSide = 24;
    int differing = 0; // pixels whose first sample alone would give another value
    for (AcceleratorType accel : kAccelerators) {
        SCOPED_TRACE("accelerator " + std::to_string(int(accel)));
        const QImage image = scene.render(accel, kSide, kSide, 10);
        for (int k = 0; k < kSide * kSide; k += 37) {
            const int i = k % kSide, j = k / kSide;
            const PixelExplanation e = PixelExplanation::record(
                scene.tracer, scene.list, scene.shaders, accel, i, j, kSide, kSide, 10);
            const QRgb pixel = image.pixel(i, j);
            EXPECT_EQ(e.rgb8, (std::array<int, 3>{qRed(pixel), qGreen(pixel), qBlue(pixel)}))
                << i << "," << j;
            EXPECT_EQ(e.samples, 9);
            ASSERT_TRUE(e.ray);
            const Ray first = scene.tracer.primaryRays(kSide, kSide).ray(i, j);
            EXPECT_TRUE(sameBits(e.ray->origin, first.origin));
            EXPECT_TRUE(sameBits(e.ray->direction, first.direction));
            const Color3& c = e.ray->color;
            differing += std::array<int, 3>{Raytracer::toByte(c.r), Raytracer::toByte(c.g),
                                            Raytracer::toByte(c.b)} != e.rgb8;
        }
    }
    EXPECT_GT(differing, 0) << "no pixel tells the mean from its first sample";
}
