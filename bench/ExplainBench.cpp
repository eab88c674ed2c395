// What explaining one pixel costs: the demo's glass sphere at depth 10, a tree
// of some sixty rays, recorded and written as text and as JSON.
//   build/bench/ExplainBench

#include "io/SceneLoader.h"
#include "render/ExplanationJson.h"
#include "render/ExplanationText.h"
#include "render/PixelExplanation.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <vector>

namespace {

// Side in pixels of the square image, shared by the constructor's render and by explain(), so that
// pixel (30, 30) lies just off the centre of 64 x 64.
constexpr int kSide = 64;
constexpr unsigned kDepth = 10;

// The loaded scene and its tracer after one render. Both benchmarks make it before their timed
// loop, so neither loading nor rendering counts.
struct Demo {
    SceneDocument document;

    Demo() {
        const std::string path =
            (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "demo.xml").string();
        loadScene(path.c_str(), document);
        QImage image(kSide, kSide, QImage::Format_RGB32);
        // The image is dropped with the constructor; size, depth and NO_ACCELERATION match what
        // explain() passes.
        document.tracer().render(&document.scene(), kDepth, &image, RENDER_TIMED, NO_ACCELERATION);
    }

    PixelExplanation explain() {
        return PixelExplanation::record(document.tracer(), document.scene(), document.materials(),
                                        NO_ACCELERATION, 30, 30, kSide, kSide, kDepth);
    }
};

void BM_RecordGlassPixel(benchmark::State& state) {
    Demo demo;
    for (auto _ : state) {
        // Made and destroyed in every iteration, so the time includes freeing the recorded tree.
        const PixelExplanation e = demo.explain();
        benchmark::DoNotOptimize(e.rgb8);
    }
}
BENCHMARK(BM_RecordGlassPixel)->Unit(benchmark::kMicrosecond);

void BM_WriteGlassPixel(benchmark::State& state) {
    Demo demo;
    // Recorded once, ahead of the loop, which leaves only the writing to be timed.
    const PixelExplanation e = demo.explain();
    const bool json = state.range(0) != 0;
    for (auto _ : state) {
        const std::string text = json ? explanationJson(e) : explanationText(e);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetLabel(json ? "json" : "text");
}
// Argument 0 writes text, 1 writes JSON.
BENCHMARK(BM_WriteGlassPixel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
