// Build time, memory and single-thread ray throughput of every acceleration
// structure the factory makes, on the shared test meshes (when present) and on
// generated meshes of about a thousand and a million triangles.
//
//   build/bench/accel_bench [--benchmark_filter=...]
//
// Primary rays: one per pixel of a 512 x 512 image from a camera framing the
// mesh, through SurfaceList::intersect as the tracer asks. Shadow rays: from
// each primary hit towards a point light above the mesh, through
// SurfaceList::intersectShadow: through a built structure (Shadow) and for
// one frame from scratch, the build included (ShadowFirstFrame).
// Throughput is reported as Mrays/s; Build reports the heap the structure
// holds (MiB, bytes per triangle).

#include "BumpySphere.h"
#include "accel/AcceleratorFactory.h"
#include "geometry/NumericConstants.h"
#include "render/PhongShader.h"
#include "render/PinholeCamera.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kImageSize = 512;
constexpr double kRayEpsilon = 0.001;

/// A mesh in a container with a camera framing it and a light above it.
struct Scene {
    SurfaceList list;
    std::vector<Shader*> materials;
    PhongShader material{Color3(0.1, 0.1, 0.1), Color3(), Color3(), 1.0, Color3(0.8, 0.8, 0.8), 10};
    std::vector<Ray> primary;
    std::vector<Ray> shadow;
    size_t triangles = 0;

    explicit Scene(TriangleSoup* mesh) {
        mesh->defaultShader = &material;
        triangles = mesh->triangles.size();
        mesh->computeBoundingBox();
        const AABBox box = mesh->boundingBox;
        list.addSurface(mesh);
        const Vec3 centre = 0.5 * (box.min + box.max);
        const double radius = 0.5 * length(box.max - box.min);

        PinholeCamera camera;
        camera.position = centre + normalize(Vec3(0.4, 0.3, 1.0)) * (2.6 * radius);
        camera.lookAt = centre;
        camera.window[0] = camera.window[1] = -0.42;
        camera.window[2] = camera.window[3] = 0.42;
        camera.MakeONB();
        for (int i = 0; i < kImageSize; ++i)
            for (int j = 0; j < kImageSize; ++j)
                primary.push_back(camera.generateRay(i, j, kImageSize, kImageSize));

        // Shadow rays as the point light makes them: towards the light, maxT 1.
        const Vec3 light = centre + Vec3(-1.0, 2.0, 1.5) * radius;
        list.lightPositions = {light};
        list.initAccelerator(AABB_TREE);
        for (const Ray& r : primary) {
            TracingContext ctx;
            if (list.intersect(r, kRayEpsilon, kFloatMax, ctx))
                shadow.push_back(Ray(ctx.hitPoint, light - ctx.hitPoint));
        }
        list.clearAccelerator();
    }

    ~Scene() {
        list.removeAllSurfaces();
        for (Shader* s : materials)
            delete s;
    }
};

std::map<std::string, std::unique_ptr<Scene>>& sceneCache() {
    static std::map<std::string, std::unique_ptr<Scene>> cache;
    return cache;
}

/// Scenes are made on first use and kept for the whole run.
Scene* scene(const std::string& name) {
    auto& cache = sceneCache();
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second.get();
    TriangleSoup* mesh = nullptr;
    if (name == "sphere-1k") {
        mesh = bumpySphere(16, 32);
    } else if (name == "sphere-1M") {
        mesh = bumpySphere(512, 1024);
    } else {
        const std::string path = std::string(RT_BENCH_DATA_DIR) + "/meshes/" + name + ".obj";
        std::vector<Shader*> materials;
        std::streambuf* out = std::cout.rdbuf(nullptr); // the reader's summary
        mesh = new TriangleSoup(path.c_str(), &materials);
        std::cout.rdbuf(out);
        auto s = std::make_unique<Scene>(mesh);
        s->materials = materials;
        return cache.emplace(name, std::move(s)).first->second.get();
    }
    return cache.emplace(name, std::make_unique<Scene>(mesh)).first->second.get();
}

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void build(benchmark::State& state, const std::string& name, AcceleratorType type) {
    Scene* s = scene(name);
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        std::unique_ptr<Accelerator> accel = createAccelerator(type, &s->list);
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(accel.get());
        state.PauseTiming();
        accel.reset();
        state.ResumeTiming();
    }
    state.counters["MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["bytes/tri"] = double(bytes) / double(s->triangles);
    state.counters["triangles"] = double(s->triangles);
}

void primary(benchmark::State& state, const std::string& name, AcceleratorType type) {
    Scene* s = scene(name);
    s->list.initAccelerator(type);
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Ray& r : s->primary) {
            TracingContext ctx;
            hits += s->list.intersect(r, kRayEpsilon, kFloatMax, ctx);
        }
        benchmark::DoNotOptimize(hits);
    }
    s->list.clearAccelerator();
    state.counters["Mrays/s"] = benchmark::Counter(
        double(s->primary.size()) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit%"] = 100.0 * double(hits) / double(s->primary.size());
}

size_t traceShadow(Scene* s) {
    size_t blocked = 0;
    for (const Ray& r : s->shadow) {
        TracingContext ctx;
        blocked += s->list.intersectShadow(r, kRayEpsilon, 1.0, ctx);
    }
    return blocked;
}

/// Shadow rays through a built structure (the light buffer's cube included).
void shadow(benchmark::State& state, const std::string& name, AcceleratorType type) {
    Scene* s = scene(name);
    s->list.initAccelerator(type);
    size_t blocked = 0;
    for (auto _ : state) {
        blocked = 0;
        for (const Ray& r : s->shadow) {
            TracingContext ctx;
            blocked += s->list.intersectShadow(r, kRayEpsilon, 1.0, ctx);
        }
        benchmark::DoNotOptimize(blocked);
    }
    s->list.clearAccelerator();
    state.counters["Mrays/s"] = benchmark::Counter(
        double(s->shadow.size()) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["blocked%"] = 100.0 * double(blocked) / double(s->shadow.size());
}

/// What one frame's shadow rays cost a render from scratch: the structure's
/// build (for the light buffer its cube too) and the rays.
void shadowFirstFrame(benchmark::State& state, const std::string& name, AcceleratorType type) {
    Scene* s = scene(name);
    size_t blocked = 0;
    for (auto _ : state) {
        s->list.initAccelerator(type);
        blocked = traceShadow(s);
        benchmark::DoNotOptimize(blocked);
        state.PauseTiming();
        s->list.clearAccelerator();
        state.ResumeTiming();
    }
    state.counters["Mrays/s"] = benchmark::Counter(
        double(s->shadow.size()) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

const char* label(AcceleratorType type) {
    switch (type) {
    case NO_ACCELERATION:
        return "PlainLoop";
    case AABB_TREE:
        return "AABBTree";
    case KD_TREE:
        return "KDTree";
    case UNIFORM_GRID:
        return "UniformGrid";
    case LIGHT_BUFFER:
        return "LightBuffer";
    }
    return "Other";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> scenes = {"sphere-1k"};
    if (std::filesystem::exists(std::string(RT_BENCH_DATA_DIR) + "/meshes/stanford-bunny.obj"))
        scenes.push_back("stanford-bunny");
    else
        std::cerr << "stanford-bunny.obj not found under " RT_BENCH_DATA_DIR "/meshes: skipped\n";
    scenes.push_back("sphere-1M");

    SurfaceList probe;
    for (const std::string& name : scenes) {
        // The plain loop only where it finishes in reasonable time.
        if (name == "sphere-1k") {
            benchmark::RegisterBenchmark(("Primary/PlainLoop/" + name).c_str(), primary, name,
                                         NO_ACCELERATION)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Shadow/PlainLoop/" + name).c_str(), shadow, name,
                                         NO_ACCELERATION)
                ->Unit(benchmark::kMillisecond);
        }
        for (AcceleratorType type : {AABB_TREE, KD_TREE, UNIFORM_GRID, LIGHT_BUFFER}) {
            if (!createAccelerator(type, &probe))
                continue; // not built yet
            const std::string suffix = std::string(label(type)) + "/" + name;
            benchmark::RegisterBenchmark(("Build/" + suffix).c_str(), build, name, type)
                ->Unit(benchmark::kMillisecond);
            // With the light buffer, camera rays take the plain loop by design.
            if (type != LIGHT_BUFFER)
                benchmark::RegisterBenchmark(("Primary/" + suffix).c_str(), primary, name, type)
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Shadow/" + suffix).c_str(), shadow, name, type)
                ->Unit(benchmark::kMillisecond);
            if (type == LIGHT_BUFFER)
                benchmark::RegisterBenchmark(("ShadowFirstFrame/" + suffix).c_str(),
                                             shadowFirstFrame, name, type)
                    ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sceneCache().clear();
    return 0;
}
