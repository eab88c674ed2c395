// What the window pays on its own thread to build a structure elsewhere: the
// copy of the scene (SceneSnapshot) against the build it hands to the pool,
// the kd-tree and the hierarchy over the same scene, with every thread.
// A bumpy sphere of 2 x 512 x 1024 triangles (1M) and of 2 x 128 x 256 (65k).
//   build/bench/SceneSnapshotBench
#include "BumpySphere.h"
#include "render/PhongShader.h"
#include "render/SceneDocument.h"
#include "render/SceneSnapshot.h"
#include "scene/SurfaceList.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

/// One mesh, with its material in the table, as a loaded scene has it.
std::unique_ptr<SceneDocument> meshDocument(int rings) {
    auto document = std::make_unique<SceneDocument>();
    auto* material =
        new PhongShader(Color3(0.1, 0.1, 0.1), Color3(), Color3(), 1.0, Color3(0.8, 0.8, 0.8), 1.0);
    document->materials().push_back(material);
    TriangleSoup* mesh = bumpySphere(rings, 2 * rings);
    mesh->defaultShader = material;
    document->scene().addSurface(mesh, "meshfile");
    return document;
}

SceneDocument& cached(int rings) {
    static std::unique_ptr<SceneDocument> documents[2];
    std::unique_ptr<SceneDocument>& d = documents[rings > 128];
    if (!d)
        d = meshDocument(rings);
    return *d;
}

void BM_Snapshot(benchmark::State& state) {
    const SceneDocument& document = cached(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<SceneSnapshot> copy = SceneSnapshot::of(document);
        benchmark::DoNotOptimize(copy.get());
        // The copy goes on the thread that used it, not the window's.
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(document.scene().surfaces.size());
}

void BM_Build(benchmark::State& state) {
    SceneDocument& document = cached(int(state.range(0)));
    const auto type = AcceleratorType(state.range(1));
    for (auto _ : state) {
        document.tracer().prepareScene(&document.scene(), type);
        benchmark::DoNotOptimize(document.scene().accelerator.get());
        document.scene().clearAccelerator();
    }
}

} // namespace

BENCHMARK(BM_Snapshot)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build)
    ->Args({128, KD_TREE})
    ->Args({128, AABB_TREE})
    ->Args({512, KD_TREE})
    ->Args({512, AABB_TREE})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
