// What Live Trace costs after a move: from a slider's move of a surface (the
// move, then the live trace started as the window starts it) to the first,
// coarse pass and to the whole image, on scenes/demo.xml and the Stanford
// bunny on a floor, 512 x 512, depth 10, the hierarchy, every hardware
// thread. Beside it the window's trace of the same image (Raytracer::render),
// so the whole image's time reads as a ratio to a trace in the same run.
//   [RT_SHARED_DATA_DIR=...] build/bench/LiveTraceBench [--benchmark_repetitions=5]
// The time of an iteration is the move to the whole image; first_pass_ms is
// the move to the coarse pass.

#include "BunnyScene.h"
#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/LiveTrace.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

constexpr int kSide = 512;
constexpr unsigned kDepth = 10;
using Clock = std::chrono::steady_clock;

/// Loads the scene (demo: false; bunny: true); false when it is not there.
bool load(SceneDocument& d, bool bunny) {
    MessageLog quiet;
    if (!bunny)
        return loadScene((std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "demo.xml").c_str(), d,
                         &quiet)
            .ok;
    if (!std::filesystem::exists(bunnyPath()))
        return false;
    return loadSceneText(bunnyScene(), "bunny.xml", d, &quiet).ok;
}

/// The surface a slider moves: the demo's glass sphere, the bunny itself.
Surface& moved(SceneDocument& d, bool bunny) {
    const SurfaceList& s = d.scene();
    return *s.surfaces[s.elements[bunny ? 1 : 2].first];
}

void moveThenLiveTrace(benchmark::State& state, bool bunny) {
    SceneDocument d;
    if (!load(d, bunny)) {
        state.SkipWithError("the bunny is not in the shared data");
        return;
    }
    Raytracer& tracer = d.tracer();
    std::mutex mutex;
    std::condition_variable shown;
    Clock::time_point first, full;
    bool done = false;
    LiveTrace live([&](LiveTrace::Pass&& p) {
        std::lock_guard lock(mutex);
        if (p.index == 0)
            first = Clock::now();
        if (p.final) {
            full = Clock::now();
            done = true;
            shown.notify_one();
        }
    });
    LivePasses::Request r;
    r.width = r.height = kSide;
    r.depth = kDepth;
    r.accelerator = AABB_TREE;
    r.threads = tracer.threadCount();
    Surface& surface = moved(d, bunny);
    float x = 0.0f;
    double firstMs = 0.0;
    for (auto _ : state) {
        {
            std::lock_guard lock(mutex);
            done = false;
        }
        const Clock::time_point start = Clock::now();
        // A slider's step: there and back, a hundredth of the scene at a time.
        x = x > 0.0f ? -0.01f : 0.01f;
        live.stop();
        if (bunny)
            surface.translate(x, 0.0f, 0.0f);
        else
            surface.translate(0.3f + x, 1.0f, 1.8f);
        tracer.camera.fitWindow(kSide, kSide);
        live.start(tracer, d.scene(), tracer.primaryRays(kSide, kSide), r);
        std::unique_lock lock(mutex);
        shown.wait(lock, [&] { return done; });
        state.SetIterationTime(std::chrono::duration<double>(full - start).count());
        firstMs += std::chrono::duration<double, std::milli>(first - start).count();
    }
    state.counters["first_pass_ms"] =
        benchmark::Counter(firstMs, benchmark::Counter::kAvgIterations);
    state.counters["threads"] = double(tracer.threadCount());
}

void windowTrace(benchmark::State& state, bool bunny) {
    SceneDocument d;
    if (!load(d, bunny)) {
        state.SkipWithError("the bunny is not in the shared data");
        return;
    }
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (auto _ : state)
        d.tracer().render(&d.scene(), kDepth, &image, RENDER_TIMED, AABB_TREE);
}

void BM_DemoMoveToLiveImage(benchmark::State& s) {
    moveThenLiveTrace(s, false);
}
void BM_DemoTrace(benchmark::State& s) {
    windowTrace(s, false);
}
void BM_BunnyMoveToLiveImage(benchmark::State& s) {
    moveThenLiveTrace(s, true);
}
void BM_BunnyTrace(benchmark::State& s) {
    windowTrace(s, true);
}

} // namespace

BENCHMARK(BM_DemoMoveToLiveImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoTrace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BunnyMoveToLiveImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BunnyTrace)->Unit(benchmark::kMillisecond)->UseRealTime();
