#pragma once

#include "geometry/VectorT.h"
#include "render/PixelFacts.h"
#include "render/RenderView.h"

#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QImage;
class SurfaceList;

/// What the colours of a false-colour image stand for: the ranges its scale
/// was fitted to, so that a reader can put numbers on the colours.
struct ViewSummary {
    RenderView view = RenderView::Shaded;
    std::size_t pixels = 0; ///< pixels painted
    std::size_t hits = 0;   ///< of them, those whose primary ray hit a surface
    double nearest = 0.0;   ///< depth: the nearest and farthest primary hit
    double farthest = 0.0;
    std::uint32_t mostRays = 0; ///< bounces: the largest tree
    std::uint64_t minCost = 0;  ///< cost: over the painted pixels
    std::uint64_t maxCost = 0;
    double meanCost = 0.0;
    double costScale = 0.0; ///< cost: the amount at the top of the scale
    /// surface: the scene-file element indices some pixel shows, ascending
    /// (elements.size() standing for surfaces no element made).
    std::vector<std::size_t> surfacesShown;
    /// material: the material-table indices some pixel shows, ascending, and
    /// whether a pixel shows a material outside the table.
    std::vector<std::size_t> materialsShown;
    bool outsideTableShown = false;
};

/// Turns the PixelFacts of a render into the false colours of a view:
///
/// - normal: each channel the 8-bit value of (n + 1) / 2, the conversion of
///   shaded pixels; a miss is black.
/// - depth: the distance from the eye as grey, the nearest hit white and the
///   farthest dark grey, linear in 1 / distance (as sizes shrink in
///   perspective); a miss is black.
/// - surface: the palette colour of the hit surface's scene-file element
///   index; material: the material palette's colour of its material's index
///   in the material table (white for a material outside it); a miss is black.
/// - bounces: the rays of the pixel's tree on the heat scale, logarithmic from
///   one ray at the bottom to the image's largest tree at the top; a pixel
///   without rays (depth 0) is black.
/// - cost: the pixel's cost on the heat scale, linear from 0 to the scale's
///   top (saturated above it).
class FalseColour {
public:
    /// Paints the first `columns` columns of `image` (`height` rows) from
    /// `facts`, pixel (i, j) at facts[i * height + j]; the shaded view paints
    /// nothing.
    static ViewSummary paint(const ViewSettings& settings, const SurfaceList& scene,
                             const std::vector<PixelFacts>& facts, int columns, int height,
                             QImage& image);

    /// One line saying what the scale means ("depth: 2.5 to 40.1 scene units,
    /// ..."); empty for the shaded view.
    static std::string describe(const ViewSummary& summary);

    /// The grey of the depth view at `distance` between nearest and farthest.
    static QRgb depthGrey(double distance, double nearest, double farthest);
    static QRgb normalColour(const Vec3& n);

    /// The darkest grey of the depth view, that of the farthest hit: kept
    /// apart from the black of a miss.
    static constexpr double kFarthestGrey = 0.25;
};
