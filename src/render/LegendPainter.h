#pragma once

#include "render/Legend.h"

#include <QFont>

class QImage;
class QPainter;
class QRect;

/// Draws a Legend with QPainter: the title (wrapped to the width), the colour
/// bar with a mark and a number under each tick, and the swatches, each a
/// framed square with its label, flowing left to right into as many rows as
/// the width needs. Black on white, so it reads under any picture.
///
/// Text needs fonts, and Qt gives fonts only while a QGuiApplication exists
/// (the offscreen platform serves without a display).
class LegendPainter {
public:
    /// With `font`; by default the application's, at kPixelSize pixels.
    explicit LegendPainter(const QFont& font = defaultFont());

    /// The height the legend takes when drawn `width` pixels wide.
    int height(const Legend& legend, int width) const;
    /// Draws the legend into `area` of `painter`'s device, `height(legend,
    /// area.width())` pixels tall from its top.
    void paint(QPainter& painter, const QRect& area, const Legend& legend) const;

    /// `image` with the legend in a strip under it. The strip is as wide as
    /// the image, or kMinimumWidth when the image is narrower; the image is
    /// then centred above it on white. The image's own pixels are unchanged.
    QImage withStrip(const QImage& image, const Legend& legend) const;

    static QFont defaultFont();

    static constexpr int kPixelSize = 12;     ///< of the default font
    static constexpr int kMinimumWidth = 320; ///< a bar with five readable numbers
    static constexpr int kMargin = 8;
    static constexpr int kBarHeight = 14;
    static constexpr int kTickLength = 4;
    static constexpr int kSwatchSide = 12;

private:
    /// Heights of the parts at `width`, each 0 when the part is absent.
    struct Layout {
        int title = 0;
        int bar = 0; ///< the bar, its marks and its numbers
        int swatches = 0;
        int total = 0;
    };
    Layout layout(const Legend& legend, int width) const;
    void paintBar(QPainter& painter, const QRect& area, const Legend::ColourBar& bar) const;
    void paintSwatches(QPainter& painter, const QRect& area,
                       const std::vector<Legend::Swatch>& swatches) const;

    QFont font_;
};
