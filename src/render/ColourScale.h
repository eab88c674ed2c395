#pragma once

#include <QRgb>
#include <array>
#include <cstddef>

/// The colours of the false-colour views: a heat scale for amounts and a
/// palette of well-separated colours for names.
namespace ColourScale {

/// Matplotlib's viridis at every sixteenth of its 256 entries, from dark
/// violet (0) to yellow (1): perceptually even, readable in grey and by the
/// colour-blind, so equal steps of an amount look like equal steps.
inline constexpr std::array<QRgb, 17> kHeatStops = {
    0xff440154, 0xff48186a, 0xff472d7b, 0xff424086, 0xff3b528b, 0xff33638d,
    0xff2c728e, 0xff26828e, 0xff21918c, 0xff1fa088, 0xff28ae80, 0xff3fbc73,
    0xff5ec962, 0xff84d44b, 0xffaddc30, 0xffd8e219, 0xfffde725};

/// After Kelly's colours of maximum contrast (without white and black, which
/// the views keep for "outside the table" and "nothing hit"): neighbours in
/// the list differ most, so the first few surfaces of a scene are told apart
/// at a glance. Index k takes entry k modulo the size.
inline constexpr std::array<QRgb, 16> kPalette = {
    0xffffb300, 0xff803e75, 0xffff6800, 0xffa6bdd7, 0xffc10020, 0xffcea262, 0xff817066, 0xff007d34,
    0xfff6768e, 0xff00538a, 0xffff7a5c, 0xff53377a, 0xffff8e00, 0xffb32851, 0xfff4c800, 0xff7f180d};

/// The material view's colours, none of them near a colour of kPalette (each
/// at least 60 apart in 8-bit RGB from every one of them, and from the white
/// and black of "outside the table" and "nothing hit"): a material view is not
/// mistaken for a surface view, nor material 2 for surface 2. Cool and pale
/// hues against the palette's warm and deep ones; neighbours differ most.
inline constexpr std::array<QRgb, 9> kMaterialPalette = {0xff33bbee, 0xffee3377, 0xffaaaa00,
                                                         0xff4477aa, 0xffffaabb, 0xff44bb99,
                                                         0xff225555, 0xffbbcc33, 0xff009988};

/// The heat scale at x, 0 at the bottom and 1 at the top (clamped; not a
/// number counts as 0), interpolated linearly between the stops.
QRgb heat(double x);

/// The palette's colour for index k.
inline QRgb named(std::size_t k) {
    return kPalette[k % kPalette.size()];
}

/// The material palette's colour for index k.
inline QRgb material(std::size_t k) {
    return kMaterialPalette[k % kMaterialPalette.size()];
}

} // namespace ColourScale
