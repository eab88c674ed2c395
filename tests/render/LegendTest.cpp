// Legends: the ticks of a linear bar, the legend of each view from what its
// render summarised, and the strip drawn under an image.

#include "render/Legend.h"

#include "render/ColourScale.h"
#include "render/FalseColour.h"
#include "render/LegendPainter.h"
#include "render/ViewLegend.h"
#include "scene/SurfaceList.h"
#include "support/GuiApplication.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Keeps the order, so one comparison checks number, order and text of the ticks, and a failure
// prints both lists whole.
std::vector<std::string> labels(const std::vector<Legend::Tick>& ticks) {
    std::vector<std::string> out;
    for (const Legend::Tick& t : ticks)
        out.push_back(t.label);
    return out;
}

std::vector<std::string> labels(const std::vector<Legend::Swatch>& swatches) {
    std::vector<std::string> out;
    for (const Legend::Swatch& s : swatches)
        out.push_back(s.label);
    return out;
}

using Labels = std::vector<std::string>;

} // namespace

TEST(Legend, LinearTicksAreRoundStepsAndTheTop) {
    // The top gets a tick of its own even off the step: 148 goes by 50 and ends 100, 148. With a
    // least step of 1 a top of 1 has no fractions between; with 0, a top of 0.5 goes by 0.2. A top
    // of zero or less leaves the one tick at 0.
    const struct {
        double top, leastStep;
        Labels expected;
    } cases[] = {
        {720, 1, {"0", "200", "400", "600", "720"}},
        {148, 1, {"0", "50", "100", "148"}},
        {3, 1, {"0", "1", "2", "3"}},
        {1, 1, {"0", "1"}},
        {0.5, 0, {"0", "0.2", "0.4", "0.5"}},
        {1e6, 1, {"0", "500000", "1000000"}},
        {0, 1, {"0"}},
        {-2, 1, {"0"}},
    };
    for (const auto& c : cases) {
        const std::vector<Legend::Tick> ticks = Legend::linearTicks(c.top, c.leastStep);
        EXPECT_EQ(labels(ticks), c.expected) << c.top;
        EXPECT_DOUBLE_EQ(ticks.front().at, 0.0) << c.top;
        // Without a positive top the single tick sits at 0, so there is no end of the bar to
        // check.
        if (c.top > 0) {
            EXPECT_DOUBLE_EQ(ticks.back().at, 1.0) << c.top;
            for (std::size_t k = 1; k < ticks.size(); ++k) {
                // Strictly rising, so a top that is itself a multiple of the step, such as 3,
                // isn't listed twice.
                EXPECT_LT(ticks[k - 1].at, ticks[k].at) << c.top << ", " << k;
                // Positions are fractions of the top: the tick 200 of 720 is at 0.2778, which
                // times 720 gives the label back.
                EXPECT_NEAR(ticks[k].at * c.top, std::stod(ticks[k].label), 1e-9) << c.top;
            }
        }
    }
}

TEST(Legend, NumbersAreWholeOrFourDigits) {
    // Fractions are rounded to four significant digits, so 510.4989 becomes 510.5 and leading
    // zeros don't count. The ticks above show 500000 in full, while 1e7 turns to an exponent.
    const struct {
        double x;
        const char* text;
    } cases[] = {{0, "0"},
                 {12, "12"},
                 {12.5, "12.5"},
                 {510.4989, "510.5"},
                 {1e7, "1e+07"},
                 {-3, "-3"},
                 {0.000123456, "0.0001235"}};
    for (const auto& c : cases)
        EXPECT_EQ(Legend::number(c.x), c.text) << c.x;
}

TEST(ViewLegend, EachViewSaysWhatItsColoursStandFor) {
    SurfaceList scene;
    scene.elements = {{0, "checkerboard"}, {1, "sphere"}, {2, "meshfile"}};

    // Three of the ten pixels hit nothing, which is what brings in the swatch for a miss; once
    // hits equals pixels, below, it goes.
    ViewSummary depth;
    depth.view = RenderView::Depth;
    depth.pixels = 10;
    depth.hits = 7;
    depth.nearest = 2.0;
    depth.farthest = 8.0;
    Legend l = ViewLegend::of(depth, scene);
    ASSERT_TRUE(l.bar);
    // Evenly along the bar in 1 / distance: halfway is 1 / (1/2 - (1/2 - 1/8) / 2) = 3.2.
    EXPECT_EQ(labels(l.bar->ticks), (Labels{"2", "2.462", "3.2", "4.571", "8"}));
    // The bar must use the image's own greys, so its ends are compared with depthGrey at the
    // nearest and the farthest distance.
    EXPECT_EQ(l.bar->colours.front(), FalseColour::depthGrey(2.0, 2.0, 8.0));
    EXPECT_EQ(l.bar->colours.back(), FalseColour::depthGrey(8.0, 2.0, 8.0));
    EXPECT_EQ(labels(l.swatches), (Labels{"miss"}));
    depth.hits = 10;
    EXPECT_TRUE(ViewLegend::of(depth, scene).swatches.empty());

    // The bar is logarithmic: ticks double from 1 and the last is the maximum itself. The 64 isn't
    // among them: at log2(64) / log2(72) = 0.97 it would crowd the 72.
    ViewSummary bounces;
    bounces.view = RenderView::Bounces;
    bounces.pixels = bounces.hits = 4;
    bounces.mostRays = 72;
    l = ViewLegend::of(bounces, scene);
    ASSERT_TRUE(l.bar);
    EXPECT_EQ(labels(l.bar->ticks), (Labels{"1", "2", "4", "8", "16", "32", "72"}));
    // Tick 3 is the 8, at log2(8) / log2(72) = 3 / 6.17, just short of the middle.
    EXPECT_NEAR(l.bar->ticks[3].at, 3.0 / std::log2(72.0), 1e-12);
    EXPECT_EQ(l.bar->colours.back(), ColourScale::heat(1.0));
    // Zero has no logarithm, so a render without rays is told by a swatch.
    bounces.mostRays = 0;
    EXPECT_EQ(labels(ViewLegend::of(bounces, scene).swatches), (Labels{"no rays"}));

    ViewSummary cost;
    cost.view = RenderView::Cost;
    // The bar ends at the scale the render was coloured with, and its ticks are those of
    // linearTicks(720, 1).
    cost.costScale = 720;
    l = ViewLegend::of(cost, scene);
    ASSERT_TRUE(l.bar);
    EXPECT_EQ(labels(l.bar->ticks), (Labels{"0", "200", "400", "600", "720"}));

    ViewSummary surface;
    surface.view = RenderView::Surface;
    surface.pixels = 5;
    surface.hits = 4;
    // Surface 1 is in the scene but not in the picture, so it gets no swatch. The miss comes last,
    // as 4 of 5 pixels hit.
    surface.surfacesShown = {0, 2};
    l = ViewLegend::of(surface, scene);
    EXPECT_FALSE(l.bar);
    EXPECT_EQ(labels(l.swatches), (Labels{"0 checkerboard", "2 meshfile", "miss"}));
    EXPECT_EQ(l.swatches[0].colour, ColourScale::named(0));
    // The colour follows the surface's number, not its place in the legend: the second swatch has
    // colour 2.
    EXPECT_EQ(l.swatches[1].colour, ColourScale::named(2));
    EXPECT_EQ(l.swatches[2].colour, 0xff000000);

    ViewSummary material;
    material.view = RenderView::Material;
    // All pixels hit, so no miss is listed; the last swatch comes from outsideTableShown instead.
    material.pixels = material.hits = 3;
    material.materialsShown = {1, 4};
    material.outsideTableShown = true;
    l = ViewLegend::of(material, scene);
    EXPECT_EQ(labels(l.swatches), (Labels{"id 1", "id 4", "not in the table"}));
    EXPECT_EQ(l.swatches[1].colour, ColourScale::material(4));
    EXPECT_EQ(l.swatches[2].colour, 0xffffffff);

    // Neither hits nor surfaces are needed: the six axis directions stand for the whole range of
    // colours. Index 3 is -y.
    ViewSummary normal;
    normal.view = RenderView::Normal;
    l = ViewLegend::of(normal, scene);
    ASSERT_EQ(labels(l.swatches), (Labels{"+x", "-x", "+y", "-y", "+z", "-z"}));
    EXPECT_EQ(l.swatches[0].colour, FalseColour::normalColour({1, 0, 0}));
    EXPECT_EQ(l.swatches[3].colour, FalseColour::normalColour({0, -1, 0}));

    EXPECT_TRUE(ViewLegend::of(ViewSummary{}, scene).isEmpty());
}

// A material view is not to be read as a surface view: no material colour
// comes near a surface colour, nor the white and black that mean "outside the
// table" and "nothing hit", and the material colours differ among themselves.
TEST(ColourScale, MaterialColoursStandApartFromSurfaceColours) {
    // Straight-line distance in RGB, alpha left out. Black to white, the farthest apart, is about
    // 442, so the limits of 60 and 50 are modest.
    const auto distance = [](QRgb a, QRgb b) {
        const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
        return std::sqrt(double(r * r + g * g + bl * bl));
    };
    // Black and white join the surface colours because they carry meanings of their own in the
    // views.
    std::vector<QRgb> others(ColourScale::kPalette.begin(), ColourScale::kPalette.end());
    others.push_back(0xff000000);
    others.push_back(0xffffffff);
    for (std::size_t k = 0; k < ColourScale::kMaterialPalette.size(); ++k) {
        const QRgb m = ColourScale::material(k);
        for (const QRgb o : others)
            EXPECT_GE(distance(m, o), 60.0) << std::hex << m << " near " << o;
        // Looks back at earlier colours only, so each pair is compared once and no colour with
        // itself.
        for (std::size_t j = 0; j < k; ++j)
            EXPECT_GE(distance(m, ColourScale::material(j)), 50.0) << k << " near " << j;
    }
    // Past the end of the palette the colours start again, so an id of any size has one, though no
    // longer its own.
    EXPECT_EQ(ColourScale::material(ColourScale::kMaterialPalette.size()),
              ColourScale::material(0));
}

TEST(ViewLegend, ManyNamesAreCutShortAndTheTitleSaysHowMany) {
    SurfaceList scene;
    ViewSummary s;
    s.view = RenderView::Surface;
    // The names are equal but the numbers differ, so these are 30 separate entries. Pixels and
    // hits both stay 0, which keeps a miss swatch out of the count of 24.
    for (std::uint32_t k = 0; k < 30; ++k) {
        scene.elements.push_back({k, "sphere"});
        s.surfacesShown.push_back(k);
    }
    const Legend l = ViewLegend::of(s, scene);
    EXPECT_EQ(l.swatches.size(), 24u);
    EXPECT_NE(l.title.find("the first 24 of the 30 shown"), std::string::npos) << l.title;
}

class LegendStrip : public testing::Test {
protected:
    // Drawing text needs a running Qt GUI application, for its fonts; it has to exist before the
    // first test of the suite paints.
    static void SetUpTestSuite() { ensureGuiApplication(); }

    static Legend heatLegend() {
        Legend legend;
        legend.title = "cost per pixel";
        legend.bar =
            Legend::ColourBar{Legend::sampled(ColourScale::heat), Legend::linearTicks(720, 1)};
        // Pure red and blue, so that the swatches can be found by counting exact colours.
        legend.swatches = {{0xffff0000, "red thing"}, {0xff0000ff, "blue thing"}};
        return legend;
    }

    template <class Match>
    static int countWhere(const QImage& image, const QRect& area, Match match) {
        // QRect's right() and bottom() are the last pixel inside, so both loops include them. A
        // match adds 1.
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += match(image.pixel(x, y));
        return n;
    }
    // The colour must be given with alpha 255, as QImage reports RGB32 pixels as opaque.
    static int count(const QImage& image, const QRect& area, QRgb colour) {
        return countWhere(image, area, [colour](QRgb p) { return p == colour; });
    }
};

TEST_F(LegendStrip, ImageKeepsItsPixelsAboveAStripOfTheLegendsHeight) {
    const Legend legend = heatLegend();
    const LegendPainter painter;
    // One width for an ordinary image and one for a narrow image, which the strip's minimum width
    // may widen.
    for (const int width : {400, 100}) {
        QImage image(width, 30, QImage::Format_RGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x % 256, y * 8, (x * y) % 256));
        const QImage out = painter.withStrip(image, legend);
        const int stripWidth = std::max(width, LegendPainter::kMinimumWidth);
        ASSERT_EQ(out.width(), stripWidth) << width;
        // The height has to be asked for the widened strip, not the image: the width decides how
        // the swatches flow into rows.
        ASSERT_EQ(out.height(), 30 + painter.height(legend, stripWidth)) << width;
        // A narrow image is centred on white.
        const int left = (stripWidth - width) / 2;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(out.pixel(left + x, y), image.pixel(x, y))
                    << width << ": " << x << "," << y;
            // Checks the columns directly beside the image. Without a margin they would lie
            // outside the picture.
            if (left > 0) {
                ASSERT_EQ(out.pixel(left - 1, y), 0xffffffff) << width << ": row " << y;
                ASSERT_EQ(out.pixel(left + width, y), 0xffffffff) << width << ": row " << y;
            }
        }
    }
}

TEST_F(LegendStrip, BarSwatchesAndTextAreDrawnInTheStrip) {
    const Legend legend = heatLegend();
    const LegendPainter painter;
    // The image is never filled, so its ten rows hold arbitrary pixels; the counts below stay
    // inside the strip for that reason.
    const QImage out = painter.withStrip(QImage(400, 10, QImage::Format_RGB32), legend);
    const QRect strip(0, 10, out.width(), out.height() - 10);
    // The bar's ends, and the two swatches at their full size.
    EXPECT_GT(count(out, strip, ColourScale::heat(0.0)), LegendPainter::kBarHeight / 2);
    EXPECT_GT(count(out, strip, ColourScale::heat(1.0)), LegendPainter::kBarHeight / 2);
    // The swatch less one pixel on each side, which leaves room for an outline in another colour.
    const int inside = (LegendPainter::kSwatchSide - 2) * (LegendPainter::kSwatchSide - 2);
    EXPECT_GE(count(out, strip, 0xffff0000), inside);
    EXPECT_GE(count(out, strip, 0xff0000ff), inside);
    // Text in black, smoothed at its edges: the title, the numbers and the
    // labels. Dark pixels, as there are none elsewhere in the strip.
    const auto dark = [](QRgb p) { return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100; };
    EXPECT_GT(countWhere(out, strip, dark), 200);
    // A copy with the title, labels and numbers gone but the bar kept. Its dark pixels must fall
    // below a quarter, which shows that the ones counted before were mostly text.
    Legend untitled = legend;
    untitled.title.clear();
    untitled.swatches.clear();
    untitled.bar->ticks.clear();
    const QImage bare = painter.withStrip(QImage(400, 10, QImage::Format_RGB32), untitled);
    EXPECT_LT(countWhere(bare, QRect(0, 10, 400, bare.height() - 10), dark),
              countWhere(out, strip, dark) / 4);

    // More names than one row takes flow into more rows, and the strip grows.
    Legend many = legend;
    // With the two already there this makes 22 swatches, too many for one row at a width of 400.
    for (int k = 0; k < 20; ++k)
        many.swatches.push_back(
            {ColourScale::named(std::size_t(k)), "surface " + std::to_string(k)});
    EXPECT_GT(painter.height(many, 400), painter.height(legend, 400));
    // The same names need more rows in a narrower strip, so height depends on width as well as on
    // the legend.
    EXPECT_GT(painter.height(many, 320), painter.height(many, 800));
    // An empty legend still takes its upper and lower margin, so the strip never has height 0.
    EXPECT_EQ(painter.height(Legend{}, 400), 2 * LegendPainter::kMargin);
}
