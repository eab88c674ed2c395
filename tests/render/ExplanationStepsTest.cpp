#include "render/ExplanationSteps.h"

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/PixelExplanation.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "render/TraceObserver.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

/// The queries of the scene in the order the tracer makes them: "ray KIND
/// DEPTH" for a ray, "shadow L" for a shadow ray to light L.
struct QueryLog : TraceObserver {
    std::vector<std::string> queries;
    void beginRay(RayKind kind, unsigned depth, const Ray&, double, double) override {
        queries.push_back(std::string("ray ") + rayKindName(kind) + " " + std::to_string(depth));
    }
    void shadow(std::size_t light, const Ray&, double, double, const Color3&, bool,
                const TracingContext&) override {
        queries.push_back("shadow " + std::to_string(light));
    }
};

std::string described(const ExplanationSteps::Step& s) {
    if (s.light >= 0)
        return "shadow " + std::to_string(s.ray->lights.at(std::size_t(s.light)).light);
    return std::string("ray ") + rayKindName(s.ray->kind) + " " + std::to_string(s.ray->depth);
}

struct Demo {
    SceneDocument document;
    Demo() {
        MessageLog log;
        const std::string path =
            (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "demo.xml").string();
        EXPECT_TRUE(loadScene(path.c_str(), document, &log).ok);
        QImage image(64, 64, QImage::Format_RGB32);
        document.tracer().render(&document.scene(), 3, &image, RENDER_TIMED, NO_ACCELERATION);
    }
};

} // namespace

// The demo's glass pixel: a primary ray lit by both lights, a mirror ray into
// the sky, a refracted ray inside the glass whose two shadow rays the glass
// blocks, and below it a reflection inside the glass and a refraction out to
// the floor, where one light gets through and the other is blocked.
TEST(ExplanationSteps, ARayThenItsShadowRaysThenItsReflectionThenItsRefraction) {
    Demo demo;
    const PixelExplanation e =
        PixelExplanation::record(demo.document.tracer(), demo.document.scene(),
                                 demo.document.materials(), NO_ACCELERATION, 38, 28, 64, 64, 3);
    const ExplanationSteps steps(e);
    std::vector<std::string> order;
    for (std::size_t k = 0; k < steps.count(); ++k)
        order.push_back(described(steps.at(k)));
    const std::vector<std::string> expected = {
        "ray primary 3",   "shadow 0", "shadow 1",        "ray reflected 2", "ray refracted 2",
        "shadow 0",        "shadow 1", "ray reflected 1", "shadow 0",        "shadow 1",
        "ray refracted 1", "shadow 0", "shadow 1"};
    EXPECT_EQ(order, expected);
    // It is the order in which the tracer asked the scene.
    QueryLog log;
    demo.document.tracer().tracePixel(&demo.document.scene(), 38, 28, 64, 64, 3, log);
    EXPECT_EQ(order, log.queries);

    // The blocked shadow rays are steps like the others.
    const ExplainedRay& refracted = e.ray->children.at(1);
    EXPECT_TRUE(refracted.lights.at(0).blocked);
    EXPECT_EQ(steps.indexOf(&refracted, 0), 5u);
    EXPECT_EQ(steps.indexOf(&refracted, -1), 4u);
    EXPECT_EQ(steps.indexOf(&refracted, 7), steps.count());
    EXPECT_EQ(steps.indexOf(nullptr, -1), steps.count());
}

TEST(ExplanationSteps, OpensAtTheWholeTreeAndStepsWithinIt) {
    Demo demo;
    const PixelExplanation e =
        PixelExplanation::record(demo.document.tracer(), demo.document.scene(),
                                 demo.document.materials(), NO_ACCELERATION, 38, 28, 64, 64, 3);
    ExplanationSteps steps(e);
    ASSERT_EQ(steps.count(), 13u);
    EXPECT_EQ(steps.current(), 13u);
    EXPECT_EQ(steps.label(), "Step 13 of 13");
    EXPECT_TRUE(steps.revealed(12));
    EXPECT_FALSE(steps.next()) << "past the whole tree";
    EXPECT_TRUE(steps.first());
    EXPECT_EQ(steps.label(), "Step 1 of 13");
    EXPECT_TRUE(steps.revealed(0));
    EXPECT_FALSE(steps.revealed(1));
    EXPECT_FALSE(steps.previous()) << "before the primary ray";
    EXPECT_FALSE(steps.first());
    EXPECT_TRUE(steps.next());
    EXPECT_TRUE(steps.next());
    EXPECT_EQ(steps.current(), 3u);
    EXPECT_TRUE(steps.revealed(2));
    EXPECT_FALSE(steps.revealed(3));
    EXPECT_TRUE(steps.previous());
    EXPECT_EQ(steps.label(), "Step 2 of 13");
    EXPECT_TRUE(steps.last());
    EXPECT_EQ(steps.current(), 13u);
    EXPECT_FALSE(steps.last());
}

TEST(ExplanationSteps, NothingTracedHasNoSteps) {
    PixelExplanation e; // depth 0: no ray
    ExplanationSteps steps(e);
    EXPECT_EQ(steps.count(), 0u);
    EXPECT_EQ(steps.current(), 0u);
    EXPECT_EQ(steps.label(), "");
    EXPECT_FALSE(steps.next());
    EXPECT_FALSE(steps.first());
    EXPECT_FALSE(steps.last());
    EXPECT_FALSE(steps.previous());
}
