// The comparison of two images: its figures against a plain loop over the
// colours the images were made from, the order of the worst pixels, alpha and
// grey, and the diff image with its legend.

#include "render/ImageComparison.h"

#include "render/ColourScale.h"

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Rgb = ImageComparison::Rgb;

/// A width x height picture given pixel by pixel, row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    // Pixels lie row after row, so in an 8 x 6 picture (7, 5) is index 5 * 8 + 7 = 47, the last.
    // The index isn't checked: a column equal to the width lands in the next row.
    Rgb& at(int column, int row) { return pixels[std::size_t(row * width + column)]; }

    // Needs width * height entries in pixels. The colours are written as opaque RGB32 first and
    // converted at the end, so setPixel always gets a colour and never a palette index, whatever
    // format is asked for.
    QImage image(QImage::Format format = QImage::Format_RGB32) const {
        QImage out(width, height, QImage::Format_RGB32);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const Rgb& c = pixels[std::size_t(row * width + column)];
                out.setPixel(column, row, qRgb(c[0], c[1], c[2]));
            }
        return out.convertToFormat(format);
    }
};

/// Colours that vary from pixel to pixel, so nothing lines up by accident.
Picture pattern(int width, int height) {
    // The list starts empty and the loop appends in row order, the order that at() and image()
    // count in.
    Picture p{width, height, {}};
    // The first pixel is (11, 200, 7), the second (48, 35, 60). The multipliers are odd, so a
    // channel repeats itself only after 256 pixels; no two pixels of the small pictures made here
    // are alike, and a swapped row or column shows up.
    for (int k = 0; k < width * height; ++k)
        p.pixels.push_back({(k * 37 + 11) % 256, (k * 91 + 200) % 256, (k * 53 + 7) % 256});
    return p;
}

/// The figures as their definitions say, by the most direct loop.
struct Figures {
    // Counts pixels, not channels: a pixel off in all three adds one.
    std::uint64_t differing = 0;
    int maxDiff = 0;
    double meanDiff = 0.0;
    // Stays empty when there is no error, as the mean square would then be a zero divisor.
    std::optional<double> psnr;
};

// Works on the colours themselves and never on a QImage, so a mistake in reading pixels can't hide
// in both results. The two pictures must be of one size, as the loop runs over the first and
// indexes both.
Figures byHand(const Picture& a, const Picture& b) {
    Figures f;
    double sumAbs = 0.0, sumSquares = 0.0;
    for (std::size_t k = 0; k < a.pixels.size(); ++k) {
        // Gathered over the three channels and added once after them, which is what keeps the
        // count one of pixels.
        bool differs = false;
        for (int ch = 0; ch < 3; ++ch) {
            const int d = std::abs(a.pixels[k][std::size_t(ch)] - b.pixels[k][std::size_t(ch)]);
            differs = differs || d != 0;
            f.maxDiff = std::max(f.maxDiff, d);
            sumAbs += d;
            sumSquares += double(d) * d;
        }
        f.differing += differs;
    }
    // The means are over channel values, three to a pixel: 8 x 6 pixels give 144.
    const double n = 3.0 * double(a.pixels.size());
    f.meanDiff = sumAbs / n;
    // Black against white has a mean square of 255 * 255, so the ratio is 1 and the PSNR 0;
    // smaller errors give larger figures.
    if (sumSquares > 0.0)
        f.psnr = 10.0 * std::log10(255.0 * 255.0 / (sumSquares / n));
    return f;
}

// Whole numbers must agree exactly. The two real figures get a tolerance, since sums taken in
// another order may round differently.
void expectFigures(const ImageComparison& c, const Figures& f, const std::string& what) {
    EXPECT_EQ(c.differing, f.differing) << what;
    EXPECT_EQ(c.maxDiff, f.maxDiff) << what;
    EXPECT_NEAR(c.meanDiff, f.meanDiff, 1e-12) << what;
    // An assertion, as the lines below dereference both values once one of them is known to be
    // there. It leaves this helper, not the test that called it.
    ASSERT_EQ(c.psnr.has_value(), f.psnr.has_value()) << what;
    if (f.psnr) {
        EXPECT_NEAR(*c.psnr, *f.psnr, 1e-9) << what;
    }
}

} // namespace

TEST(ImageComparison, FiguresAgreeWithAPlainLoopOverTheColours) {
    const Picture reference = pattern(8, 6);
    // Four pixels change, by amounts small enough to be lost to a tolerance. The pattern has 11,
    // 125 and 246 in the three channels changed singly, so they become 12, 123 and 249 without
    // wrapping or clamping.
    Picture fewOff = reference;
    fewOff.at(0, 0)[0] = (fewOff.at(0, 0)[0] + 1) % 256;
    fewOff.at(7, 5)[1] = std::max(0, fewOff.at(7, 5)[1] - 2);
    fewOff.at(3, 2)[2] = std::min(255, fewOff.at(3, 2)[2] + 3);
    // Flipping the lowest bit moves a channel by exactly 1 and can't leave 0..255. All three
    // channels change, yet the pixel counts once.
    fewOff.at(4, 4) = {fewOff.at(4, 4)[0] ^ 1, fewOff.at(4, 4)[1] ^ 1, fewOff.at(4, 4)[2] ^ 1};
    Picture block = reference;
    // Rows 1 to 3 and columns 2 to 5 make 3 * 4 = 12 pixels, the count expected further down.
    for (int row = 1; row < 4; ++row)
        for (int column = 2; column < 6; ++column)
            block.at(column, row) = {255, 0, 0};
    const Picture black{8, 6, std::vector<Rgb>(48, Rgb{0, 0, 0})};
    const Picture white{8, 6, std::vector<Rgb>(48, Rgb{255, 255, 255})};
    const struct Case {
        const char* what;
        Picture rendered;
        Picture reference;
    } cases[] = {
        {"equal", reference, reference},
        {"a few pixels off by small amounts", fewOff, reference},
        {"a block wrong", block, reference},
        {"black against white", black, white},
    };
    for (const Case& c : cases) {
        // The last argument limits the list of worst pixels; the figures don't depend on it, which
        // is why the counts below can ask for 0.
        const ImageComparison got =
            ImageComparison::of(c.rendered.image(), c.reference.image(), 10);
        EXPECT_EQ(got.width, 8) << c.what;
        EXPECT_EQ(got.height, 6) << c.what;
        expectFigures(got, byHand(c.rendered, c.reference), c.what);
    }
    // The counts the cases were made with.
    EXPECT_EQ(ImageComparison::of(fewOff.image(), reference.image(), 0).differing, 4u);
    EXPECT_EQ(ImageComparison::of(block.image(), reference.image(), 0).differing, 12u);
    EXPECT_FALSE(ImageComparison::of(reference.image(), reference.image(), 0).psnr);
    // The largest error possible in every channel still has a PSNR, of 0, unlike equal images,
    // which have none.
    EXPECT_NEAR(*ImageComparison::of(black.image(), white.image(), 0).psnr, 0.0, 1e-12);
}

TEST(ImageComparison, PsnrIsTenLogOfPeakSquaredOverTheMeanSquare) {
    // One channel of one pixel off by 10 in a 2 x 2 image: MSE = 100 / 12, so
    // PSNR = 10 log10(65025 * 12 / 100) = 10 log10(7803).
    Picture a{2, 2, std::vector<Rgb>(4, Rgb{100, 100, 100})};
    Picture b = a;
    b.at(1, 1)[1] = 110;
    const ImageComparison c = ImageComparison::of(a.image(), b.image(), 10);
    EXPECT_NEAR(*c.psnr, 38.92261606915535, 1e-12);
    // The single difference of 10 is spread over 4 * 3 = 12 channel values, not over 4 pixels.
    EXPECT_NEAR(c.meanDiff, 10.0 / 12.0, 1e-15);
}

TEST(ImageComparison, WorstPixelsByDifferenceThenRowThenColumn) {
    Picture a{4, 3, std::vector<Rgb>(12, Rgb{50, 50, 50})};
    Picture b = a;
    b.at(3, 0)[0] = 55;        // 5
    b.at(1, 2)[2] = 41;        // 9
    b.at(0, 1)[1] = 59;        // 9
    // A pixel's difference is that of its worst channel, so this one ties with the other nines
    // instead of coming first with a sum of 20.
    b.at(2, 1) = {59, 41, 52}; // 9 in two channels, 2 in the third
    b.at(0, 0)[0] = 51;        // 1
    // The three nines tie: row 1 comes before row 2, and within row 1 column 0 before column 2.
    const struct {
        int column, row, diff;
    } order[] = {{0, 1, 9}, {2, 1, 9}, {1, 2, 9}, {3, 0, 5}, {0, 0, 1}};
    // None, a cut right after the ties, exactly as many as differ, and more than differ. Asking
    // for 100 still gives 5: the seven equal pixels don't fill up the list.
    for (const int count : {0, 3, 5, 100}) {
        const ImageComparison c = ImageComparison::of(b.image(), a.image(), count);
        // Must hold before the loop, as order has five entries and a longer list would index past
        // its end.
        ASSERT_EQ(c.worst.size(), std::size_t(std::min(count, 5))) << count;
        for (std::size_t k = 0; k < c.worst.size(); ++k) {
            const ImageComparison::Pixel& p = c.worst[k];
            EXPECT_EQ(p.column, order[k].column) << count << ", " << k;
            EXPECT_EQ(p.row, order[k].row) << count << ", " << k;
            EXPECT_EQ(p.diff, order[k].diff) << count << ", " << k;
            // The first image passed to of() is the rendered one, here b; swapped colours would
            // fail here although the differences are the same.
            EXPECT_EQ(p.rendered, b.at(p.column, p.row)) << count << ", " << k;
            EXPECT_EQ(p.reference, a.at(p.column, p.row)) << count << ", " << k;
        }
    }
}

TEST(ImageComparison, AlphaIsIgnoredAndGreyIsThreeEqualChannels) {
    // The same colours under any alpha, 0 included, are equal.
    const Picture colours = pattern(5, 4);
    QImage translucent(5, 4, QImage::Format_ARGB32);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column) {
            const Rgb c = colours.pixels[std::size_t(row * 5 + column)];
            // Alpha runs from 0 to 19 * 13 = 247. ARGB32 isn't premultiplied, so the colour
            // survives even at alpha 0.
            translucent.setPixel(column, row, qRgba(c[0], c[1], c[2], (row * 5 + column) * 13));
        }
    const ImageComparison alpha = ImageComparison::of(colours.image(), translucent, 10);
    EXPECT_EQ(alpha.differing, 0u);
    EXPECT_EQ(alpha.maxDiff, 0);

    // A grey image against colours: each grey level stands for three equal
    // channels, and the figures are those of the colour picture of that grey.
    Picture greys{5, 4, {}};
    QImage grey(5, 4, QImage::Format_Grayscale8);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column) {
            // Twenty levels from 0 to 19 * 12 = 228, which fit in a byte.
            const int g = (row * 5 + column) * 12;
            // Written through the row's own pointer, because QImage pads rows to four bytes: a row
            // of 5 grey pixels takes 8.
            grey.scanLine(row)[column] = uchar(g);
            greys.pixels.push_back({g, g, g});
        }
    expectFigures(ImageComparison::of(colours.image(), grey, 10), byHand(colours, greys),
                  "grey reference");
    // Default figures are zero differences and no PSNR, what two equal images must give.
    expectFigures(ImageComparison::of(greys.image(), grey, 10), Figures{}, "grey against itself");
}

TEST(ImageComparison, SizesThatDifferAreNamed) {
    EXPECT_EQ(ImageComparison::sizeRefusal(QImage(64, 48, QImage::Format_RGB32),
                                           QImage(32, 32, QImage::Format_RGB32)),
              "the rendered image is 64x48, the reference 32x32");
    // Only the sizes count: another pixel format is no reason to refuse, and the empty text means
    // that the images can be compared.
    EXPECT_EQ(ImageComparison::sizeRefusal(QImage(3, 2, QImage::Format_RGB32),
                                           QImage(3, 2, QImage::Format_Grayscale8)),
              "");
}

TEST(ImageComparison, DiffImageIsBlackWhereEqualAndHeatByTheLargestDifference) {
    Picture a{3, 2, std::vector<Rgb>(6, Rgb{100, 100, 100})};
    Picture b = a;
    b.at(0, 0)[2] = 140;         // 40, the largest: the top of the scale
    b.at(1, 0)[0] = 80;          // 20: halfway
    b.at(2, 1) = {101, 99, 110}; // 10: a quarter
    // The largest difference, 40, becomes the top of the scale, so 20 and 10 are coloured at 20 /
    // 40 = 0.5 and 10 / 40 = 0.25. The same colours would mean other differences in another
    // comparison.
    const ImageComparison c = ImageComparison::of(b.image(), a.image(), 10);
    const QImage diff = c.diffImage(b.image(), a.image());
    ASSERT_EQ(diff.size(), QSize(3, 2));
    const struct {
        int column, row;
        QRgb colour;
    } expected[] = {{0, 0, ColourScale::heat(1.0)},
                    {1, 0, ColourScale::heat(0.5)},
                    {2, 0, 0xff000000},
                    {0, 1, 0xff000000},
                    {1, 1, 0xff000000},
                    {2, 1, ColourScale::heat(0.25)}};
    for (const auto& e : expected)
        EXPECT_EQ(diff.pixel(e.column, e.row), e.colour) << e.column << "," << e.row;
    EXPECT_EQ(ColourScale::heat(1.0), ColourScale::kHeatStops.back());

    // The legend has to describe the scale that diffImage used: its ends are the heat colours of 0
    // and 1, and its last tick is the largest difference, at position 1. Black isn't on the bar
    // and gets the one swatch.
    const Legend legend = c.diffLegend();
    ASSERT_TRUE(legend.bar);
    EXPECT_EQ(legend.bar->colours.front(), ColourScale::heat(0.0));
    EXPECT_EQ(legend.bar->colours.back(), ColourScale::heat(1.0));
    ASSERT_FALSE(legend.bar->ticks.empty());
    EXPECT_EQ(legend.bar->ticks.front().label, "0");
    EXPECT_EQ(legend.bar->ticks.back().label, "40");
    EXPECT_DOUBLE_EQ(legend.bar->ticks.back().at, 1.0);
    ASSERT_EQ(legend.swatches.size(), 1u);
    EXPECT_EQ(legend.swatches[0].colour, 0xff000000);
    EXPECT_NE(c.diffScale().find("to 40 (yellow)"), std::string::npos) << c.diffScale();

    // Equal images: all black, and a legend without a scale.
    const ImageComparison same = ImageComparison::of(a.image(), a.image(), 10);
    const QImage none = same.diffImage(a.image(), a.image());
    // k counts row by row through 3 columns: 5 is column 2 of row 1.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(none.pixel(k % 3, k / 3), 0xff000000) << k;
    // With a largest difference of 0 there is no range to draw, but the swatch for equal pixels
    // stays.
    EXPECT_FALSE(same.diffLegend().bar);
    EXPECT_EQ(same.diffLegend().swatches.size(), 1u);
}
