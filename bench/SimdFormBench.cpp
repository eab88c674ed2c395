// Rays per second of the four-wide hierarchy's walk in each form of its
// kernels (plain C++, SSE2, AVX2: the same answers bit for bit), on one
// thread: camera rays (nearest hit) and shadow rays towards a light (any
// hit) on the Stanford bunny when the shared data has it, else on a bumpy
// sphere of about the bunny's size. The walk alone, as AABBTree runs it for a
// ray that needs no plain loop; the form the processor lacks is skipped.
//
//   [RT_SHARED_DATA_DIR=...] build/bench/SimdFormBench [--benchmark_repetitions=5]

#include "BumpySphere.h"
#include "accel/HitSearch.h"
#include "accel/PreparedScene.h"
#include "accel/WideBvh.h"
#include "accel/WideKernels.h"
#include "render/PinholeCamera.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kImageSize = 256;
constexpr double kRayEpsilon = 0.001;

std::string bunnyPath() {
    const char* dir = std::getenv("RT_SHARED_DATA_DIR");
    return (std::filesystem::path(dir ? dir : RT_SHARED_DATA_DIR) / "meshes" / "stanford-bunny.obj")
        .string();
}

/// The mesh, its hierarchy and the rays, made once for the whole run.
struct Walked {
    SurfaceList list;
    std::vector<Shader*> materials;
    std::string mesh;
    std::unique_ptr<PreparedScene> scene;
    std::unique_ptr<WideBvh> bvh;
    std::vector<Ray> primary;
    std::vector<Ray> shadow;

    Walked() {
        TriangleSoup* soup = nullptr;
        const std::string path = bunnyPath();
        if (std::filesystem::exists(path)) {
            std::streambuf* out = std::cout.rdbuf(nullptr); // the reader's summary
            soup = new TriangleSoup(path.c_str(), &materials);
            std::cout.rdbuf(out);
            mesh = "stanford-bunny";
        } else {
            soup = bumpySphere(186, 186); // 69 192 triangles, as many as the bunny's
            mesh = "bumpy-sphere";
        }
        soup->computeBoundingBox();
        const AABBox box = soup->boundingBox;
        list.addSurface(soup);
        scene = std::make_unique<PreparedScene>(list, PreparedScene::Tests::NotKept);
        bvh = std::make_unique<WideBvh>(*scene);

        const Vec3 centre = 0.5 * (box.min + box.max);
        const double radius = 0.5 * length(box.max - box.min);
        PinholeCamera camera;
        camera.position = centre + normalize(Vec3(0.4, 0.3, 1.0)) * (2.6 * radius);
        camera.lookAt = centre;
        camera.window[0] = camera.window[1] = -0.42;
        camera.window[2] = camera.window[3] = 0.42;
        camera.MakeONB();
        const Vec3 light = centre + Vec3(-1.0, 2.0, 1.5) * radius;
        for (int i = 0; i < kImageSize; ++i)
            for (int j = 0; j < kImageSize; ++j) {
                const Ray ray = camera.generateRay(i, j, kImageSize, kImageSize);
                if (!scene->walkable(ray, kRayEpsilon, kFloatMax))
                    continue;
                primary.push_back(ray);
                TracingContext ctx;
                NearestHit<> search(*scene, kRayEpsilon, kFloatMax, ctx);
                bvh->walk(ray, search);
                if (search.finish(ray))
                    shadow.push_back(Ray(ctx.hitPoint, light - ctx.hitPoint));
            }
    }

    ~Walked() {
        bvh.reset();
        scene.reset();
        list.removeAllSurfaces();
        for (Shader* s : materials)
            delete s;
    }
};

Walked& walked() {
    static Walked w;
    return w;
}

template <class Search>
size_t walkAll(const Walked& w, SimdForm form, const std::vector<Ray>& rays, double tmax) {
    size_t found = 0;
    for (const Ray& ray : rays) {
        TracingContext ctx;
        Search search(*w.scene, kRayEpsilon, tmax, ctx);
        w.bvh->walk(form, ray, search);
        found += search.finish(ray);
    }
    return found;
}

template <class Search>
void run(benchmark::State& state, const std::vector<Ray> Walked::*rays, double tmax) {
    const SimdForm form = SimdForm(state.range(0));
    if (!WideKernels::runs(form)) {
        state.SkipWithError("not on this processor or in this build");
        return;
    }
    const Walked& w = walked();
    state.SetLabel(std::string(simdFormName(form)) + " " + w.mesh);
    size_t found = 0;
    for (auto _ : state) {
        found = walkAll<Search>(w, form, w.*rays, tmax);
        benchmark::DoNotOptimize(found);
    }
    const size_t count = (w.*rays).size();
    state.counters["Mrays/s"] = benchmark::Counter(
        double(count) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit%"] = 100.0 * double(found) / double(count);
    state.counters["triangles"] = double(w.scene->triangleCount());
}

void Primary(benchmark::State& state) {
    run<NearestHit<>>(state, &Walked::primary, kFloatMax);
}
void Shadow(benchmark::State& state) {
    run<AnyHit<>>(state, &Walked::shadow, 1.0);
}

void forms(benchmark::internal::Benchmark* b) {
    for (SimdForm f : kSimdForms)
        b->Arg(int(f));
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(Primary)->Apply(forms);
BENCHMARK(Shadow)->Apply(forms);
