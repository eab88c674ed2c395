/*
 * Turns the facts recorded for each pixel of a render into false colours, and words the scale
 * those colours use. Painting takes two passes: the first fits the ranges and notes which surfaces
 * or materials occur, the second maps each pixel through those ranges, so no colour can be worked
 * out before the first pass has seen all the painted pixels. The returned summary carries the same
 * ranges, and the text is made from it alone, without going back to the pixels. The shaded view
 * gets its summary but leaves the image untouched.
 */
#include "render/FalseColour.h"

#include "render/ColourScale.h"
#include "render/Raytracer.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace {

constexpr QRgb kNothing = 0xff000000;      // a miss, or no rays at all
constexpr QRgb kOutsideTable = 0xffffffff; // a material the table does not hold

/// The ranges the scale of `view` is fitted to, over the painted pixels.
ViewSummary summarise(const ViewSettings& settings, const std::vector<PixelFacts>& facts,
                      std::size_t count) {
    ViewSummary s;
    s.view = settings.view;
    s.pixels = count;
    bool first = true;
    std::uint64_t totalCost = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const PixelFacts& f = facts[k];
        s.mostRays = std::max(s.mostRays, f.rays);
        // Seeded from pixel 0: starting from the default 0, the minimum could never rise above 0.
        // The maxima need no seed, as their amounts are unsigned.
        s.minCost = k == 0 ? f.cost : std::min(s.minCost, f.cost);
        s.maxCost = std::max(s.maxCost, f.cost);
        totalCost += f.cost;
        // A miss still counts towards rays and cost above, but has no distance to fit the depth
        // range to.
        if (!f.hit)
            continue;
        ++s.hits;
        // The first hit may come at any pixel, hence a flag and not k == 0. Without a hit both
        // distances stay 0.
        s.nearest = first ? f.distance : std::min(s.nearest, f.distance);
        s.farthest = first ? f.distance : std::max(s.farthest, f.distance);
        first = false;
    }
    s.meanCost = count ? double(totalCost) / double(count) : 0.0;
    // A positive setting fixes the top, so images painted with the same setting share one scale;
    // otherwise the top is this image's largest cost, which is 0 when no pixel cost anything.
    s.costScale = settings.costScale > 0.0 ? settings.costScale : double(s.maxCost);
    return s;
}

/// Index of each material in the table; the first, should one appear twice.
std::unordered_map<const Shader*, std::size_t> materialIndices(const ViewSettings& settings) {
    // A null table leaves the map empty, so every hit then counts as outside the table.
    std::unordered_map<const Shader*, std::size_t> index;
    if (settings.materials)
        for (std::size_t k = 0; k < settings.materials->size(); ++k)
            index.emplace((*settings.materials)[k], k);
    return index;
}

/// Which surfaces (surface view) or materials (material view) the painted
/// pixels show, for a legend that names only what the image holds.
ViewSummary namesShown(const ViewSettings& settings, const SurfaceList& scene,
                       const std::unordered_map<const Shader*, std::size_t>& materials,
                       const std::vector<PixelFacts>& facts, std::size_t count) {
    ViewSummary s;
    if (settings.view != RenderView::Surface && settings.view != RenderView::Material)
        return s;
    const bool surfaces = settings.view == RenderView::Surface;
    // The extra surface slot, at elements.size(), stands for surfaces that no element made.
    std::vector<bool> seen(surfaces ? scene.elements.size() + 1 : materials.size());
    for (std::size_t k = 0; k < count; ++k) {
        const PixelFacts& f = facts[k];
        if (!f.hit)
            continue;
        if (surfaces) {
            seen[std::min(scene.elementAt(f.listPosition), scene.elements.size())] = true;
        } else if (const auto at = materials.find(f.shader); at != materials.end()) {
            // A repeated material makes the map smaller than the table: {A, A, B} gives two
            // entries, yet B has index 2, so two slots would not reach it.
            if (at->second >= seen.size())
                seen.resize(at->second + 1);
            seen[at->second] = true;
        } else {
            s.outsideTableShown = true;
        }
    }
    std::vector<std::size_t>& shown = surfaces ? s.surfacesShown : s.materialsShown;
    // Walking the flags by index yields each shown index once, in ascending order.
    for (std::size_t k = 0; k < seen.size(); ++k)
        if (seen[k])
            shown.push_back(k);
    return s;
}

} // namespace

QRgb FalseColour::normalColour(const Vec3& n) {
    return qRgb(Raytracer::toByte((n[0] + 1.0) / 2.0), Raytracer::toByte((n[1] + 1.0) / 2.0),
                Raytracer::toByte((n[2] + 1.0) / 2.0));
}

QRgb FalseColour::depthGrey(double distance, double nearest, double farthest) {
    // Linear in 1 / distance, as things look in perspective (and as a depth
    // buffer stores them): a plane seen towards its horizon puts its farthest
    // hit a thousand times farther than the nearest, and a scale linear in
    // distance would paint all the rest white. One distance alone is white.
    const double span = 1.0 / nearest - 1.0 / farthest;
    // Example: nearest 2, farthest 10, distance 5 gives span 0.4 and x = (0.5 - 0.2) / 0.4 = 0.75,
    // hence a grey of 1 - 0.75 * 0.75 = 0.4375. Distances must be above 0, since each is inverted.
    const double x = span > 0.0 ? (1.0 / nearest - 1.0 / distance) / span : 0.0;
    const int g = Raytracer::toByte(1.0 - (1.0 - kFarthestGrey) * x);
    return qRgb(g, g, g);
}

ViewSummary FalseColour::paint(const ViewSettings& settings, const SurfaceList& scene,
                               const std::vector<PixelFacts>& facts, int columns, int height,
                               QImage& image) {
    const std::size_t count = std::min(facts.size(), std::size_t(columns) * std::size_t(height));
    ViewSummary s = summarise(settings, facts, count);
    if (settings.view == RenderView::Shaded)
        return s;
    const auto materials = materialIndices(settings);
    const ViewSummary shown = namesShown(settings, scene, materials, facts, count);
    // Only the name fields are copied; the ranges in `shown` are still defaults and would
    // overwrite the fitted ones.
    s.surfacesShown = shown.surfacesShown;
    s.materialsShown = shown.materialsShown;
    s.outsideTableShown = shown.outsideTableShown;
    // log2(1) is 0 and would divide by zero below, so an image of single rays uses 1 and lands at
    // the bottom of the scale. With a largest tree of 8 rays, a pixel of 2 rays lands at 1/3.
    const double logMost = s.mostRays > 1 ? std::log2(double(s.mostRays)) : 1.0;

    const auto colour = [&](const PixelFacts& f) -> QRgb {
        switch (settings.view) {
        case RenderView::Shaded:
            break;
        case RenderView::Normal:
            return f.hit ? normalColour(f.normal) : kNothing;
        case RenderView::Depth:
            return f.hit ? depthGrey(f.distance, s.nearest, s.farthest) : kNothing;
        case RenderView::Surface:
            return f.hit ? ColourScale::named(scene.elementAt(f.listPosition)) : kNothing;
        case RenderView::Material: {
            if (!f.hit)
                return kNothing;
            const auto at = materials.find(f.shader);
            return at == materials.end() ? kOutsideTable : ColourScale::material(at->second);
        }
        case RenderView::Bounces:
            // Zero rays must be caught before the logarithm, which would be minus infinity.
            return f.rays ? ColourScale::heat(std::log2(double(f.rays)) / logMost) : kNothing;
        case RenderView::Cost:
            return ColourScale::heat(s.costScale > 0.0 ? double(f.cost) / s.costScale : 0.0);
        }
        return kNothing;
    };
    // The facts run column by column: with a height of 100, pixel (2, 3) is facts[203].
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < height; ++j)
            image.setPixel(i, j,
                           colour(facts[std::size_t(i) * std::size_t(height) + std::size_t(j)]));
    return s;
}

std::string FalseColour::describe(const ViewSummary& s) {
    char line[256] = "";
    switch (s.view) {
    case RenderView::Shaded:
        return {};
    case RenderView::Normal:
        std::snprintf(line, sizeof line,
                      "normal: red, green, blue = (n + 1) / 2 of the hit's normal n, channel by "
                      "channel (x red, y green, z blue); %zu of %zu pixels hit",
                      s.hits, s.pixels);
        break;
    case RenderView::Depth:
        // Without a hit the two distances are unfitted zeros, so no range is printed.
        if (s.hits)
            std::snprintf(line, sizeof line,
                          "depth: %.6g (white) to %.6g (dark grey) scene units from the eye, "
                          "linear in 1 / distance; %zu of %zu pixels hit",
                          s.nearest, s.farthest, s.hits, s.pixels);
        else
            std::snprintf(line, sizeof line, "depth: nothing hit");
        break;
    case RenderView::Surface:
    case RenderView::Material:
        std::snprintf(line, sizeof line, "%s: %zu of %zu pixels hit",
                      s.view == RenderView::Surface ? "surface" : "material", s.hits, s.pixels);
        break;
    case RenderView::Bounces:
        std::snprintf(line, sizeof line,
                      "bounces: 1 ray (violet) to %" PRIu32 " rays (yellow) per pixel, "
                      "logarithmic",
                      s.mostRays);
        break;
    case RenderView::Cost:
        std::snprintf(line, sizeof line,
                      "cost per pixel (nodes visited + primitives tested): min %" PRIu64
                      ", mean %.2f, max %" PRIu64 "; scale 0 to %.6g",
                      s.minCost, s.meanCost, s.maxCost, s.costScale);
        break;
    }
    // A view that matches no case leaves the buffer as initialised, giving an empty string.
    return line;
}
