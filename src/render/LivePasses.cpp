/*
 * Traces an image in passes of shrinking blocks, each adding its pixels to one buffer that the
 * later passes build on. prepare() has to come before trace(), and the passes have to run in order
 * from 0, because show() fills a block from a pixel that this pass or an earlier one stored.
 * trace() spreads a pass's pixels over threads, and only a pass that was not cancelled goes on to
 * show() and changes the image.
 */
#include "render/LivePasses.h"

#include "parallel/ParallelFor.h"
#include "render/Raytracer.h"
#include "scene/SurfaceList.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace {

// Pixels a thread takes at a time: small enough that a pass of few pixels
// (the coarse one of a small image) still spreads over the threads.
constexpr std::size_t kGrain = 16;

} // namespace

LivePasses::LivePasses(const Raytracer& tracer, SurfaceList& scene, const PixelSampler& sampler,
                       const Request& request)
    : tracer_(tracer), scene_(scene), sampler_(sampler), request_(request),
      shaded_(request.view.view == RenderView::Shaded) {
    // Only one of the two buffers gets a size; the other stays empty, so code that indexes them
    // has to branch on shaded_ first.
    const std::size_t pixels = std::size_t(request.width) * std::size_t(request.height);
    if (shaded_)
        values_.assign(pixels, 0);
    else
        facts_.assign(pixels, PixelFacts());
}

LivePasses::~LivePasses() {
    if (prepared_)
        scene_.clearAccelerator();
}

void LivePasses::prepare() {
    tracer_.prepareScene(&scene_, request_.accelerator);
    prepared_ = true;
}

// Each side divides the one before it, so testing against the previous side alone rules out the
// pixels of all coarser passes. In a 10 x 10 image pass 0 takes 0 and 8 both ways, 4 pixels; pass
// 1 visits 0, 4 and 8, 9 pixels, and keeps 5.
std::vector<int> LivePasses::pixelsOf(int k) const {
    const int side = kBlockSides[std::size_t(k)];
    const int coarser = k > 0 ? kBlockSides[std::size_t(k - 1)] : 0;
    const int w = request_.width, h = request_.height;
    std::vector<int> pixels;
    // Rounded up, as a block cut off by the edge still has its top-left pixel; after pass 0 this
    // is more than needed.
    pixels.reserve(std::size_t((w + side - 1) / side) * std::size_t((h + side - 1) / side));
    for (int i = 0; i < w; i += side)
        for (int j = 0; j < h; j += side)
            if (coarser == 0 || i % coarser != 0 || j % coarser != 0)
                pixels.push_back(i * h + j);
    return pixels;
}

bool LivePasses::trace(int k, const CancelToken& cancel) {
    assert(prepared_ && k >= 0 && k < kPasses);
    const std::vector<int> pixels = pixelsOf(k);
    const int h = request_.height;
    const bool countCost = request_.view.view == RenderView::Cost;
    std::atomic<bool> stopped{false};
    // A pixel occurs once in the list, so the threads write to different elements and need no
    // lock.
    parallelChunks(pixels.size(), kGrain, request_.threads,
                   [&](std::size_t, std::size_t begin, std::size_t end) {
                       for (std::size_t p = begin; p < end; ++p) {
                           if (cancel.cancelled()) {
                               stopped.store(true, std::memory_order_relaxed);
                               return;
                           }
                           const int at = pixels[p];
                           // Undoes i * h + j: with h = 10, 48 is column 4, row 8.
                           const int i = at / h, j = at % h;
                           if (shaded_)
                               values_[std::size_t(at)] =
                                   tracer_.shadedPixel(&scene_, sampler_, i, j, request_.depth);
                           else
                               facts_[std::size_t(at)] = tracer_.viewPixel(
                                   &scene_, sampler_, i, j, request_.depth, countCost);
                       }
                   });
    // A cancel that came after the last pixel leaves a complete pass; one that
    // stopped a pixel's rays where they double leaves a pixel of no meaning.
    if (stopped.load() || cancel.cancelled())
        return false;
    traced_ += (long long)pixels.size();
    show(kBlockSides[std::size_t(k)]);
    return true;
}

void LivePasses::show(int side) {
    const int w = request_.width, h = request_.height;
    if (image_.isNull())
        image_ = QImage(w, h, QImage::Format_RGB32);
    // Each pixel takes the value of its block's top-left pixel, traced by this
    // pass or a coarser one.
    const auto source = [&](int i, int j) {
        // With side 4 and h = 10, pixel (6, 9) reads pixel (4, 8), at index 48.
        return std::size_t(i - i % side) * std::size_t(h) + std::size_t(j - j % side);
    };
    if (shaded_) {
        for (int j = 0; j < h; ++j) {
            QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(j));
            for (int i = 0; i < w; ++i)
                row[i] = values_[source(i, j)];
        }
        return;
    }
    // With blocks of one pixel each pixel is its own source, so the facts are painted without a
    // copy.
    if (side == 1) {
        summary_ = FalseColour::paint(request_.view, scene_, facts_, w, h, image_);
        return;
    }
    // Painting facts_ itself would show pixels not traced yet as default facts, without a hit.
    std::vector<PixelFacts> blocks(facts_.size());
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j)
            blocks[std::size_t(i) * std::size_t(h) + std::size_t(j)] = facts_[source(i, j)];
    summary_ = FalseColour::paint(request_.view, scene_, blocks, w, h, image_);
}
