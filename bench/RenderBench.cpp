// What a whole render costs on one thread: scenes/demo.xml and the Stanford
// bunny on a floor, in timed mode. Renders carry no observer, so this is the
// number to compare before and after a change to the tracer (run both builds
// in one session, interleaved, and compare the medians; scripts/bench-render
// does). ExplainBench measures the explanation of a pixel, which carries one.
//   [RT_SHARED_DATA_DIR=...] build/bench/RenderBench [--benchmark_repetitions=5]

#include "BunnyScene.h"
#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 192;
constexpr unsigned kDepth = 10;

std::string demoScene() {
    return (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "demo.xml").string();
}

struct Loaded {
    SceneDocument document;
    Raytracer& tracer = document.tracer();
    SurfaceList& scene = document.scene();
    bool ok = false;

    explicit Loaded(bool bunny) {
        // The readers' summaries go to the log, not between the results.
        MessageLog log;
        ok = bunny ? loadSceneText(bunnyScene(), "bunny.xml", document, &log).ok
                   : loadScene(demoScene().c_str(), document, &log).ok;
        tracer.setThreadCount(1);
    }
};

// arg 0: the scene (0 demo, 1 bunny); arg 1: the accelerator.
void BM_Render(benchmark::State& state) {
    const bool bunny = state.range(0) != 0;
    if (bunny && !std::filesystem::exists(bunnyPath())) {
        state.SkipWithError("the bunny mesh is not there");
        return;
    }
    static std::unique_ptr<Loaded> scenes[2];
    if (!scenes[bunny])
        scenes[bunny] = std::make_unique<Loaded>(bunny);
    Loaded& s = *scenes[bunny];
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.tracer.render(&s.scene, kDepth, &image, RENDER_TIMED, AcceleratorType(state.range(1)));
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(image.constBits());
        // The tracing alone: the structure's build is no part of the question.
        state.SetIterationTime(wall.count() - s.tracer.lastStats().acceleratorBuildMs / 1000.0);
    }
    state.SetLabel(bunny ? "bunny" : "demo");
}
// The demo is answered by the plain loop inside every structure (a few
// surfaces); the bunny's 69451 triangles need one.
BENCHMARK(BM_Render)
    ->Args({0, NO_ACCELERATION})
    ->Args({0, AABB_TREE})
    ->Args({1, AABB_TREE})
    ->Args({1, KD_TREE})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
