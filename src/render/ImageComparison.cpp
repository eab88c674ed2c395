/*
 * Measures how far a rendered image is from its reference, and pictures the difference. One pass
 * gathers the sums, the maximum and each differing pixel; the worst pixels are then picked from
 * that list. The diff image, its legend and its one-line scale all rest on the maximum found
 * there, so the comparison must come first and the diff image must be given the same two images.
 */
#include "render/ImageComparison.h"

#include "render/ColourScale.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace {

constexpr QRgb kEqual = 0xff000000;

ImageComparison::Rgb channels(QRgb p) {
    return {qRed(p), qGreen(p), qBlue(p)};
}

int largestDifference(QRgb a, QRgb b) {
    // The largest of the three, not their sum: (10, 20, 30) against (12, 15, 30) gives 5.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

/// The diff image's colour of a pixel whose largest difference is `diff`.
QRgb diffColour(int diff, int maxDiff) {
    // Testing for 0 first also keeps the division sound: when maxDiff is 0, every pixel of the
    // compared pair has a difference of 0.
    return diff == 0 ? kEqual : ColourScale::heat(double(diff) / double(maxDiff));
}

} // namespace

// The pixel loops read scan lines as QRgb arrays, which only 32-bit pixels allow, so both images
// pass through here first.
QImage ImageComparison::comparable(const QImage& image) {
    // ARGB32 keeps each colour as stored (an RGB32 conversion of premultiplied
    // or 16-bit sources would first multiply by alpha); alpha is then ignored.
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
               ? image
               : image.convertToFormat(QImage::Format_ARGB32);
}

std::string ImageComparison::sizeRefusal(const QImage& rendered, const QImage& reference) {
    if (rendered.size() == reference.size())
        return {};
    const auto size = [](const QImage& i) {
        return std::to_string(i.width()) + "x" + std::to_string(i.height());
    };
    return "the rendered image is " + size(rendered) + ", the reference " + size(reference);
}

ImageComparison ImageComparison::of(const QImage& rendered, const QImage& reference,
                                    int worstCount) {
    // The loops take their bounds from the rendered image alone, so the sizes must agree. The
    // assert vanishes under NDEBUG, which leaves the check to the caller.
    assert(rendered.size() == reference.size());
    const QImage a = comparable(rendered), b = comparable(reference);
    ImageComparison c;
    c.width = a.width();
    c.height = a.height();

    struct Place {
        int diff, row, column;
    };
    std::vector<Place> differing;
    // One pixel can add 3 * 255 * 255 = 195075 to the squares, so 32 bits could overflow after
    // some 22000 pixels.
    std::uint64_t sumAbs = 0, sumSquares = 0;
    for (int row = 0; row < c.height; ++row) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(row));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(row));
        for (int column = 0; column < c.width; ++column) {
            for (int ch = 0; ch < 3; ++ch) {
                const int d = std::abs(channels(pa[column])[std::size_t(ch)] -
                                       channels(pb[column])[std::size_t(ch)]);
                sumAbs += std::uint64_t(d);
                sumSquares += std::uint64_t(d * d);
            }
            const int diff = largestDifference(pa[column], pb[column]);
            if (diff > 0)
                differing.push_back({diff, row, column});
            c.maxDiff = std::max(c.maxDiff, diff);
        }
    }
    c.differing = differing.size();
    // Example: two pixels, one channel off by 3 and another by 6, give 6 values, a mean of 9 / 6 =
    // 1.5 and a mean square of 45 / 6 = 7.5, about 39.4 dB.
    const double values = 3.0 * double(c.width) * double(c.height);
    c.meanDiff = values > 0.0 ? double(sumAbs) / values : 0.0;
    // Equal images would divide by zero here, so psnr stays empty for them.
    if (sumSquares > 0)
        c.psnr = 10.0 * std::log10(255.0 * 255.0 / (double(sumSquares) / values));

    const std::size_t keep = std::min(differing.size(), std::size_t(std::max(0, worstCount)));
    // Ties fall back to the position, so no two places rank equal and the result does not hang on
    // the unstable order of partial_sort.
    const auto worse = [](const Place& p, const Place& q) {
        if (p.diff != q.diff)
            return p.diff > q.diff;
        return p.row != q.row ? p.row < q.row : p.column < q.column;
    };
    std::partial_sort(differing.begin(), differing.begin() + std::ptrdiff_t(keep), differing.end(),
                      worse);
    for (std::size_t k = 0; k < keep; ++k) {
        const Place& p = differing[k];
        // QImage::pixel takes the column first, while Place holds the row first.
        c.worst.push_back({p.column, p.row, channels(a.pixel(p.column, p.row)),
                           channels(b.pixel(p.column, p.row)), p.diff});
    }
    return c;
}

QImage ImageComparison::diffImage(const QImage& rendered, const QImage& reference) const {
    const QImage a = comparable(rendered), b = comparable(reference);
    QImage out(a.width(), a.height(), QImage::Format_RGB32);
    for (int row = 0; row < out.height(); ++row) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(row));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(row));
        QRgb* po = reinterpret_cast<QRgb*>(out.scanLine(row));
        for (int column = 0; column < out.width(); ++column)
            po[column] = diffColour(largestDifference(pa[column], pb[column]), maxDiff);
    }
    return out;
}

Legend ImageComparison::diffLegend() const {
    Legend legend;
    if (maxDiff == 0) {
        legend.title = "difference: the images are equal";
        legend.swatches.push_back({kEqual, "equal"});
        return legend;
    }
    legend.title = "difference: each pixel's largest channel difference, in 8-bit steps";
    Legend::ColourBar bar;
    bar.colours = Legend::sampled(ColourScale::heat);
    // The least step of 1 keeps the ticks on whole differences: a maximum of 2 gives 0, 1, 2 and
    // not steps of 0.5.
    bar.ticks = Legend::linearTicks(double(maxDiff), 1.0);
    legend.bar = bar;
    legend.swatches.push_back({kEqual, "equal"});
    return legend;
}

std::string ImageComparison::diffScale() const {
    // Splits on the same condition as diffLegend, so text and legend agree on when there is a
    // scale at all.
    if (maxDiff == 0)
        return "black: the images are equal";
    return "black where the images are equal, else the pixel's largest channel difference on "
           "the heat scale from 0 (violet) to " +
           std::to_string(maxDiff) + " (yellow)";
}
