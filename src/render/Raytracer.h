#pragma once

#include "accel/RayCounters.h"
#include "render/FalseColour.h"
#include "render/ImageRegion.h"
#include "render/PinholeCamera.h"
#include "render/PixelFacts.h"
#include "render/PixelSampler.h"
#include "render/RenderView.h"
#include "render/TraceObserver.h"
#include "scene/AcceleratorType.h"
#include "scene/Light.h"
#include "scene/TracingContext.h"

#include <QObject>
#include <QRgb>
#include <cstdint>
#include <memory>
#include <vector>

class CancelToken;
class ColumnScheduler;
class QImage;
class RenderProgress;
class SurfaceList;

/// One straight segment of a traced ray, in world coordinates.
struct GLRay {
    Vec3 start;
    Vec3 end;
    /// What the segment is, for a display that tells rays apart: the kind of
    /// ray, and whether it left the scene (its end then only shows the way).
    RayKind kind = RayKind::Primary;
    bool miss = false;
};

/// The segments recorded for one pixel, deepest rays first (post-order): a
/// std::vector of GLRay that also tells how many segments were left out,
/// when the tree had more than the tracer records (Raytracer::kMaxRaySegments).
struct RayArray : std::vector<GLRay> {
    using std::vector<GLRay>::vector;
    std::size_t omitted = 0; ///< segments of the tree not in the array
};

enum RenderingMode {
    RENDER_WITH_RAYS = 0, ///< record every pixel's segments and emit them
    RENDER_TIMED = 1,     ///< record nothing; the caller measures the time
};

/// Ray counts of the last render, for statistics output.
struct RenderStats {
    /// Columns traced and written, from the first: all of them unless cancelled.
    int columns = 0;
    /// The rays traced, each one query of the scene (shadow rays: one per
    /// light at every hit).
    std::uint64_t primaryRays = 0;
    std::uint64_t secondaryRays = 0;
    std::uint64_t shadowRays = 0;
    /// Rays that reached the depth limit and so were never traced: the
    /// reflected and refracted rays spawned at the last level, and at depth 0
    /// the camera rays themselves. Counted in none of the above.
    std::uint64_t cutOffRays = 0;
    double acceleratorBuildMs = 0.0;  ///< wall time of initAccelerator
    std::size_t acceleratorBytes = 0; ///< heap the structure held (0: none built)
    /// What the queries of each kind of ray cost in the structure (or the
    /// plain loop); counted only when setCountCosts(true).
    RayCounters primaryCost;
    RayCounters secondaryCost;
    RayCounters shadowCost;
};

/// The recursive Whitted-style tracer: owns the camera, the background colour
/// and the lights, and turns a SurfaceList into an image.
///
/// Tracing reads the scene, the camera and the lights only, so a ColumnScheduler
/// spreads the pixels over worker threads; every pixel is computed exactly as
/// the single-threaded walk computes it, so the image is the same bytes for any
/// thread count, and the image, the progress and the signal are touched on the
/// calling thread only.
class Raytracer : public QObject {
    Q_OBJECT

public:
    PinholeCamera camera;
    Color3 backgroundColor;
    std::vector<std::unique_ptr<Light>> lights;

    explicit Raytracer(QObject* parent = nullptr);
    ~Raytracer() override;

    /// Traces the whole image, column by column, until done or cancelled through
    /// `progress` (none: never cancelled). Refits the camera window to the image's
    /// aspect ratio and builds the accelerator for the duration of the call.
    void render(SurfaceList* scene, unsigned int recursionDepth, QImage* image, RenderingMode mode,
                AcceleratorType accelerator, RenderProgress* progress = nullptr);
    /// As render(), but traces only `region` of the whole image into `image`,
    /// which has the region's size: each pixel is the one the whole image holds
    /// at its place, byte for byte, and the camera window is fitted to the
    /// whole image. Progress counts the region's columns from 0; in
    /// ray-recording mode the region's pixels are emitted in walk order.
    void renderRegion(SurfaceList* scene, unsigned int recursionDepth, QImage* image,
                      const ImageRegion& region, RenderingMode mode, AcceleratorType accelerator,
                      RenderProgress* progress = nullptr);

    /// Supersampling of the renders that follow: n x n rays per pixel whose
    /// colours are averaged before the 8-bit conversion (PixelSampler); 1, the
    /// default, is one ray through each pixel. From 1 to PixelSampler::kMaxPerSide.
    void setSamplesPerSide(int n) { samplesPerSide_ = n; }
    int samplesPerSide() const { return samplesPerSide_; }
    /// The primary rays of a width x height image through the camera as it
    /// stands (render() fits its window to the image first), with the samples
    /// set: primaryRays(w, h).ray(i, j) is pixel (i, j)'s first sample, the
    /// ray whose path the ray display and a pixel explanation show.
    PixelSampler primaryRays(int width, int height) const {
        return PixelSampler(camera, width, height, samplesPerSide_);
    }

    /// The most segments recorded for one pixel (one ray's tree): more than
    /// depth 10 can give (1023), and 3 MB. A larger tree keeps the segments
    /// traced first and, for each, those of the rays it came from, so that
    /// what is kept is a tree that reaches the eye, still in post-order; the
    /// rest are counted as left out (RayArray::omitted).
    static constexpr std::size_t kMaxRaySegments = 65536;

    /// Colour seen along `ray`; appends the traced segments to `rays` when
    /// given, at most kMaxRaySegments of them, counting the others in
    /// rays->omitted.
    Color3 traceRay(const SurfaceList* scene, const Ray& ray, unsigned int depth,
                    RayArray* rays) const;
    /// Traces pixel (i, j) of a width x height image as render() does, through
    /// the same trace and shade: its first sample (primaryRays) with `observer`
    /// told every step, then, when supersampling, its other samples unobserved.
    /// Returns the pixel's colour before clamping, the mean of its samples (the
    /// first sample's own colour is the one the observer's last endRay is
    /// told). The scene's structure answers if one is built, else the plain
    /// loop, whose answers every structure gives. The camera window is the one
    /// the last render fitted to its image.
    Color3 tracePixel(const SurfaceList* scene, int i, int j, int width, int height,
                      unsigned int depth, TraceObserver& observer) const;
    /// tracePixel with `accelerator` built for the call as render() builds it,
    /// so the pixel's queries go to the same structure as the render's did.
    Color3 tracePixel(SurfaceList* scene, AcceleratorType accelerator, int i, int j, int width,
                      int height, unsigned int depth, TraceObserver& observer) const;
    /// Pixel (i, j) of the image `sampler` covers, exactly as render() makes
    /// it: its 8-bit value in the shaded image, or the facts a false-colour
    /// view paints it from (with what its queries cost when `countCost`). The
    /// scene must be prepared (prepareScene) and the camera fitted to the
    /// image as render() fits it; nothing of the tracer changes, so threads
    /// may trace pixels side by side. For walks of the pixels of their own
    /// (the live trace's passes).
    QRgb shadedPixel(const SurfaceList* scene, const PixelSampler& sampler, int i, int j,
                     unsigned int depth) const;
    PixelFacts viewPixel(const SurfaceList* scene, const PixelSampler& sampler, int i, int j,
                         unsigned int depth, bool countCost) const;
    /// The token that rays traced outside render() ask where they double
    /// (CancelToken), for a walk of the pixel functions that can be cancelled
    /// (the live trace's passes); null, the default, asks one never set. A
    /// render asks its progress's token while it runs. Set only while nothing
    /// traces through the tracer.
    void setCancelToken(const CancelToken* token);
    /// What render() sets up in the scene for the rays of `accelerator`: the
    /// point lights' positions, the build threads and the structure itself,
    /// which stays in scene->accelerator until scene->clearAccelerator().
    void prepareScene(SurfaceList* scene, AcceleratorType accelerator) const;
    /// Direct lighting at the hit in ctx: ambient plus every unshadowed light.
    Color3 shade(const SurfaceList* scene, TracingContext& ctx) const;

    void removeAllLights();
    /// Sets up and enables one GL light per light (the ninth and later share
    /// GL_LIGHT7) and switches off the GL lights a previous scene left on.
    void renderLightsGL() const;

    /// True while render() runs; the interface refuses scene changes meanwhile.
    bool isRendering() const { return rendering_; }

    /// Worker threads for timed renders; 0 (the default) uses every hardware thread.
    void setThreadCount(unsigned int n) { threadCount_ = n; }
    unsigned int threadCount() const;
    const RenderStats& lastStats() const { return stats_; }
    /// Whether renders count what each query costs (RenderStats); off by
    /// default, and then the queries run without any counter.
    void setCountCosts(bool on) { countCosts_ = on; }

    /// The view the renders that follow produce: the shaded image (the
    /// default), or the false colours of what the tracer did per pixel, each
    /// pixel traced through the same code with an observer (RenderView.h).
    /// With supersampling a pixel's hit and tree are its first sample's, its
    /// cost that of all its samples. The cost view counts the queries as
    /// setCountCosts(true) does. The scales (depth, bounces, cost without a
    /// fixed top) fit the pixels traced: a region's, in renderRegion.
    void setView(const ViewSettings& settings) { view_ = settings; }
    const ViewSettings& view() const { return view_; }
    /// What the last render's false colours stand for (its view Shaded when
    /// the image was shaded).
    const ViewSummary& lastViewSummary() const { return viewSummary_; }

    /// 8-bit value of one colour component: truncation of x * 255 inside [0, 1],
    /// saturation outside, and 0 for a value that is not a number.
    static int toByte(double x) {
        if (x < 0.0)
            return 0;
        if (x > 1.0)
            return 255;
        if (x != x)
            return 0;
        return static_cast<int>(x * 255.0);
    }

signals:
    /// One pixel's segments in ray-recording mode; the receiver takes ownership.
    void renderImageAndRays(RayArray* rays);

private:
    struct Counters {
        std::uint64_t secondary = 0; ///< spawned, the cut-off ones included
        std::uint64_t shadow = 0;
        std::uint64_t cutOffPrimary = 0;
        std::uint64_t cutOffSecondary = 0;
        RayCounters primaryCost, secondaryCost, shadowCost;

        void add(const Counters& o) {
            secondary += o.secondary;
            shadow += o.shadow;
            cutOffPrimary += o.cutOffPrimary;
            cutOffSecondary += o.cutOffSecondary;
            primaryCost += o.primaryCost;
            secondaryCost += o.secondaryCost;
            shadowCost += o.shadowCost;
        }
    };
    /// Where the segments of one ray tree go: appended to `segments`, whose
    /// places before `first` hold earlier trees', at most kMaxRaySegments of
    /// them; `top` is the depth the tree's first ray was traced with.
    struct Recording {
        RayArray* segments;
        std::size_t first;
        unsigned int top;
        std::size_t omitted = 0;

        /// The segment of a ray traced with `depth`.
        void add(const GLRay& segment, unsigned int depth);
    };
    /// `cost`: where the query of this ray counts its cost (null: not counted;
    /// the rays it spawns then count as secondary and shadow rays). `watch`
    /// tells an observer what happens (Raytracer.cpp: Unobserved, Observed).
    template <class Watch>
    Color3 trace(const SurfaceList* scene, const Ray& ray, unsigned int depth, Recording* rays,
                 Counters& counters, RayCounters* cost, RayKind kind, Watch& watch) const;
    template <class Watch>
    Color3 shadeHit(const SurfaceList* scene, TracingContext& ctx, Counters& counters,
                    bool counting, Watch& watch) const;
    /// The pixels a render traces: image pixel (i, j) is pixel (x0 + i, y0 + j)
    /// of the whole image, whose primary rays `sampler` gives.
    struct Pixels {
        PixelSampler sampler;
        int x0;
        int y0;
    };
    /// Colour of image pixel (i, j): the mean of its samples; `rays` records
    /// the first sample's segments and `watch` tells what the first sample does.
    template <class Watch>
    Color3 pixelColour(const SurfaceList* scene, const Pixels& pixels, int i, int j,
                       unsigned int depth, Recording* rays, Counters& counters, RayCounters* cost,
                       Watch& watch) const;
    /// The mean of the samples of pixel (column, row) of the whole image,
    /// given its first sample's colour.
    Color3 meanOfSamples(const SurfaceList* scene, const PixelSampler& sampler, int column, int row,
                         const Color3& first, unsigned int depth, Counters& counters,
                         RayCounters* cost) const;
    /// The facts of one pixel as the views gather them; `pixel` gets what its
    /// rays were.
    PixelFacts factsOf(const SurfaceList* scene, const Pixels& pixels, int i, int j,
                       unsigned int depth, bool counting, Counters& pixel) const;
    /// The walk of a timed render: nothing recorded, each worker a column at a time.
    void renderTimed(const SurfaceList* scene, unsigned int depth, QImage* image,
                     const Pixels& pixels, ColumnScheduler& scheduler);
    /// The walk of a ray-recording render: every pixel's segments emitted in order.
    void renderRecording(const SurfaceList* scene, unsigned int depth, QImage* image,
                         const Pixels& pixels, ColumnScheduler& scheduler);
    /// The walk of a false-colour view: each pixel's facts gathered by an
    /// observer, then painted once the ranges of the whole image are known.
    void renderView(const SurfaceList* scene, unsigned int depth, QImage* image,
                    const Pixels& pixels, ColumnScheduler& scheduler);
    void recordStats(int columns, int height, int samples, const Counters& counters);

    unsigned int threadCount_ = 0;
    int samplesPerSide_ = 1;
    bool countCosts_ = false;
    /// The running render's progress token, which every ray asks; one that is
    /// never set outside a render.
    const CancelToken* cancel_;
    ViewSettings view_;
    ViewSummary viewSummary_;
    RenderStats stats_;
    bool rendering_ = false;
};
