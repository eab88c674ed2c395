#pragma once

#include "render/CancelToken.h"
#include "render/FalseColour.h"
#include "render/PixelSampler.h"
#include "render/RenderView.h"
#include "scene/AcceleratorType.h"

#include <QImage>
#include <QRgb>
#include <array>
#include <vector>

class Raytracer;
class SurfaceList;

/// A live trace of a scene as it stands: its image in passes from coarse to
/// fine, one traced pixel per block of 8 x 8 pixels, then of 4 x 4 and 2 x 2,
/// then every pixel, each pass tracing only the pixels no coarser pass did
/// (the top-left pixel of each of its blocks) and showing each block in that
/// pixel's colour. Every pixel is traced by Raytracer's own pixel functions,
/// exactly as render() traces it, so the last pass's image is the render's,
/// byte for byte, for every accelerator and thread count; a false-colour view
/// is painted from the pixels' facts as render() paints it (a coarse pass's
/// scale from the blocks it shows).
///
/// The tracer and the scene are read only, apart from the structure that
/// prepare() builds in the scene and the destructor drops: nothing else may
/// touch the scene from prepare() until the passes are done or cancelled.
class LivePasses {
public:
    /// The side of the blocks of each pass, coarsest first.
    static constexpr std::array<int, 4> kBlockSides = {8, 4, 2, 1};
    static constexpr int kPasses = int(kBlockSides.size());

    /// What the image is: render()'s arguments and settings.
    struct Request {
        int width = 1;
        int height = 1;
        unsigned int depth = 10;
        AcceleratorType accelerator = NO_ACCELERATION;
        ViewSettings view;
        /// Threads that trace a pass, the calling one among them (the
        /// structure is built on the tracer's, as render() builds it).
        unsigned int threads = 1;
    };

    /// `sampler` gives the request's primary rays: made from the camera
    /// fitted to the image (Raytracer::primaryRays after fitWindow).
    LivePasses(const Raytracer& tracer, SurfaceList& scene, const PixelSampler& sampler,
               const Request& request);
    /// Drops the structure prepare() built.
    ~LivePasses();
    LivePasses(const LivePasses&) = delete;
    LivePasses& operator=(const LivePasses&) = delete;

    /// Builds the request's structure in the scene, as render() does before it
    /// traces.
    void prepare();
    /// Traces pass `k`, the passes before it done. `cancel` is asked before
    /// every pixel: once it is set the pass stops, returns false and shows
    /// nothing, so image() stays the last complete pass's.
    bool trace(int k, const CancelToken& cancel);
    /// The image of the last complete pass; null before the first.
    const QImage& image() const { return image_; }
    /// What the colours of a false-colour view's image stand for.
    const ViewSummary& summary() const { return summary_; }
    /// Pixels traced so far, over every pass (each pixel once).
    long long pixelsTraced() const { return traced_; }

private:
    /// The pixels pass `k` traces: every `side`-th pixel both ways, less those
    /// of the pass before.
    std::vector<int> pixelsOf(int k) const;
    void show(int side);

    const Raytracer& tracer_;
    SurfaceList& scene_;
    PixelSampler sampler_;
    Request request_;
    bool prepared_ = false;
    bool shaded_ = true;
    /// The traced pixels' values (shaded) or facts (a view), pixel (i, j) at
    /// i * height + j.
    std::vector<QRgb> values_;
    std::vector<PixelFacts> facts_;
    QImage image_;
    ViewSummary summary_;
    long long traced_ = 0;
};
