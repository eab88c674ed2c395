#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/ExplanationJson.h"
#include "render/ExplanationText.h"
#include "render/PixelExplanation.h"
#include "render/Raytracer.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// A scene as the programs load it.
struct Loaded {
    Raytracer tracer;
    SurfaceList list;
    std::vector<Shader*> shaders;
    bool ok = false;

    explicit Loaded(const std::string& text, const std::string& path = "scene.xml") {
        MessageLog log;
        const SceneLoadStatus status =
            text.starts_with("<") ? loadSceneText(text, path.c_str(), tracer, list, shaders, &log)
                                  : loadScene(text.c_str(), tracer, list, shaders, &log);
        ok = status.ok;
        tracer.setThreadCount(2);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    ~Loaded() { releaseMaterials(shaders); }

    /// Renders the image first, as rtrender does, so that the camera window is
    /// the render's, then explains pixel (i, j).
    PixelExplanation explain(int size, int i, int j, unsigned depth, std::size_t maxRays,
                             QImage* image = nullptr) {
        QImage rendered(size, size, QImage::Format_RGB32);
        tracer.render(&list, depth, &rendered, RENDER_TIMED, AABB_TREE);
        if (image)
            *image = rendered;
        return PixelExplanation::record(tracer, list, shaders, AABB_TREE, i, j, size, size, depth,
                                        maxRays);
    }
};

std::string demo() {
    return (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "demo.xml").string();
}

std::size_t count(const ExplainedRay& r) {
    std::size_t n = 1;
    for (const ExplainedRay& c : r.children)
        n += count(c);
    return n;
}

std::size_t omittedBelow(const ExplainedRay& r) {
    std::size_t n = r.omittedRays;
    for (const ExplainedRay& c : r.children)
        n += omittedBelow(c);
    return n;
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameBits(const Color3& a, const Color3& b) {
    return sameBits(a.r, b.r) && sameBits(a.g, b.g) && sameBits(a.b, b.b);
}

/// Compares a recorded tree with the whole tree of the same pixel, node by
/// node in the order they were traced: each recorded node is the whole tree's
/// node (its colour too, so what was left out was still traced), and says
/// how many rays below it are missing.
void expectPrefixOf(const ExplainedRay& bounded, const ExplainedRay& whole) {
    EXPECT_EQ(bounded.kind, whole.kind);
    EXPECT_EQ(bounded.depth, whole.depth);
    EXPECT_TRUE(sameBits(bounded.origin[0], whole.origin[0]) &&
                sameBits(bounded.direction[2], whole.direction[2]));
    EXPECT_TRUE(sameBits(bounded.color, whole.color));
    EXPECT_EQ(bounded.lights.size(), whole.lights.size());
    ASSERT_LE(bounded.children.size(), whole.children.size());
    std::size_t missing = 0;
    for (std::size_t k = 0; k < whole.children.size(); ++k) {
        if (k < bounded.children.size()) {
            expectPrefixOf(bounded.children[k], whole.children[k]);
        } else {
            missing += count(whole.children[k]);
        }
    }
    // What the recorded children lack below them is counted at their own
    // nodes; the children left out whole are counted here.
    EXPECT_EQ(bounded.omittedRays, missing);
}

} // namespace

// The recorder keeps the first rays of the tree, each whole, and counts the
// rest at their nearest recorded ancestor; the colours and the 8-bit value
// are the whole tree's, since the tracing goes on unrecorded.
TEST(BoundedExplanation, ARecordedTreeIsTheWholeTreesFirstRaysWithTheRestCounted) {
    Loaded scene(demo());
    ASSERT_TRUE(scene.ok);
    // A glass pixel of the demo: at depth 30 its tree holds some 1500 rays.
    const PixelExplanation whole = scene.explain(32, 16, 12, 30, 1000000);
    ASSERT_TRUE(whole.ray);
    const std::size_t total = count(*whole.ray);
    ASSERT_GT(total, 1000u);
    EXPECT_EQ(whole.omittedRays, 0u);

    for (const std::size_t limit :
         {std::size_t(1), std::size_t(100), total - 1, total, total + 1}) {
        SCOPED_TRACE(limit);
        const PixelExplanation e = scene.explain(32, 16, 12, 30, limit);
        ASSERT_TRUE(e.ray);
        EXPECT_EQ(e.rgb8, whole.rgb8);
        EXPECT_EQ(count(*e.ray), std::min(limit, total));
        EXPECT_EQ(e.omittedRays, total - std::min(limit, total));
        EXPECT_EQ(omittedBelow(*e.ray), e.omittedRays);
        expectPrefixOf(*e.ray, *whole.ray);

        const std::string json = explanationJson(e);
        const std::string text = explanationText(e);
        if (limit >= total) {
            // A tree within the limit is written as it always was.
            EXPECT_TRUE(json == explanationJson(whole));
            EXPECT_TRUE(text == explanationText(whole));
            EXPECT_EQ(json.find("omittedRays"), std::string::npos);
            continue;
        }
        EXPECT_NE(json.find("\"rgb8\":[" + std::to_string(e.rgb8[0]) + "," +
                            std::to_string(e.rgb8[1]) + "," + std::to_string(e.rgb8[2]) +
                            "],\"omittedRays\":" + std::to_string(e.omittedRays) + ",\"ray\":"),
                  std::string::npos)
            << json.substr(0, 200);
        // One "not recorded" line and one JSON field per node that lacks rays,
        // and one more of each for the root's total.
        std::function<std::size_t(const ExplainedRay&)> lacking = [&](const ExplainedRay& r) {
            std::size_t n = r.omittedRays > 0;
            for (const ExplainedRay& c : r.children)
                n += lacking(c);
            return n;
        };
        std::size_t fields = 0, notes = 0;
        for (std::size_t at = 0; (at = json.find("\"omittedRays\":", at)) != std::string::npos;
             ++at)
            ++fields;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            notes += line.find_first_not_of(' ') == line.find("not recorded: ");
        EXPECT_EQ(fields, lacking(*e.ray) + 1);
        EXPECT_EQ(notes, lacking(*e.ray));
        EXPECT_NE(text.find("\nomitted rays: " + std::to_string(e.omittedRays) +
                            " traced but not recorded: the tree keeps the first " +
                            std::to_string(limit) + (limit == 1 ? " ray" : " rays")),
                  std::string::npos);
    }
}

// The demo's glass pixel at depth 60 follows about a quarter of a million
// rays; the explanation keeps 10,000 of them and the pixel's value.
TEST(BoundedExplanation, AGlassPixelAtDepth60IsExplainedWithinTheLimit) {
    Loaded scene(demo());
    ASSERT_TRUE(scene.ok);
    QImage image;
    const PixelExplanation e = scene.explain(32, 16, 12, 60, 10000, &image);
    ASSERT_TRUE(e.ray);
    EXPECT_EQ(e.ray->hit->surface.index, 2); // the glass ball
    EXPECT_EQ(count(*e.ray), 10000u);
    EXPECT_GT(e.omittedRays, 100000u);
    EXPECT_EQ(omittedBelow(*e.ray), e.omittedRays);
    const QRgb pixel = image.pixel(16, 12);
    EXPECT_EQ(e.rgb8, (std::array<int, 3>{qRed(pixel), qGreen(pixel), qBlue(pixel)}));
    // Ten thousand rays of text and JSON, not the whole tree's half gigabyte.
    EXPECT_LT(explanationJson(e).size(), 20u << 20);
    EXPECT_LT(explanationText(e).size(), 30u << 20);
}

// Between two mirrors facing each other the camera ray bounces to the depth
// limit: a chain as deep as the depth, whose text is indented 32 levels at
// most, every ray still named with its depth.
TEST(BoundedExplanation, TheTextsIndentationStopsGrowingPastThirtyTwoLevels) {
    const std::string corridor =
        "<scene>\n"
        "<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n"
        "<materials><material id='0' type='phong' ambient='0.01 0.01 0.01' "
        "specular='0.9 0.9 0.9' refractive='0 0 0' refractiveIndex='1' diffuse='0 0 0' "
        "shininess='1'/></materials>\n"
        "<geometry>\n"
        "<surface type='plane'><plane pos='0 0 -2' normal='0 0 1' materialId='0'/></surface>\n"
        "<surface type='plane'><plane pos='0 0 2' normal='0 0 -1' materialId='0'/></surface>\n"
        "</geometry>\n</scene>\n";
    Loaded scene(corridor);
    ASSERT_TRUE(scene.ok);
    struct Case {
        unsigned depth;
        std::size_t widestIndent;
    };
    // A ray at level L (the camera ray is level 0) is written at indent L, its
    // numbers at L + 1: depth 31 reaches 31 levels, within the cap.
    for (const Case c : {Case{10, 20}, Case{31, 62}, Case{32, 64}, Case{200, 64}}) {
        SCOPED_TRACE(c.depth);
        const PixelExplanation e = scene.explain(2, 0, 0, c.depth, 10000);
        ASSERT_TRUE(e.ray);
        ASSERT_EQ(count(*e.ray), c.depth);
        std::istringstream lines(explanationText(e));
        std::size_t widest = 0, rays = 0;
        for (std::string line; std::getline(lines, line);) {
            widest = std::max(widest, line.find_first_not_of(' '));
            rays += line.find(" ray (depth ") != std::string::npos;
        }
        EXPECT_EQ(widest, c.widestIndent);
        EXPECT_EQ(rays, c.depth);
    }
}
