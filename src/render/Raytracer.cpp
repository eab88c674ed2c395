#include "render/Raytracer.h"

#include "accel/Accelerator.h"
#include "geometry/NumericConstants.h"
#include "parallel/ThreadPool.h"
#include "render/CancelToken.h"
#include "render/ColumnScheduler.h"
#include "render/PhongShader.h"
#include "render/PixelFactsRecorder.h"
#include "render/RenderProgress.h"
#include "scene/PointLight.h"
#include "scene/SurfaceList.h"

#include <GL/gl.h>
#include <QImage>
#include <QMetaMethod>
#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <type_traits>

namespace {
// Secondary rays start this far along their direction so they do not find the
// surface they leave.
constexpr double kRayEpsilon = 0.001;
// How far a miss is drawn in the ray display, in direction lengths.
constexpr double kMissLength = 10000.0;
// Columns each worker of a timed render may trace ahead of the hand-on.
constexpr int kColumnsPerWorker = 16;
// Pixels a worker traces at a time in ray-recording mode, and the runs each
// worker may trace ahead: a run's rays are held until its pixels are handed on.
constexpr int kRecordingRun = 128;
constexpr int kRunsPerWorker = 3;
// The segments a run may come to hold: what its 128 pixels can record at
// depth 10 (1023 each, 6 MB). A deeper tree may record more, up to
// kMaxRaySegments (3 MB), so a run is shorter there and the rays held at once
// stay bounded whatever the depth.
constexpr std::size_t kRunSegments = std::size_t(kRecordingRun) * 1023;

/// The pixels of a ray-recording run at `depth`: as many as kRunSegments
/// allows when each records the most it can, a tree of `depth` levels that
/// doubles at each (2^depth - 1 segments) or the cap.
int recordingRun(unsigned int depth) {
    const std::size_t most =
        depth >= 17 ? Raytracer::kMaxRaySegments
                    : std::min(Raytracer::kMaxRaySegments, (std::size_t(1) << depth) - 1);
    return int(std::clamp<std::size_t>(kRunSegments / std::max<std::size_t>(most, 1), 1,
                                       std::size_t(kRecordingRun)));
}

// What rays ask outside a render: nothing cancels them.
const CancelToken kNeverCancelled;

QRgb pixelValue(const Color3& c) {
    return qRgb(Raytracer::toByte(c.r), Raytracer::toByte(c.g), Raytracer::toByte(c.b));
}

/// Whether the ray arrives on the side the normal points to, which decides how
/// it refracts; otherwise it is inside (or grazes) and the normal is turned.
bool arrivesOnNormalSide(const TracingContext& ctx) {
    return dot(ctx.normal, ctx.viewDir) > 0.0;
}

/// Writes pixels as the hand-on of a walk does, column after column from the
/// top, keeping what the pixels of the current column held before: a walk
/// cancelled within a column has them put back, so that the column is left
/// as the columns the walk did not reach are.
class ColumnWriter {
public:
    explicit ColumnWriter(QImage& image) : image_(image), before_(std::size_t(image.height())) {}

    void setPixel(int i, int j, QRgb value) {
        if (j == 0)
            column_ = i;
        before_[std::size_t(j)] = image_.pixel(i, j);
        rows_ = j + 1;
        image_.setPixel(i, j, value);
    }
    /// The walk handed on `columns` columns whole: a column begun after them
    /// gets its pixels back.
    void restorePartial(int columns) {
        if (column_ != columns)
            return;
        for (int j = 0; j < rows_; ++j)
            image_.setPixel(column_, j, before_[std::size_t(j)]);
    }

private:
    QImage& image_;
    std::vector<QRgb> before_;
    int column_ = -1;
    int rows_ = 0;
};

/// What trace and shadeHit tell an observer in a render: nothing. Every call
/// is empty, so the render's copy of them is the code without the calls.
struct Unobserved {
    void beginRay(RayKind, unsigned, const Ray&, double, double) {}
    void cutOff(RayKind) {}
    void miss(const Color3&) {}
    void hit(const TracingContext&) {}
    void ambient(const Color3&) {}
    void shadow(std::size_t, const Ray&, double, double, const Color3&, bool,
                const TracingContext&) {}
    void lit(std::size_t, const TracingContext&, const Color3&) {}
    void reflect(const Color3&, const Ray&, const Vec3&) {}
    void refract(const Color3&, bool, const Ray&, const Vec3&, double) {}
    void endRay(const Color3&) {}
};

/// What they tell the observer of tracePixel: every step.
struct Observed {
    TraceObserver& observer;

    void beginRay(RayKind kind, unsigned depth, const Ray& ray, double tmin, double tmax) {
        observer.beginRay(kind, depth, ray, tmin, tmax);
    }
    void cutOff(RayKind kind) { observer.cutOff(kind); }
    void miss(const Color3& background) { observer.miss(background); }
    void hit(const TracingContext& ctx) { observer.hit(ctx, arrivesOnNormalSide(ctx)); }
    void ambient(const Color3& colour) { observer.ambient(colour); }
    void shadow(std::size_t light, const Ray& ray, double tmin, double maxT,
                const Color3& lightColour, bool blocked, const TracingContext& blocker) {
        observer.shadow(light, ray, tmin, maxT, lightColour, blocked, blocker);
    }
    void lit(std::size_t light, const TracingContext& ctx, const Color3& term) {
        observer.lit(light, ctx, term);
    }
    // The numbers the mirror and the refracted ray were made of, by the very
    // functions that made them, worked out only here.
    void reflect(const Color3& weight, const Ray& ray, const Vec3& normal) {
        observer.reflect(weight, ray.mirror(normal));
    }
    void refract(const Color3& weight, bool total, const Ray& ray, const Vec3& normal,
                 double index) {
        observer.refract(weight, total, ray.refraction(normal, index));
    }
    void endRay(const Color3& colour) { observer.endRay(colour); }
};
} // namespace

Raytracer::Raytracer(QObject* parent) : QObject(parent), cancel_(&kNeverCancelled) {}

Raytracer::~Raytracer() {
    removeAllLights();
}

void Raytracer::setCancelToken(const CancelToken* token) {
    cancel_ = token ? token : &kNeverCancelled;
}

void Raytracer::removeAllLights() {
    lights.clear();
}

unsigned int Raytracer::threadCount() const {
    if (threadCount_ != 0)
        return threadCount_;
    return ThreadPool::hardwareThreads();
}

Color3 Raytracer::traceRay(const SurfaceList* scene, const Ray& ray, unsigned int depth,
                           RayArray* rays) const {
    Counters counters;
    Unobserved watch;
    Recording recording{rays, rays ? rays->size() : 0, depth};
    const Color3 colour = trace(scene, ray, depth, rays ? &recording : nullptr, counters, nullptr,
                                RayKind::Primary, watch);
    if (rays)
        rays->omitted += recording.omitted;
    return colour;
}

inline void Raytracer::Recording::add(const GLRay& segment, unsigned int depth) {
    // A ray's segment follows those of the rays it spawned, so one `level`s
    // below the first ray has that many segments of its ancestors still to
    // come: it takes a place only while as many stay free, and so every kept
    // segment's ancestors are kept too, the first ray's always.
    const std::size_t level = top - depth;
    if (segments->size() - first + level < kMaxRaySegments)
        segments->push_back(segment);
    else
        ++omitted;
}

Color3 Raytracer::shade(const SurfaceList* scene, TracingContext& ctx) const {
    Counters counters;
    Unobserved watch;
    return shadeHit(scene, ctx, counters, false, watch);
}

Color3 Raytracer::tracePixel(const SurfaceList* scene, int i, int j, int width, int height,
                             unsigned int depth, TraceObserver& observer) const {
    Counters counters;
    Observed watch{observer};
    // The render's own pixel function, on the pixel's samples as it takes them.
    const Pixels pixels{primaryRays(width, height), 0, 0};
    return pixelColour(scene, pixels, i, j, depth, nullptr, counters, nullptr, watch);
}

Color3 Raytracer::tracePixel(SurfaceList* scene, AcceleratorType accelerator, int i, int j,
                             int width, int height, unsigned int depth,
                             TraceObserver& observer) const {
    prepareScene(scene, accelerator);
    const Color3 colour = tracePixel(scene, i, j, width, height, depth, observer);
    scene->clearAccelerator();
    return colour;
}

QRgb Raytracer::shadedPixel(const SurfaceList* scene, const PixelSampler& sampler, int i, int j,
                            unsigned int depth) const {
    Counters counters;
    Unobserved watch;
    const Pixels pixels{sampler, 0, 0};
    return pixelValue(pixelColour(scene, pixels, i, j, depth, nullptr, counters, nullptr, watch));
}

PixelFacts Raytracer::viewPixel(const SurfaceList* scene, const PixelSampler& sampler, int i, int j,
                                unsigned int depth, bool countCost) const {
    Counters counters;
    return factsOf(scene, Pixels{sampler, 0, 0}, i, j, depth, countCost, counters);
}

PixelFacts Raytracer::factsOf(const SurfaceList* scene, const Pixels& pixels, int i, int j,
                              unsigned int depth, bool counting, Counters& pixel) const {
    PixelFactsRecorder recorder;
    Observed watch{recorder};
    pixelColour(scene, pixels, i, j, depth, nullptr, pixel, counting ? &pixel.primaryCost : nullptr,
                watch);
    PixelFacts f = recorder.facts();
    for (const RayCounters* c : {&pixel.primaryCost, &pixel.secondaryCost, &pixel.shadowCost})
        f.cost += c->nodesVisited + c->primitivesTested;
    return f;
}

template <class Watch>
Color3 Raytracer::trace(const SurfaceList* scene, const Ray& ray, unsigned int depth,
                        Recording* rays, Counters& counters, RayCounters* cost, RayKind kind,
                        Watch& watch) const {
    if (depth == 0) {
        ++(kind == RayKind::Primary ? counters.cutOffPrimary : counters.cutOffSecondary);
        watch.cutOff(kind);
        return Color3();
    }
    watch.beginRay(kind, depth, ray, kRayEpsilon, kFloatMax);
    TracingContext ctx;
    const bool hit = cost ? scene->intersect(ray, kRayEpsilon, kFloatMax, ctx, *cost)
                          : scene->intersect(ray, kRayEpsilon, kFloatMax, ctx);
    RayCounters* const spawned = cost ? &counters.secondaryCost : nullptr;
    if (!hit) {
        if (rays)
            rays->add({ray.origin, ray.origin + kMissLength * ray.direction, kind, true}, depth);
        watch.miss(backgroundColor);
        watch.endRay(backgroundColor);
        return backgroundColor;
    }
    ctx.viewDir = normalize(-ray.direction);
    watch.hit(ctx);
    Color3 colour;
    // Every material is a PhongShader. A hit without one (the loader prevents
    // it) is shaded black and spawns nothing rather than crashing.
    if (const auto* material = static_cast<const PhongShader*>(ctx.shader)) {
        colour = shadeHit(scene, ctx, counters, cost != nullptr, watch);
        // Where the rays double at every level, one pixel can take minutes: a
        // cancelled render, which drops the pixel, stops its tree there. Any
        // other tree has at most one ray per level.
        if (cancel_->cancelled() && material->reflects() && material->refracts())
            return colour;
        const Color3& ks = material->specular;
        // The ray's normalised direction, to the bit: viewDir is its negation,
        // and negating a product negates it exactly.
        const Vec3 unit = -ctx.viewDir;
        if (material->reflects()) {
            const Ray r = Ray::reflected(ctx.hitPoint, unit, ctx.normal);
            ++counters.secondary;
            watch.reflect(ks, ray, ctx.normal);
            colour +=
                trace(scene, r, depth - 1, rays, counters, spawned, RayKind::Reflected, watch) * ks;
        }
        const double n = material->refractiveIndex;
        if (material->refracts()) {
            // Entering, the normal faces the ray; leaving, it is turned and
            // the index inverted.
            const bool entering = arrivesOnNormalSide(ctx);
            const Vec3 facing = entering ? ctx.normal : -ctx.normal;
            const double index = entering ? n : 1.0 / n;
            Ray r;
            const bool refracted = Ray::refracted(ctx.hitPoint, unit, facing, index, r);
            watch.refract(material->refractive, !refracted, ray, facing, index);
            if (refracted) {
                ++counters.secondary;
                colour +=
                    trace(scene, r, depth - 1, rays, counters, spawned, RayKind::Refracted, watch) *
                    material->refractive;
            }
        }
    }
    if (rays)
        rays->add({ray.origin, ctx.hitPoint, kind, false}, depth);
    watch.endRay(colour);
    return colour;
}

template <class Watch>
Color3 Raytracer::shadeHit(const SurfaceList* scene, TracingContext& ctx, Counters& counters,
                           bool counting, Watch& watch) const {
    Color3 colour = ctx.shader->ambient;
    watch.ambient(colour);
    Ray s;
    s.origin = ctx.hitPoint;
    TracingContext shadowCtx;
    for (const auto& light : lights) {
        double maxT;
        Color3 c;
        light->shadowFeeler(s, maxT, c);
        ++counters.shadow;
        if constexpr (std::is_same_v<Watch, Unobserved>) {
            if (!counting) {
                // Nobody watches: a light behind the surface adds black
                // (PhongShader, every material, tests N·L < 0 first), so its
                // shadow ray is not traced. The colour then lacks a + 0,
                // which can only turn a -0 into +0: the same byte.
                const Vec3 lightDir = normalize(s.direction);
                if (dot(ctx.normal, lightDir) < 0.0)
                    continue;
                // Only the answer counts: the first blocker found will do.
                if (scene->occluded(s, kRayEpsilon, maxT))
                    continue;
                ctx.lightDir = lightDir;
                ctx.lightColor = c;
                colour += ctx.shader->shade(ctx);
                continue;
            }
        }
        const bool blocked =
            counting ? scene->intersectShadow(s, kRayEpsilon, maxT, shadowCtx, counters.shadowCost)
                     : scene->intersectShadow(s, kRayEpsilon, maxT, shadowCtx);
        const std::size_t k = std::size_t(&light - lights.data()); // only an observer asks
        watch.shadow(k, s, kRayEpsilon, maxT, c, blocked, shadowCtx);
        if (blocked)
            continue;
        ctx.lightDir = normalize(s.direction);
        ctx.lightColor = c;
        const Color3 term = ctx.shader->shade(ctx);
        colour += term;
        watch.lit(k, ctx, term);
    }
    return colour;
}

void Raytracer::prepareScene(SurfaceList* scene, AcceleratorType accelerator) const {
    scene->lightPositions.clear();
    for (const auto& light : lights)
        switch (light->kind()) {
        case LightKind::Point:
            scene->lightPositions.push_back(static_cast<const PointLight&>(*light).position);
            break;
        case LightKind::Directional:
            break; // no point to see the scene from
        }
    scene->buildThreads = threadCount();
    scene->initAccelerator(accelerator);
}

void Raytracer::render(SurfaceList* scene, unsigned int recursionDepth, QImage* image,
                       RenderingMode mode, AcceleratorType accelerator, RenderProgress* progress) {
    renderRegion(scene, recursionDepth, image, ImageRegion::whole(image->width(), image->height()),
                 mode, accelerator, progress);
}

void Raytracer::renderRegion(SurfaceList* scene, unsigned int recursionDepth, QImage* image,
                             const ImageRegion& region, RenderingMode mode,
                             AcceleratorType accelerator, RenderProgress* progress) {
    assert(image->width() == region.width() && image->height() == region.height());
    RenderProgress silent;
    RenderProgress& report = progress ? *progress : silent;
    rendering_ = true;
    // However the render ends, its rays no longer ask its progress.
    struct Asking {
        const CancelToken*& cancel;
        ~Asking() { cancel = &kNeverCancelled; }
    } asking{cancel_};
    cancel_ = &report.cancelToken();
    report.begin(region.width(), "Ray Tracing Progress");

    // A region sees the whole image's camera, so its pixels are the whole
    // image's.
    camera.fitWindow(region.fullWidth, region.fullHeight);

    stats_ = RenderStats();
    const auto buildStart = std::chrono::steady_clock::now();
    prepareScene(scene, accelerator);
    stats_.acceleratorBuildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart)
            .count();
    stats_.acceleratorBytes = scene->accelerator ? scene->accelerator->memoryBytes() : 0;
    ColumnScheduler scheduler(report, threadCount());
    const Pixels pixels{primaryRays(region.fullWidth, region.fullHeight), region.x0, region.y0};
    viewSummary_ = ViewSummary();
    if (view_.view != RenderView::Shaded)
        renderView(scene, recursionDepth, image, pixels, scheduler);
    else if (mode == RENDER_WITH_RAYS)
        renderRecording(scene, recursionDepth, image, pixels, scheduler);
    else
        renderTimed(scene, recursionDepth, image, pixels, scheduler);
    scene->clearAccelerator();
    rendering_ = false;
    report.end();
}

// Inline, so that a render with one sample per pixel walks as it did before
// the samples: one call into trace() per pixel from the walk's own loop.
template <class Watch>
inline Color3 Raytracer::pixelColour(const SurfaceList* scene, const Pixels& pixels, int i, int j,
                                     unsigned int depth, Recording* rays, Counters& counters,
                                     RayCounters* cost, Watch& watch) const {
    const int column = pixels.x0 + i, row = pixels.y0 + j;
    const Color3 first = trace(scene, pixels.sampler.ray(column, row), depth, rays, counters, cost,
                               RayKind::Primary, watch);
    // One sample is the plain render's pixel, with nothing more to do.
    if (pixels.sampler.perSide() == 1)
        return first;
    return meanOfSamples(scene, pixels.sampler, column, row, first, depth, counters, cost);
}

Color3 Raytracer::meanOfSamples(const SurfaceList* scene, const PixelSampler& sampler, int column,
                                int row, const Color3& first, unsigned int depth,
                                Counters& counters, RayCounters* cost) const {
    // Every sample in the same order on every thread: the sum is the same
    // double whoever traces the pixel. Only the first sample is recorded.
    Color3 sum = first;
    const int n = sampler.perSide();
    Unobserved unobserved;
    for (int t = 0; t < n; ++t)
        for (int s = t == 0 ? 1 : 0; s < n; ++s)
            sum += trace(scene, sampler.ray(column, row, s, t), depth, nullptr, counters, cost,
                         RayKind::Primary, unobserved);
    const double count = sampler.count();
    return Color3(sum.r / count, sum.g / count, sum.b / count);
}

void Raytracer::renderTimed(const SurfaceList* scene, unsigned int depth, QImage* image,
                            const Pixels& pixels, ColumnScheduler& scheduler) {
    const int width = image->width();
    const int height = image->height();
    // A worker traces a whole column into a slot of its own rather than into
    // the image: a slot is contiguous, so threads on neighbouring columns do
    // not fight over the cache lines of the image's rows. The ring is long, so
    // that one expensive column (a glass sphere seen edge-on) does not hold up
    // the others.
    const ColumnScheduler::Walk walk{0, width, height, std::max(height, 1), kColumnsPerWorker};
    const std::size_t ringSize = scheduler.slotCount(walk);
    std::vector<QRgb> colours(ringSize * std::size_t(walk.batch));
    // Each slot's counters on a cache line of their own: a worker counts
    // every ray, and counters of different threads side by side would share a
    // line per ray.
    struct alignas(64) SlotCounters {
        Counters counters;
    };
    std::vector<SlotCounters> counters(ringSize);
    const std::size_t stride = std::size_t(walk.batch);
    Counters total;
    const int columns = scheduler.run(
        walk,
        // What a worker reads per pixel is captured by value: see ColumnScheduler.
        [this, scene, depth, pixels, stride, counting = countCosts_, colours = colours.data(),
         counters = counters.data()](int i, int j, ColumnScheduler::Cell cell) {
            Counters& mine = counters[cell.slot].counters;
            if (cell.index == 0)
                mine = Counters();
            Unobserved watch;
            colours[cell.slot * stride + std::size_t(cell.index)] =
                pixelValue(pixelColour(scene, pixels, i, j, depth, nullptr, mine,
                                       counting ? &mine.primaryCost : nullptr, watch));
        },
        [&](int i, int j, ColumnScheduler::Cell cell) {
            // A slot holds a whole column, which goes into the image once all
            // of it is handed on: a column the render stops in is not written.
            if (j + 1 < height)
                return;
            const QRgb* column = &colours[cell.slot * stride];
            for (int row = 0; row < height; ++row)
                image->setPixel(i, row, column[row]);
        },
        [&](std::size_t slot) { total.add(counters[slot].counters); });
    recordStats(columns, height, pixels.sampler.count(), total);
}

void Raytracer::renderRecording(const SurfaceList* scene, unsigned int depth, QImage* image,
                                const Pixels& pixels, ColumnScheduler& scheduler) {
    // Workers trace in runs of pixels rather than columns, which keeps the rays
    // held at once bounded (a deep mirror pixel records a thousand segments)
    // whatever the image height; the calling thread writes every pixel and
    // emits its rays in the order of the one-thread walk.
    const int width = image->width();
    const int height = image->height();
    const bool anyReceiver =
        isSignalConnected(QMetaMethod::fromSignal(&Raytracer::renderImageAndRays));

    // A run's rays are recorded into one array, pixel after pixel, which the
    // run keeps from one use to the next; the calling thread copies each
    // pixel's share into the array it hands on. So the workers allocate
    // nothing per pixel, and every array is created and released on the
    // calling thread (no heap traffic between threads).
    struct alignas(64) Run {
        QRgb colour[kRecordingRun];
        RayArray segments;
        std::size_t end[kRecordingRun]; // pixel k's segments: [end[k - 1], end[k])
        std::size_t omitted[kRecordingRun];
        Counters counters;
    };
    const ColumnScheduler::Walk walk{0, width, height, recordingRun(depth), kRunsPerWorker};
    std::vector<Run> ring(scheduler.slotCount(walk));
    Counters total;
    ColumnWriter writer(*image);
    const int columns = scheduler.run(
        walk,
        [this, scene, depth, pixels, anyReceiver, counting = countCosts_,
         ring = ring.data()](int i, int j, ColumnScheduler::Cell cell) {
            Run& run = ring[cell.slot];
            if (cell.index == 0) {
                run.segments.clear();
                run.counters = Counters();
            }
            // Without a receiver the rays would only be thrown away.
            Recording recording{&run.segments, run.segments.size(), depth};
            Unobserved watch;
            run.colour[cell.index] = pixelValue(
                pixelColour(scene, pixels, i, j, depth, anyReceiver ? &recording : nullptr,
                            run.counters, counting ? &run.counters.primaryCost : nullptr, watch));
            run.end[cell.index] = run.segments.size();
            run.omitted[cell.index] = recording.omitted;
        },
        [&](int i, int j, ColumnScheduler::Cell cell) {
            const Run& run = ring[cell.slot];
            const int k = cell.index;
            writer.setPixel(i, j, run.colour[k]);
            if (anyReceiver) {
                const auto from = run.segments.begin() + std::ptrdiff_t(k > 0 ? run.end[k - 1] : 0);
                const auto to = run.segments.begin() + std::ptrdiff_t(run.end[k]);
                auto* rays = new RayArray(from, to);
                rays->omitted = run.omitted[k];
                emit renderImageAndRays(rays);
            }
        },
        [&](std::size_t slot) { total.add(ring[slot].counters); });
    writer.restorePartial(columns);
    recordStats(columns, height, pixels.sampler.count(), total);
}

void Raytracer::renderView(const SurfaceList* scene, unsigned int depth, QImage* image,
                           const Pixels& pixels, ColumnScheduler& scheduler) {
    const int width = image->width();
    const int height = image->height();
    // Every pixel has a place of its own, written by one worker only: the
    // colours wait until the ranges of the whole image are known.
    std::vector<PixelFacts> facts(std::size_t(width) * std::size_t(height));
    const ColumnScheduler::Walk walk{0, width, height, std::max(height, 1), kColumnsPerWorker};
    struct alignas(64) SlotCounters {
        Counters counters;
    };
    std::vector<SlotCounters> counters(scheduler.slotCount(walk));
    Counters total;
    const bool counting = countCosts_ || view_.view == RenderView::Cost;
    const int columns = scheduler.run(
        walk,
        [this, scene, depth, height, pixels, counting, facts = facts.data(),
         counters = counters.data()](int i, int j, ColumnScheduler::Cell cell) {
            Counters& mine = counters[cell.slot].counters;
            if (cell.index == 0)
                mine = Counters();
            Counters pixel;
            facts[std::size_t(i) * std::size_t(height) + std::size_t(j)] =
                factsOf(scene, pixels, i, j, depth, counting, pixel);
            mine.add(pixel);
        },
        [](int, int, ColumnScheduler::Cell) {},
        [&](std::size_t slot) { total.add(counters[slot].counters); });
    recordStats(columns, height, pixels.sampler.count(), total);
    viewSummary_ = FalseColour::paint(view_, *scene, facts, columns, height, *image);
}

void Raytracer::recordStats(int columns, int height, int samples, const Counters& counters) {
    stats_.columns = columns;
    stats_.primaryRays = std::uint64_t(columns) * std::uint64_t(height) * std::uint64_t(samples) -
                         counters.cutOffPrimary;
    stats_.secondaryRays = counters.secondary - counters.cutOffSecondary;
    stats_.cutOffRays = counters.cutOffPrimary + counters.cutOffSecondary;
    stats_.shadowRays = counters.shadow;
    stats_.primaryCost = counters.primaryCost;
    stats_.secondaryCost = counters.secondaryCost;
    stats_.shadowCost = counters.shadowCost;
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
