/*
 * Checks that rendering a rectangle of an image gives what the full render has there, and that
 * progress follows the rectangle while the camera window follows the whole image. The half-open
 * bounds of ImageRegion, tested first, underlie the rest. The renderRegion helper makes an image
 * only as large as the rectangle, so whole-image positions are recovered by adding x0 and y0.
 */
#include "render/ImageRegion.h"
#include "render/TracerFixture.h"

#include <gtest/gtest.h>

using namespace tracer_fixture;

namespace {

// The region list below spells out edges of this size, such as the last pixel at (22, 16), so the
// two must change together.
constexpr int kWidth = 23, kHeight = 17;

QImage renderRegion(Fixture& f, const ImageRegion& region, RenderingMode mode,
                    RenderProgress* progress = nullptr) {
    QImage img = whiteImage(region.width(), region.height());
    // The depth of 6 must equal the one given to traceRay in the ray check, or the segment counts
    // could differ.
    f.tracer.renderRegion(&f.scene, 6, &img, region, mode, NO_ACCELERATION, progress);
    return img;
}

} // namespace

TEST(ImageRegion, FarEdgesAreExclusive) {
    // The fields are whole width, whole height, x0, y0, x1, y1. left ends at column 31, so sharing
    // the edge value 32 is no overlap.
    const ImageRegion left{64, 48, 0, 0, 32, 48}, right{64, 48, 32, 0, 64, 48};
    EXPECT_EQ(left.width(), 32);
    EXPECT_FALSE(left.overlaps(right));
    EXPECT_TRUE(left.overlaps(ImageRegion{64, 48, 31, 47, 32, 48}));
    EXPECT_TRUE(ImageRegion::whole(64, 48).isWhole());
    struct Case {
        ImageRegion r;
        bool valid;
    };
    // The last single pixel is valid; a far edge of 65 in a width of 64, an empty span from 5 to 5
    // and a negative start are not.
    for (const Case& c : {Case{left, true}, Case{{64, 48, 63, 47, 64, 48}, true},
                          Case{{64, 48, 0, 0, 65, 48}, false}, Case{{64, 48, 5, 0, 5, 48}, false},
                          Case{{64, 48, -1, 0, 5, 48}, false}})
        EXPECT_EQ(c.r.isValid(), c.valid)
            << c.r.x0 << "," << c.r.y0 << "," << c.r.x1 << "," << c.r.y1;
}

// Whatever the rectangle, the samples, the threads and the mode, a region's
// pixels and rays are those the whole render has at the same place.
TEST(RenderRegion, PixelsAndRaysAreTheWholeRendersByteForByte) {
    const ImageRegion regions[] = {
        {kWidth, kHeight, 0, 0, kWidth, kHeight}, {kWidth, kHeight, 5, 3, 12, 9},
        {kWidth, kHeight, 22, 16, 23, 17},        {kWidth, kHeight, 0, 0, 1, 17},
        {kWidth, kHeight, 3, 0, 20, 1},
    };
    for (int samples : {1, 2}) {
        Fixture whole;
        buildDemo(whole);
        whole.tracer.setSamplesPerSide(samples);
        const QImage reference =
            renderRegion(whole, ImageRegion::whole(kWidth, kHeight), RENDER_TIMED);
        const PixelSampler rays = whole.tracer.primaryRays(kWidth, kHeight);
        for (const ImageRegion& r : regions)
            for (unsigned int threads : {1u, 4u})
                for (RenderingMode mode : {RENDER_TIMED, RENDER_WITH_RAYS}) {
                    SCOPED_TRACE(testing::Message()
                                 << "region " << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1
                                 << ", samples " << samples << ", threads " << threads << ", mode "
                                 << mode);
                    Fixture f;
                    buildDemo(f);
                    f.tracer.setThreadCount(threads);
                    f.tracer.setSamplesPerSide(samples);
                    RayCollector recorded(f.tracer);
                    const QImage img = renderRegion(f, r, mode);
                    EXPECT_TRUE(img == reference.copy(r.x0, r.y0, r.width(), r.height()));
                    // The 7 x 6 region with 2 samples per side needs 42 * 4 = 168 primary rays.
                    EXPECT_EQ(f.tracer.lastStats().primaryRays,
                              std::uint64_t(r.width() * r.height() * samples * samples));
                    if (mode == RENDER_TIMED)
                        continue;
                    // In walk order: columns, and rows within a column.
                    ASSERT_EQ(recorded.arrays.size(), std::size_t(r.width() * r.height()));
                    for (std::size_t n = 0; n < recorded.arrays.size(); ++n) {
                        // In the region starting at (5, 3) with height 6, n = 7 is column 6, row
                        // 4.
                        const int i = r.x0 + int(n) / r.height(), j = r.y0 + int(n) % r.height();
                        RayArray expected;
                        // Without sample indices this is the pixel's first sample, the one whose
                        // path is recorded. The camera ray is stored last, so back() compares
                        // where it ended.
                        whole.tracer.traceRay(&whole.scene, rays.ray(i, j), 6, &expected);
                        ASSERT_EQ(recorded.arrays[n]->size(), expected.size()) << i << "," << j;
                        EXPECT_TRUE(recorded.arrays[n]->back().end == expected.back().end)
                            << i << "," << j;
                    }
                }
    }
}

TEST(RenderRegion, ProgressCountsTheRegionsColumnsAndTheWindowFitsTheWholeImage) {
    Fixture f;
    f.tracer.camera.window[0] = -1;
    f.tracer.camera.window[2] = 1;
    CancelAt progress(-1);
    // A width of 2 at 4 x 2 gives a height of 1; the region's own 3 x 1 shape would give 2 / 3.
    renderRegion(f, ImageRegion{4, 2, 1, 0, 4, 1}, RENDER_TIMED, &progress);
    EXPECT_EQ(progress.maximum_, 3);
    EXPECT_EQ(progress.values, (std::vector<int>{0, 1, 2}));
    // The whole image's aspect ratio, 4 x 2, not the region's 3 x 1.
    EXPECT_EQ(f.tracer.camera.window[1], -0.5);
    EXPECT_EQ(f.tracer.camera.window[3], 0.5);
}
