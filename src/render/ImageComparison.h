#pragma once

#include "render/Legend.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// How a rendered image differs from a reference of the same size, channel
/// by channel in 8 bits: red, green and blue are compared, alpha is not
/// looked at, and a grey image counts as three equal channels.
class ImageComparison {
public:
    using Rgb = std::array<int, 3>;

    /// A pixel where the images differ.
    struct Pixel {
        int column = 0; ///< from the left
        int row = 0;    ///< from the top
        Rgb rendered{};
        Rgb reference{};
        int diff = 0; ///< its largest channel difference
    };

    int width = 0;
    int height = 0;
    std::uint64_t differing = 0; ///< pixels where any channel differs
    int maxDiff = 0;             ///< the largest channel difference
    /// |rendered - reference| over every pixel and channel, averaged.
    double meanDiff = 0.0;
    /// 10 log10(255^2 / MSE) in dB, the squared differences averaged over
    /// every pixel and channel; none when the images are equal.
    std::optional<double> psnr;
    /// The differing pixels with the largest diff, at most the number asked
    /// for: by diff, largest first, then by row, then by column.
    std::vector<Pixel> worst;

    /// Compares two images of one size (callers check it: sizeRefusal),
    /// keeping `worstCount` worst pixels.
    static ImageComparison of(const QImage& rendered, const QImage& reference, int worstCount);

    /// Why two images cannot be compared ("the rendered image is 64x48, the
    /// reference 32x32"), or empty when their sizes agree.
    static std::string sizeRefusal(const QImage& rendered, const QImage& reference);

    /// Where and how much the images differ, as large as they are: black
    /// where a pixel is equal, else its largest channel difference on the
    /// views' heat scale from 0 to maxDiff (so the worst pixels are yellow).
    QImage diffImage(const QImage& rendered, const QImage& reference) const;
    /// What the colours of diffImage stand for.
    Legend diffLegend() const;
    /// The same in one line of text.
    std::string diffScale() const;

    /// The 8-bit red, green and blue of an image as compared: any format is
    /// read as Qt converts it to 32-bit RGB without premultiplying.
    static QImage comparable(const QImage& image);
};
