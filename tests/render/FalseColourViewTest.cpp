// The false-colour views: hand-computed pixels on small scenes, the shaded
// view left as it was, every view the same for any thread count (and, but for
// cost, any accelerator), and a cost that tells a hierarchy from the loop.

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/ColourScale.h"
#include "render/FalseColour.h"
#include "render/Raytracer.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A camera at the origin looking down -z. In a 2 x 2 image pixel (0, 0)
// samples the window's centre, direction (0, 0, -1); pixel (1, 0) direction
// (2, 0, -1), pixel (0, 1) (0, -2, -1) and pixel (1, 1) (2, -2, -1).
std::string scene(const std::string& geometry) {
    std::string materials;
    for (int id = 0; id < 4; ++id)
        materials += "<material id='" + std::to_string(id) +
                     "' type='phong' ambient='0.1 0.1 0.1' specular='0 0 0' refractive='0 0 0' "
                     "refractiveIndex='1' diffuse='0.5 0.5 0.5' shininess='1'/>\n";
    return "<scene>\n"
           "<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n"
           "<materials>" +
           materials + "<background color='0.3 0.6 0.9'/></materials>\n<geometry>\n" + geometry +
           "</geometry>\n"
           "<lights><light type='pointLight' position='0 0 10' color='1 1 1'/></lights>\n"
           "</scene>\n";
}

std::string sphere(const char* centre, const char* radius, int material) {
    return std::string("<surface type='sphere'><sphere center='") + centre + "' radius='" + radius +
           "' materialId='" + std::to_string(material) + "'/></surface>\n";
}

std::string plane(const char* pos, const char* normal, int material) {
    return std::string("<surface type='plane'><plane pos='") + pos + "' normal='" + normal +
           "' materialId='" + std::to_string(material) + "'/></surface>\n";
}

/// A scene loaded as the programs load it, rendered into images of any view.
struct Loaded {
    Raytracer tracer;
    SurfaceList list;
    std::vector<Shader*> shaders;

    explicit Loaded(const std::string& text) { load(text, "views.xml"); }
    Loaded(const std::filesystem::path& file, bool) {
        MessageLog quiet;
        EXPECT_TRUE(loadScene(file.string().c_str(), tracer, list, shaders, &quiet).ok) << file;
    }
    ~Loaded() { releaseMaterials(shaders); }

    void load(const std::string& text, const char* name) {
        MessageLog quiet;
        EXPECT_TRUE(loadSceneText(text, name, tracer, list, shaders, &quiet).ok);
    }

    QImage render(RenderView view, int size, unsigned depth = 3,
                  AcceleratorType accel = NO_ACCELERATION, unsigned threads = 1,
                  double costScale = 0.0) {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::white);
        tracer.setThreadCount(threads);
        tracer.setView({view, costScale, &shaders});
        tracer.render(&list, depth, &image, RENDER_TIMED, accel);
        return image;
    }
};

constexpr QRgb kBlack = 0xff000000;

} // namespace

TEST(FalseColourView, PixelsComputedByHand) {
    // Sphere 0 straight ahead at distance 4 (normal (0, 0, 1) at the hit);
    // sphere 1 centred on pixel (1, 0)'s ray, met at sqrt(20) - 1 where the
    // normal is -(2, 0, -1) / sqrt(5); sphere 2 centred on pixel (0, 1)'s ray,
    // met at 2 sqrt(5) - 0.5 with the normal -(0, -2, -1) / sqrt(5). Pixel
    // (1, 1) sees nothing.
    const std::string spheres =
        sphere("0 0 -5", "1", 0) + sphere("4 0 -2", "1", 1) + sphere("0 -4 -2", "0.5", 2);
    // Two spheres on one ray, the nearer one listed second; two planes in one
    // place, where the container's tie rule names the first.
    const std::string overlapping = sphere("0 0 -10", "3", 0) + sphere("0 0 -5", "1", 3);
    const std::string coincident = plane("0 0 -3", "0 0 1", 2) + plane("0 0 -3", "0 0 1", 1);
    // A plane whose normal points away from the eye: the shaded image is its
    // ambient colour alone, and the normal view says why.
    const std::string facingAway = plane("0 0 -3", "0 0 -1", 0);
    const QRgb p0 = ColourScale::kPalette[0], p1 = ColourScale::kPalette[1];
    const QRgb p2 = ColourScale::kPalette[2];
    const QRgb m0 = ColourScale::material(0), m1 = ColourScale::material(1);
    const QRgb m2 = ColourScale::material(2), m3 = ColourScale::material(3);
    const struct Case {
        const char* what;
        std::string geometry;
        RenderView view;
        QRgb pixels[4]; ///< (0, 0), (1, 0), (0, 1), (1, 1)
    } cases[] = {
        // (n + 1) / 2 * 255 truncated: 0 -> 127, 1 -> 255, -2/sqrt(5) -> 13,
        // 1/sqrt(5) -> 184, 2/sqrt(5) -> 241.
        {"spheres, normal",
         spheres,
         RenderView::Normal,
         {qRgb(127, 127, 255), qRgb(13, 127, 184), qRgb(127, 241, 184), kBlack}},
        // Nearest 3.472 white, farthest 4 at 0.25 grey (63); 3.972 at
        // 1 - 0.75 (1/3.472 - 1/3.972) / (1/3.472 - 1/4) = 0.2846 (72).
        {"spheres, depth",
         spheres,
         RenderView::Depth,
         {qRgb(63, 63, 63), qRgb(255, 255, 255), qRgb(72, 72, 72), kBlack}},
        {"spheres, surface", spheres, RenderView::Surface, {p0, p1, p2, kBlack}},
        {"spheres, material", spheres, RenderView::Material, {m0, m1, m2, kBlack}},
        {"overlapping, surface", overlapping, RenderView::Surface, {p1, kBlack, kBlack, kBlack}},
        {"overlapping, material", overlapping, RenderView::Material, {m3, kBlack, kBlack, kBlack}},
        {"coincident planes, surface", coincident, RenderView::Surface, {p0, p0, p0, p0}},
        {"coincident planes, material", coincident, RenderView::Material, {m2, m2, m2, m2}},
        {"plane facing away, normal",
         facingAway,
         RenderView::Normal,
         {qRgb(127, 127, 0), qRgb(127, 127, 0), qRgb(127, 127, 0), qRgb(127, 127, 0)}},
    };
    for (const Case& c : cases) {
        Loaded s(scene(c.geometry));
        const QImage image = s.render(c.view, 2);
        const QRgb seen[4] = {image.pixel(0, 0), image.pixel(1, 0), image.pixel(0, 1),
                              image.pixel(1, 1)};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(seen[k], c.pixels[k])
                << c.what << ", pixel (" << k % 2 << ", " << k / 2 << "): " << std::hex << seen[k]
                << " instead of " << c.pixels[k];
    }
}

TEST(FalseColourView, SummaryGivesTheRangesTheColoursStandFor) {
    Loaded s(scene(sphere("0 0 -5", "1", 0) + sphere("4 0 -2", "1", 1)));
    s.render(RenderView::Depth, 2);
    const ViewSummary& depth = s.tracer.lastViewSummary();
    EXPECT_EQ(depth.pixels, 4u);
    EXPECT_EQ(depth.hits, 2u);
    EXPECT_NEAR(depth.nearest, std::sqrt(20.0) - 1.0, 1e-12);
    EXPECT_NEAR(depth.farthest, 4.0, 1e-12);
    EXPECT_NE(FalseColour::describe(depth).find("3.47214 (white) to 4 (dark grey)"),
              std::string::npos)
        << FalseColour::describe(depth);

    s.render(RenderView::Cost, 2);
    const ViewSummary& cost = s.tracer.lastViewSummary();
    // The plain loop tests both spheres for a camera ray and for the shadow
    // ray of each hit; the rays that miss the scene's box cost nothing.
    EXPECT_EQ(cost.minCost, 0u);
    EXPECT_EQ(cost.maxCost, 4u);
    EXPECT_DOUBLE_EQ(cost.meanCost, 2.0);
    EXPECT_DOUBLE_EQ(cost.costScale, 4.0);
    s.render(RenderView::Shaded, 2);
    EXPECT_TRUE(FalseColour::describe(s.tracer.lastViewSummary()).empty());
}

TEST(FalseColourView, BouncesCountTheRaysOfTheTree) {
    // A mirror at depth 3: the pixel straight ahead traces its primary ray and
    // the reflection (which misses), the others one ray each; at depth 0
    // nothing is traced and every pixel is black.
    std::string text = scene(sphere("0 0 -5", "1", 0));
    const std::string plainMaterial = "specular='0 0 0'";
    text.replace(text.find(plainMaterial), plainMaterial.size(), "specular='1 1 1'");
    Loaded s(text);
    QImage image = s.render(RenderView::Bounces, 2, 3);
    EXPECT_EQ(s.tracer.lastViewSummary().mostRays, 2u);
    EXPECT_EQ(image.pixel(0, 0), ColourScale::kHeatStops.back());
    EXPECT_EQ(image.pixel(1, 1), ColourScale::kHeatStops.front());
    image = s.render(RenderView::Bounces, 2, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(image.pixel(k % 2, k / 2), kBlack) << k;
}

TEST(FalseColourView, HeatScaleRunsThroughItsStops) {
    EXPECT_EQ(ColourScale::heat(0.0), ColourScale::kHeatStops.front());
    EXPECT_EQ(ColourScale::heat(-3.0), ColourScale::kHeatStops.front());
    EXPECT_EQ(ColourScale::heat(std::nan("")), ColourScale::kHeatStops.front());
    EXPECT_EQ(ColourScale::heat(0.5), ColourScale::kHeatStops[8]);
    EXPECT_EQ(ColourScale::heat(1.0), ColourScale::kHeatStops.back());
    EXPECT_EQ(ColourScale::heat(7.0), ColourScale::kHeatStops.back());
    // Halfway between the first two stops, each channel rounded.
    const QRgb a = ColourScale::kHeatStops[0], b = ColourScale::kHeatStops[1];
    const QRgb mid = ColourScale::heat(0.5 / 16.0);
    EXPECT_EQ(qRed(mid), (qRed(a) + qRed(b) + 1) / 2);
    EXPECT_EQ(qGreen(mid), (qGreen(a) + qGreen(b) + 1) / 2);
    EXPECT_EQ(qBlue(mid), (qBlue(a) + qBlue(b) + 1) / 2);
}

TEST(FalseColourView, ShadedViewIsThePlainRenderByteForByte) {
    // A tracer that has rendered other views renders the shaded image exactly
    // as one that never heard of views.
    Loaded viewed(std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "demo.xml", true);
    Loaded plain(std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "demo.xml", true);
    for (RenderView v : kRenderViews)
        viewed.render(v, 24, 5, AABB_TREE, 3);
    const QImage shaded = viewed.render(RenderView::Shaded, 24, 5, AABB_TREE, 3);
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    plain.tracer.setThreadCount(3);
    plain.tracer.render(&plain.list, 5, &image, RENDER_TIMED, AABB_TREE);
    EXPECT_EQ(shaded, image);
    QImage recorded(24, 24, QImage::Format_RGB32);
    viewed.tracer.render(&viewed.list, 5, &recorded, RENDER_WITH_RAYS, AABB_TREE);
    EXPECT_EQ(recorded, image);
}

TEST(FalseColourView, EveryViewIsTheSameForAnyThreadCountAndAllButCostForAnyAccelerator) {
    const AcceleratorType accels[] = {NO_ACCELERATION, AABB_TREE, KD_TREE, UNIFORM_GRID,
                                      LIGHT_BUFFER};
    for (const char* name : {"demo.xml", "mesh.xml"}) {
        Loaded s(std::filesystem::path(RT_SOURCE_DIR) / "scenes" / name, true);
        for (RenderView v : kRenderViews) {
            const QImage reference = s.render(v, 20, 3, NO_ACCELERATION, 1);
            for (AcceleratorType a : accels) {
                const QImage one = s.render(v, 20, 3, a, 1);
                if (v != RenderView::Cost) {
                    EXPECT_EQ(one, reference) << name << " " << renderViewName(v) << " " << a;
                }
                for (unsigned threads : {2u, 7u})
                    EXPECT_EQ(s.render(v, 20, 3, a, threads), one)
                        << name << " " << renderViewName(v) << " " << a << " " << threads
                        << " threads";
            }
        }
    }
}

TEST(FalseColourView, HierarchyCostsLessPerPixelThanThePlainLoopOnAMesh) {
    Loaded s(std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "mesh.xml", true);
    const AcceleratorType accels[2] = {NO_ACCELERATION, AABB_TREE};
    // With 2 x 2 samples a pixel's cost is that of all four.
    for (int samples : {1, 2}) {
        double mean[2] = {0, 0};
        s.tracer.setSamplesPerSide(samples);
        for (int k = 0; k < 2; ++k) {
            s.render(RenderView::Cost, 32, 2, accels[k], 4);
            const ViewSummary& v = s.tracer.lastViewSummary();
            const RenderStats& st = s.tracer.lastStats();
            mean[k] = v.meanCost;
            // The view's costs are the render's counters, pixel by pixel.
            std::uint64_t counted = 0;
            for (const RayCounters* c : {&st.primaryCost, &st.secondaryCost, &st.shadowCost})
                counted += c->nodesVisited + c->primitivesTested;
            EXPECT_DOUBLE_EQ(v.meanCost * double(v.pixels), double(counted)) << accels[k];
            EXPECT_EQ(st.primaryCost.queries, 32u * 32u * unsigned(samples * samples)) << accels[k];
        }
        EXPECT_LT(mean[1], mean[0]) << samples;
        EXPECT_LT(mean[1] * 10.0, mean[0]) << "a hierarchy over thousands of triangles";
    }
}

TEST(FalseColourView, CostScaleFixesTheTopOfTheScale) {
    Loaded s(scene(sphere("0 0 -5", "1", 0) + sphere("4 0 -2", "1", 1)));
    // Costs 4 (the two hits) and 0 (the misses): on a scale to 8 the hits sit
    // at the middle, and on a scale to 2 they saturate.
    QImage image = s.render(RenderView::Cost, 2, 3, NO_ACCELERATION, 1, 8.0);
    EXPECT_DOUBLE_EQ(s.tracer.lastViewSummary().costScale, 8.0);
    EXPECT_EQ(image.pixel(0, 0), ColourScale::heat(0.5));
    EXPECT_EQ(image.pixel(1, 0), ColourScale::heat(0.5));
    EXPECT_EQ(image.pixel(1, 1), ColourScale::kHeatStops.front());
    image = s.render(RenderView::Cost, 2, 3, NO_ACCELERATION, 1, 2.0);
    EXPECT_EQ(image.pixel(0, 0), ColourScale::kHeatStops.back());
    EXPECT_EQ(image.pixel(1, 0), ColourScale::kHeatStops.back());
    EXPECT_EQ(image.pixel(1, 1), ColourScale::kHeatStops.front());
}

TEST(FalseColourView, SummaryNamesTheSurfacesAndMaterialsTheImageShows) {
    // Sphere 0 (material 0) lies hidden behind sphere 1 (material 3) on the
    // one ray that meets either; plane 2 (material 2) lies behind the eye.
    // Only what a pixel shows is named.
    Loaded s(
        scene(sphere("0 0 -10", "3", 0) + sphere("0 0 -5", "1", 3) + plane("0 0 3", "0 0 1", 2)));
    s.render(RenderView::Surface, 2);
    EXPECT_EQ(s.tracer.lastViewSummary().surfacesShown, (std::vector<std::size_t>{1}));
    EXPECT_TRUE(s.tracer.lastViewSummary().materialsShown.empty());
    s.render(RenderView::Material, 2);
    EXPECT_EQ(s.tracer.lastViewSummary().materialsShown, (std::vector<std::size_t>{3}));
    EXPECT_FALSE(s.tracer.lastViewSummary().outsideTableShown);
    EXPECT_TRUE(s.tracer.lastViewSummary().surfacesShown.empty());

    Loaded all(
        scene(sphere("0 0 -5", "1", 0) + sphere("4 0 -2", "1", 1) + sphere("0 -4 -2", "0.5", 2)));
    all.render(RenderView::Surface, 2);
    EXPECT_EQ(all.tracer.lastViewSummary().surfacesShown, (std::vector<std::size_t>{0, 1, 2}));
}
