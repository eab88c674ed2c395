#include "render/Raytracer.h"

#include "render/PhongShader.h"
#include "render/RenderProgress.h"
#include "scene/PointLight.h"
#include "scene/SurfaceList.h"

#include <GL/gl.h>
#include <QImage>
#include <QMetaMethod>
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// Secondary rays start this far along their direction so they do not find the
// surface they leave.
constexpr double kRayEpsilon = 0.001;
constexpr double kFltMax = FLT_MAX;
// How far a miss is drawn in the ray display, in direction lengths.
constexpr double kMissLength = 10000.0;

QRgb pixelValue(const Color3& c) {
    return qRgb(Raytracer::toByte(c.r), Raytracer::toByte(c.g), Raytracer::toByte(c.b));
}
} // namespace

Raytracer::Raytracer(QObject* parent) : QObject(parent) {}

Raytracer::~Raytracer() {
    removeAllLights();
}

void Raytracer::removeAllLights() {
    lights.clear();
}

unsigned int Raytracer::threadCount() const {
    if (threadCount_ != 0)
        return threadCount_;
    return std::max(1u, std::thread::hardware_concurrency());
}

Color3 Raytracer::traceRay(const SurfaceList* scene, const Ray& ray, unsigned int depth,
                           RayArray* rays) const {
    Counters counters;
    return trace(scene, ray, depth, rays, counters);
}

Color3 Raytracer::shade(const SurfaceList* scene, TracingContext& ctx) const {
    Counters counters;
    return shadeHit(scene, ctx, counters);
}

Color3 Raytracer::trace(const SurfaceList* scene, const Ray& ray, unsigned int depth,
                        RayArray* rays, Counters& counters, RayCounters* cost) const {
    if (depth == 0)
        return Color3();
    TracingContext ctx;
    const bool hit = cost ? scene->intersect(ray, kRayEpsilon, kFltMax, ctx, *cost)
                          : scene->intersect(ray, kRayEpsilon, kFltMax, ctx);
    RayCounters* const spawned = cost ? &counters.secondaryCost : nullptr;
    if (!hit) {
        if (rays)
            rays->push_back({ray.origin, ray.origin + kMissLength * ray.direction});
        return backgroundColor;
    }
    ctx.viewDir = normalize(-ray.direction);
    Color3 colour;
    // Every material is a PhongShader. A hit without one (the loader prevents
    // it) is shaded black and spawns nothing rather than crashing.
    if (const auto* material = static_cast<const PhongShader*>(ctx.shader)) {
        colour = shadeHit(scene, ctx, counters, cost != nullptr);
        const Color3& ks = material->specular;
        if (ks.r * ks.r + ks.g * ks.g + ks.b * ks.b > 0.0) {
            const Ray r = ray.reflectedRay(ctx.hitPoint, ctx.normal);
            ++counters.secondary;
            colour += trace(scene, r, depth - 1, rays, counters, spawned) * ks;
        }
        const double n = material->refractiveIndex;
        if (n < 0.999999 || n > 1.000001) {
            Ray r;
            const bool refracted = dot(ctx.normal, ctx.viewDir) > 0.0
                                       ? ray.refractedRay(ctx.hitPoint, ctx.normal, n, r)
                                       : ray.refractedRay(ctx.hitPoint, -ctx.normal, 1.0 / n, r);
            if (refracted) {
                ++counters.secondary;
                colour +=
                    trace(scene, r, depth - 1, rays, counters, spawned) * material->refractive;
            }
        }
    }
    if (rays)
        rays->push_back({ray.origin, ctx.hitPoint});
    return colour;
}

Color3 Raytracer::shadeHit(const SurfaceList* scene, TracingContext& ctx, Counters& counters,
                           bool counting) const {
    Color3 colour = ctx.shader->ambient;
    Ray s;
    s.origin = ctx.hitPoint;
    TracingContext shadowCtx;
    for (const auto& light : lights) {
        double maxT;
        Color3 c;
        light->shadowFeeler(s, maxT, c);
        ++counters.shadow;
        if (counting ? scene->intersectShadow(s, kRayEpsilon, maxT, shadowCtx, counters.shadowCost)
                     : scene->intersectShadow(s, kRayEpsilon, maxT, shadowCtx))
            continue;
        ctx.lightDir = normalize(s.direction);
        ctx.lightColor = c;
        colour += ctx.shader->shade(ctx);
    }
    return colour;
}

void Raytracer::render(SurfaceList* scene, unsigned int recursionDepth, QImage* image,
                       RenderingMode mode, AcceleratorType accelerator, RenderProgress* progress) {
    RenderProgress silent;
    RenderProgress& report = progress ? *progress : silent;
    rendering_ = true;
    const int width = image->width();
    const int height = image->height();
    report.begin(width, "Ray Tracing Progress");

    // Fit the window to the image's aspect ratio, centred; only its width survives.
    const double wWin = std::fabs(camera.window[2] - camera.window[0]);
    const double hWin = wWin / (double(width) / double(height));
    camera.window[0] = -0.5 * wWin;
    camera.window[1] = -0.5 * hWin;
    camera.window[2] = 0.5 * wWin;
    camera.window[3] = 0.5 * hWin;

    stats_ = RenderStats();
    scene->lightPositions.clear();
    for (const auto& light : lights)
        if (const auto* point = dynamic_cast<const PointLight*>(light.get()))
            scene->lightPositions.push_back(point->position);
    scene->buildThreads = threadCount();
    const auto buildStart = std::chrono::steady_clock::now();
    scene->initAccelerator(accelerator);
    stats_.acceleratorBuildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart)
            .count();
    stats_.acceleratorBytes = scene->accelerator ? scene->accelerator->memoryBytes() : 0;
    const bool directPixels =
        image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32;
    if (mode == RENDER_WITH_RAYS) {
        // More workers than pixel runs would only be started to find nothing to do.
        const std::int64_t runs =
            (std::int64_t(width) * height + kRecordingRun - 1) / kRecordingRun;
        const unsigned int threads = unsigned(std::min<std::int64_t>(threadCount(), runs));
        if (threads <= 1)
            renderSequential(scene, recursionDepth, image, mode, report);
        else
            renderRecording(scene, recursionDepth, image, report, threads);
    } else {
        // More workers than columns would only be started to find nothing to do.
        const unsigned int threads = std::min(threadCount(), unsigned(std::max(width, 1)));
        if (threads <= 1 || !directPixels || width <= 1)
            renderSequential(scene, recursionDepth, image, mode, report);
        else
            renderParallel(scene, recursionDepth, image, report, threads);
    }
    scene->clearAccelerator();
    rendering_ = false;
    report.end();
}

void Raytracer::renderSequential(SurfaceList* scene, unsigned int depth, QImage* image,
                                 RenderingMode mode, RenderProgress& progress) {
    const int width = image->width();
    const int height = image->height();
    const bool recording = mode == RENDER_WITH_RAYS;
    const bool anyReceiver =
        recording && isSignalConnected(QMetaMethod::fromSignal(&Raytracer::renderImageAndRays));
    Counters counters;
    for (int i = 0; i < width; ++i) {
        progress.setValue(i);
        if (progress.wasCanceled())
            break;
        progress.processEvents();
        for (int j = 0; j < height; ++j) {
            std::unique_ptr<RayArray> rays;
            if (recording)
                rays = std::make_unique<RayArray>();
            const Ray ray = camera.generateRay(i, j, width, height);
            const Color3 c = trace(scene, ray, depth, rays.get(), counters,
                                   countCosts_ ? &counters.primaryCost : nullptr);
            image->setPixel(i, j, pixelValue(c));
            if (recording && anyReceiver)
                emit renderImageAndRays(rays.release());
        }
        stats_.primaryRays += std::uint64_t(height);
        stats_.columnsTraced = i + 1;
    }
    keep(counters);
}

void Raytracer::keep(const Counters& total) {
    stats_.secondaryRays = total.secondary;
    stats_.shadowRays = total.shadow;
    stats_.primaryCost = total.primaryCost;
    stats_.secondaryCost = total.secondaryCost;
    stats_.shadowCost = total.shadowCost;
}

void Raytracer::renderParallel(SurfaceList* scene, unsigned int depth, QImage* image,
                               RenderProgress& progress, unsigned int threads) {
    const int width = image->width();
    const int height = image->height();
    // The calling thread hands out columns in order, once per column doing the
    // progress, cancel and event work; it stays a few columns ahead of the
    // workers, so a cancel stops after the columns already handed out.
    //
    // Workers trace into a ring of column slots rather than into the image: a
    // slot is contiguous, so threads on neighbouring columns do not fight over
    // the cache lines of the image's rows. The calling thread copies finished
    // columns into the image in column order and only then reuses their slot.
    // The ring is much longer than the lookahead, so that one expensive column
    // (a glass sphere seen edge-on) does not hold up the others.
    const int lookahead = int(threads) * 2;
    const int slotCount = int(threads) * 16;
    std::vector<QRgb> ring(std::size_t(slotCount) * std::size_t(height));
    std::vector<char> slotDone(std::size_t(slotCount), 0);
    std::mutex mutex;
    std::condition_variable workAvailable, columnDone;
    int granted = 0;  // columns [0, granted) may be traced
    int taken = 0;    // next column a worker takes
    int finished = 0; // columns completed
    int flushed = 0;  // columns [0, flushed) are in the image
    bool closed = false;
    Counters total;

    auto slotOf = [&](int column) {
        return ring.data() + std::size_t(column % slotCount) * std::size_t(height);
    };
    // Called with the mutex held.
    auto flushFinished = [&] {
        while (flushed < granted && slotDone[std::size_t(flushed % slotCount)]) {
            const QRgb* in = slotOf(flushed);
            for (int j = 0; j < height; ++j)
                reinterpret_cast<QRgb*>(image->scanLine(j))[flushed] = in[j];
            slotDone[std::size_t(flushed % slotCount)] = 0;
            ++flushed;
        }
    };

    auto worker = [&] {
        // Counted on the worker's own stack and summed once: counters of
        // different threads side by side would share a cache line per ray.
        Counters mine;
        for (;;) {
            int column;
            {
                std::unique_lock lock(mutex);
                workAvailable.wait(lock, [&] { return taken < granted || closed; });
                if (taken >= granted)
                    break;
                column = taken++;
            }
            QRgb* out = slotOf(column);
            for (int j = 0; j < height; ++j) {
                const Ray ray = camera.generateRay(column, j, width, height);
                out[j] = pixelValue(trace(scene, ray, depth, nullptr, mine,
                                          countCosts_ ? &mine.primaryCost : nullptr));
            }
            {
                std::lock_guard lock(mutex);
                slotDone[std::size_t(column % slotCount)] = 1;
                ++finished;
            }
            columnDone.notify_all();
        }
        std::lock_guard lock(mutex);
        total.add(mine);
    };

    // scanLine() of a shared image detaches; do it once here, not under the lock.
    image->bits();
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned int t = 0; t < threads; ++t)
        pool.emplace_back(worker);

    for (int i = 0; i < width; ++i) {
        {
            std::unique_lock lock(mutex);
            for (;;) {
                flushFinished();
                if (i < finished + lookahead && i - flushed < slotCount)
                    break;
                columnDone.wait(lock);
            }
        }
        progress.setValue(i);
        if (progress.wasCanceled())
            break;
        progress.processEvents();
        {
            std::lock_guard lock(mutex);
            granted = i + 1;
        }
        workAvailable.notify_one();
    }
    {
        std::lock_guard lock(mutex);
        closed = true;
    }
    workAvailable.notify_all();
    for (std::thread& t : pool)
        t.join();
    flushFinished();

    stats_.columnsTraced = granted;
    stats_.primaryRays = std::uint64_t(granted) * std::uint64_t(height);
    keep(total);
}

void Raytracer::renderRecording(SurfaceList* scene, unsigned int depth, QImage* image,
                                RenderProgress& progress, unsigned int threads) {
    // The calling thread does what the one-thread walk does, in its order: per
    // column the progress, cancel and event work, per pixel the write and the
    // signal. Workers trace ahead of it in runs of pixels taken in the same
    // column-major order, each run with its colours and recorded rays, into a
    // short ring; the calling thread only waits for the run it needs next.
    // Runs rather than columns keep the rays held at once bounded (a deep
    // mirror pixel records a thousand segments) whatever the image height.
    const int width = image->width();
    const int height = image->height();
    const std::int64_t pixels = std::int64_t(width) * height;
    const std::int64_t runs = (pixels + kRecordingRun - 1) / kRecordingRun;
    const bool anyReceiver =
        isSignalConnected(QMetaMethod::fromSignal(&Raytracer::renderImageAndRays));

    // A run's rays are recorded into one array, pixel after pixel, which the
    // run keeps from one use to the next; the calling thread copies each
    // pixel's share into the array it hands on. So the workers allocate
    // nothing per pixel, and every array is created and released on the
    // calling thread (no heap traffic between threads).
    struct Run {
        QRgb colour[kRecordingRun];
        RayArray segments;
        std::size_t end[kRecordingRun]; // pixel k's segments: [end[k - 1], end[k])
        Counters counters;
        bool done = false;
    };
    const std::int64_t ringSize = std::int64_t(threads) * 3;
    std::vector<Run> ring(static_cast<std::size_t>(ringSize));
    std::mutex mutex;
    std::condition_variable workAvailable, runDone;
    std::int64_t granted = std::min(ringSize, runs); // runs [0, granted) may be traced
    std::int64_t taken = 0;
    bool closed = false;

    auto worker = [&] {
        for (;;) {
            std::int64_t index;
            {
                std::unique_lock lock(mutex);
                workAvailable.wait(lock, [&] { return taken < granted || closed; });
                if (closed)
                    break;
                index = taken++;
            }
            Run& run = ring[std::size_t(index % ringSize)];
            run.counters = Counters();
            const std::int64_t first = index * kRecordingRun;
            const int count = int(std::min<std::int64_t>(kRecordingRun, pixels - first));
            run.segments.clear();
            // Without a receiver the rays would only be thrown away.
            RayArray* rays = anyReceiver ? &run.segments : nullptr;
            for (int k = 0; k < count; ++k) {
                const int i = int((first + k) / height);
                const int j = int((first + k) % height);
                const Ray ray = camera.generateRay(i, j, width, height);
                run.colour[k] =
                    pixelValue(trace(scene, ray, depth, rays, run.counters,
                                     countCosts_ ? &run.counters.primaryCost : nullptr));
                run.end[k] = run.segments.size();
            }
            {
                std::lock_guard lock(mutex);
                run.done = true;
            }
            // Only the calling thread waits for runs.
            runDone.notify_one();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned int t = 0; t < threads; ++t)
        pool.emplace_back(worker);

    Counters total;
    std::int64_t current = -1; // the run whose pixels are being handed on
    for (int i = 0; i < width; ++i) {
        progress.setValue(i);
        if (progress.wasCanceled())
            break;
        progress.processEvents();
        for (int j = 0; j < height; ++j) {
            const std::int64_t p = std::int64_t(i) * height + j;
            const std::int64_t index = p / kRecordingRun;
            Run& run = ring[std::size_t(index % ringSize)];
            if (index != current) {
                std::unique_lock lock(mutex);
                runDone.wait(lock, [&] { return run.done; });
                current = index;
            }
            const int k = int(p % kRecordingRun);
            image->setPixel(i, j, run.colour[k]);
            if (anyReceiver) {
                const auto from = run.segments.begin() + std::ptrdiff_t(k > 0 ? run.end[k - 1] : 0);
                const auto to = run.segments.begin() + std::ptrdiff_t(run.end[k]);
                emit renderImageAndRays(new RayArray(from, to));
            }
            if (k == kRecordingRun - 1 || p == pixels - 1) {
                total.add(run.counters);
                {
                    std::lock_guard lock(mutex);
                    run.done = false;
                    granted = std::min(runs, index + 1 + ringSize);
                }
                // One run was released: one worker is enough to take it.
                workAvailable.notify_one();
            }
        }
        stats_.primaryRays += std::uint64_t(height);
        stats_.columnsTraced = i + 1;
    }
    {
        std::lock_guard lock(mutex);
        closed = true;
    }
    workAvailable.notify_all();
    for (std::thread& t : pool)
        t.join();
    keep(total);
}

void Raytracer::renderLightsGL() const {
    glEnable(GL_LIGHTING);
    for (size_t k = 0; k < lights.size(); ++k) {
        // The ninth and later lights all reconfigure the last GL light.
        const int id = GL_LIGHT0 + int(std::min<size_t>(k, 7));
        lights[k]->renderGL(id);
        glEnable(GLenum(id));
    }
    // A scene with fewer lights than the one before must not keep its lights.
    for (size_t k = lights.size(); k < 8; ++k)
        glDisable(GLenum(GL_LIGHT0 + int(k)));
}
