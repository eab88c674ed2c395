/*
 * Builds the legend shown with a false-colour image. `of` picks one builder by the summary's view,
 * and that builder fills a fresh Legend with a title and either a colour bar with ticks or a list
 * of swatches. Colours come from FalseColour and ColourScale, so the legend follows a change
 * there; the two constants below are the exception and have to be kept equal by hand. Nothing is
 * remembered between calls.
 */
#include "render/ViewLegend.h"

#include "render/ColourScale.h"
#include "render/FalseColour.h"
#include "render/Raytracer.h"
#include "scene/SurfaceList.h"

#include <cmath>

namespace {

constexpr QRgb kNothing = 0xff000000;      // FalseColour's miss
constexpr QRgb kOutsideTable = 0xffffffff; // FalseColour's material outside the table

/// More swatches than this would fill the strip with names nobody reads; the
/// title says how many more the image shows.
constexpr std::size_t kMostSwatches = 24;

void addMiss(Legend& legend, const ViewSummary& s) {
    // A swatch for the miss colour appears only if at least one pixel hit nothing.
    if (s.hits < s.pixels)
        legend.swatches.push_back({kNothing, "miss"});
}

Legend normal(const ViewSummary& s) {
    Legend legend;
    legend.title = "normal: red, green, blue = (n + 1) / 2 of the hit's normal n, axis by axis";
    // The title's formula gives +x the colour (1, 0.5, 0.5) and -x (0, 0.5, 0.5).
    const struct {
        Vec3 n;
        const char* label;
    } axes[] = {{{1, 0, 0}, "+x"},  {{-1, 0, 0}, "-x"}, {{0, 1, 0}, "+y"},
                {{0, -1, 0}, "-y"}, {{0, 0, 1}, "+z"},  {{0, 0, -1}, "-z"}};
    for (const auto& [n, label] : axes)
        legend.swatches.push_back({FalseColour::normalColour(n), label});
    addMiss(legend, s);
    return legend;
}

Legend depth(const ViewSummary& s) {
    Legend legend;
    // Has to come before the bar, whose formulas divide by the nearest and farthest distances.
    if (s.hits == 0) {
        legend.title = "depth: nothing hit";
        addMiss(legend, s);
        return legend;
    }
    legend.title = "depth: scene units from the eye, linear in 1 / distance";
    Legend::ColourBar bar;
    bar.colours = Legend::sampled([&s](double x) {
        // The grey of the distance at x along the bar, as the view paints it.
        const double d = 1.0 / (1.0 / s.nearest - x * (1.0 / s.nearest - 1.0 / s.farthest));
        return FalseColour::depthGrey(d, s.nearest, s.farthest);
    });
    // With a single distance all five ticks would carry the same number. Otherwise, nearest 2 and
    // farthest 10 give 2, 2.5, 3.33, 5 and 10.
    if (s.nearest == s.farthest) {
        bar.ticks = {{0.0, Legend::number(s.nearest)}};
    } else {
        // Evenly along the bar, so in 1 / distance: the numbers crowd towards
        // the far end as the distances they stand for grow apart.
        for (const double x : {0.0, 0.25, 0.5, 0.75, 1.0})
            bar.ticks.push_back(
                {x, Legend::number(1.0 /
                                   (1.0 / s.nearest - x * (1.0 / s.nearest - 1.0 / s.farthest)))});
    }
    legend.bar = bar;
    addMiss(legend, s);
    return legend;
}

Legend bounces(const ViewSummary& s) {
    Legend legend;
    if (s.mostRays == 0) {
        legend.title = "bounces: no rays traced";
        legend.swatches.push_back({kNothing, "no rays"});
        return legend;
    }
    legend.title = "bounces: rays per pixel, logarithmic";
    Legend::ColourBar bar;
    bar.colours = Legend::sampled(ColourScale::heat);
    // Powers of two, as the scale is logarithmic in base 2, and the top.
    const double logMost = s.mostRays > 1 ? std::log2(double(s.mostRays)) : 1.0;
    // A power of two less than half a doubling below the top is left out, so that its number does
    // not collide with the top's. For 10 rays, 1, 2 and 4 get ticks at 0, 0.30 and 0.60, while 8
    // is dropped because log2(10 / 8) is 0.32.
    for (std::uint32_t n = 1; n < s.mostRays; n *= 2)
        if (std::log2(double(s.mostRays) / double(n)) >= 0.5)
            bar.ticks.push_back({std::log2(double(n)) / logMost, Legend::number(n)});
    // The top is labelled even when it is no power of two. If it is 1, the loop added nothing and
    // this lone tick sits at 0, since log2(1) = 0.
    bar.ticks.push_back({s.mostRays > 1 ? 1.0 : 0.0, Legend::number(s.mostRays)});
    legend.bar = bar;
    return legend;
}

Legend cost(const ViewSummary& s) {
    Legend legend;
    legend.title = "cost per pixel: nodes visited + primitives tested";
    Legend::ColourBar bar;
    bar.colours = Legend::sampled(ColourScale::heat);
    bar.ticks = Legend::linearTicks(s.costScale, 1.0);
    legend.bar = bar;
    return legend;
}

/// One swatch per name shown, up to kMostSwatches, in `colour`'s colours.
template <class Label>
void addNamed(Legend& legend, const std::vector<std::size_t>& shown, QRgb (*colour)(std::size_t),
              Label label) {
    // The limit covers only these named swatches; those the callers append afterwards come on top
    // of it.
    for (std::size_t k = 0; k < shown.size() && k < kMostSwatches; ++k)
        legend.swatches.push_back({colour(shown[k]), label(shown[k])});
    if (shown.size() > kMostSwatches)
        legend.title += " (the first " + std::to_string(kMostSwatches) + " of the " +
                        std::to_string(shown.size()) + " shown)";
}

Legend surface(const ViewSummary& s, const SurfaceList& scene) {
    Legend legend;
    legend.title = "surface: its index in the scene file and its type";
    addNamed(legend, s.surfacesShown, ColourScale::named, [&scene](std::size_t k) {
        // Tested before `elements` is indexed below, as the indices shown can lie past the scene
        // file's list.
        if (k >= scene.elements.size())
            return std::string("not from the file");
        const std::string& type = scene.elements[k].type;
        // Gives "3 sphere", or just "3" when the element has no type.
        return std::to_string(k) + (type.empty() ? "" : " " + type);
    });
    addMiss(legend, s);
    return legend;
}

Legend material(const ViewSummary& s) {
    Legend legend;
    legend.title = "material: its id in the material table";
    addNamed(legend, s.materialsShown, ColourScale::material,
             [](std::size_t k) { return "id " + std::to_string(k); });
    if (s.outsideTableShown)
        legend.swatches.push_back({kOutsideTable, "not in the table"});
    addMiss(legend, s);
    return legend;
}

} // namespace

namespace ViewLegend {

Legend of(const ViewSummary& summary, const SurfaceList& scene) {
    switch (summary.view) {
    case RenderView::Shaded:
        return {};
    case RenderView::Normal:
        return normal(summary);
    case RenderView::Depth:
        return depth(summary);
    case RenderView::Surface:
        return surface(summary, scene);
    case RenderView::Material:
        return material(summary);
    case RenderView::Bounces:
        return bounces(summary);
    case RenderView::Cost:
        return cost(summary);
    }
    // Reached only by a value outside the cases above. Leaving out a default lets compilers warn
    // when a new view has no case.
    return {};
}

} // namespace ViewLegend
