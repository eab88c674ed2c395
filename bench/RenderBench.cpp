// What a whole render costs on one thread: scenes/demo.xml and the Stanford
// bunny on a floor, in timed mode. Renders carry no observer, so this is the
// number to compare before and after a change to the tracer (run both builds
// in one session, interleaved, and compare the medians; scripts/bench-render
// does). ExplainBench measures the explanation of a pixel, which carries one.
//   [RT_SHARED_DATA_DIR=...] build/bench/RenderBench [--benchmark_repetitions=5]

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

// The shared data beside the checkout, or where RT_SHARED_DATA_DIR says (a
// checkout elsewhere, a worktree).
std::string bunnyPath() {
    const char* dir = std::getenv("RT_SHARED_DATA_DIR");
    return (std::filesystem::path(dir ? dir : RT_SHARED_DATA_DIR) / "meshes" / "stanford-bunny.obj")
        .string();
}

// The bunny on the demo's floor, lit as the demo is.
std::string bunnyScene() {
    return "<scene><camera pos='0 1.2 3.2' dir='0 0.7 0' up='0 1 0' focallength='1.6'"
           " window='-1 -1 1 1'/><materials>"
           "<material id='0' type='phong' ambient='0.08 0.08 0.08' specular='0.1 0.1 0.1'"
           " refractive='0 0 0' refractiveIndex='1' diffuse='0.85 0.85 0.8' shininess='20'/>"
           "<material id='1' type='phong' ambient='0.02 0.02 0.03' specular='0.1 0.1 0.1'"
           " refractive='0 0 0' refractiveIndex='1' diffuse='0.12 0.12 0.16' shininess='20'/>"
           "<material id='2' type='phong' ambient='0.05 0.04 0.03' specular='0.2 0.2 0.2'"
           " refractive='0 0 0' refractiveIndex='1' diffuse='0.7 0.55 0.4' shininess='40'/>"
           "<background color='0.32 0.45 0.7'/></materials><geometry>"
           "<surface type='checkerboard'><checkerboard pos='0 0 0' pos1='0 0 1' pos2='1 0 0'"
           " materialId1='0' materialId2='1' xRaster='1' yRaster='1'/></surface>"
           "<surface type='meshfile'><meshfile filename='" +
           bunnyPath() +
           "' unitize='1' scale='1.6 1.6 1.6' position='0.2 -0.1 0' materialId='2'/></surface>"
           "</geometry><lights><light type='pointLight' position='3 7 6' color='8 8 7.5'/>"
           "<light type='directionalLight' direction='-1 1.5 0.5' color='0.25 0.25 0.3'/>"
           "</lights></scene>";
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
