#include "render/PixelSampler.h"
#include "render/TracerFixture.h"
#include "scene/Plane.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace tracer_fixture;

namespace {

/// The same bits, -0 and +0 told apart.
bool sameBits(const Vec3& a, const Vec3& b) {
    const double x[3] = {a[0], a[1], a[2]}, y[3] = {b[0], b[1], b[2]};
    return std::memcmp(x, y, sizeof x) == 0;
}

/// A camera with nothing round about it, so that a rounding of its own in
/// the sampler would show.
PinholeCamera skewedCamera() {
    PinholeCamera camera;
    camera.position = Vec3(0.3, 1.7, 4.1);
    camera.lookAt = Vec3(-0.2, 0.1, -1.0);
    camera.up = Vec3(0.1, 1.0, 0.0);
    camera.MakeONB();
    camera.focalLength = 1.37;
    const double window[4] = {-0.8, -0.61, 0.93, 0.55};
    std::memcpy(camera.window, window, sizeof window);
    return camera;
}

QImage render(Fixture& f, int samples, int w, int h, RenderingMode mode = RENDER_TIMED,
              AcceleratorType accelerator = NO_ACCELERATION) {
    QImage img = whiteImage(w, h);
    f.tracer.setSamplesPerSide(samples);
    f.tracer.render(&f.scene, 6, &img, mode, accelerator);
    return img;
}

} // namespace

TEST(PixelSampler, OneSamplePerPixelIsTheCameraRayBitForBit) {
    const PinholeCamera camera = skewedCamera();
    const struct { int w, h; } sizes[] = {{1, 1}, {1, 7}, {7, 1}, {5, 3}, {64, 48}};
    for (const auto& [w, h] : sizes) {
        const PixelSampler sampler(camera, w, h);
        ASSERT_EQ(sampler.count(), 1);
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < h; ++j) {
                const Ray expected = camera.generateRay(i, j, w, h);
                const Ray r = sampler.ray(i, j);
                EXPECT_TRUE(sameBits(r.origin, expected.origin) &&
                            sameBits(r.direction, expected.direction))
                    << w << "x" << h << " pixel " << i << "," << j;
            }
    }
}

// In a 3 x 3 image under the window (-1, -1, 1, 1) a pixel is one unit wide:
// column x maps to a = x - 0.5 and row y to b = 0.5 - y, all exact here.
TEST(PixelSampler, SamplesAreTheCellCentresRowByRowFromTheTopLeft) {
    const PinholeCamera camera;
    struct Case {
        int n, i, j, s, t;
        double a, b;
    };
    const Case cases[] = {
        {2, 1, 1, 0, 0, 0.25, -0.25},  {2, 1, 1, 1, 0, 0.75, -0.25},  {2, 1, 1, 0, 1, 0.25, -0.75},
        {2, 1, 1, 1, 1, 0.75, -0.75},  {4, 2, 0, 0, 0, 1.125, 0.875}, {4, 2, 0, 3, 0, 1.875, 0.875},
        {4, 2, 0, 1, 2, 1.375, 0.375}, {4, 2, 0, 3, 3, 1.875, 0.125},
    };
    for (const Case& c : cases) {
        const Ray r = PixelSampler(camera, 3, 3, c.n).ray(c.i, c.j, c.s, c.t);
        EXPECT_EQ(r.direction, Vec3(c.a, c.b, -1))
            << "n " << c.n << ", pixel " << c.i << "," << c.j << ", sample " << c.s << "," << c.t;
    }
}

// A one-pixel image has no step between pixels: its pixel is the window, so
// its samples spread over the whole window, the middle one at the centre.
TEST(PixelSampler, TheOnePixelOfAOnePixelImageSpansTheWindow) {
    const PixelSampler sampler(PinholeCamera(), 1, 1, 3);
    const double at[3] = {-2.0 / 3.0, 0.0, 2.0 / 3.0};
    for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 3; ++t) {
            const Vec3 d = sampler.ray(0, 0, s, t).direction;
            EXPECT_NEAR(d[0], at[s], 1e-15) << s << "," << t;
            EXPECT_NEAR(d[1], -at[t], 1e-15) << s << "," << t;
        }
    EXPECT_EQ(sampler.ray(0, 0, 1, 1).direction, Vec3(0, 0, -1));
}

// The plane x = 0.3 is seen only by rays that lean right (a > 0), so it fills
// the samples of the right-hand cells of the one pixel. It is lit by nothing:
// a sample that hits it sees its ambient colour A, the others the background B.
TEST(Supersampling, APixelIsTheMeanOfItsSamplesAsComputedByHand) {
    struct Case {
        int n;
        const char* hits;
        QRgb expected;
    };
    // A = (0.9, 0, 0.45), B = (0, 0.45, 0.9).
    const Case cases[] = {
        {1, "none: the one ray runs straight ahead", qRgb(0, 114, 229)},
        {2, "2 of 4: (2A + 2B) / 4 = (0.45, 0.225, 0.675)", qRgb(114, 57, 172)},
        {3, "3 of 9, the column at a = 2/3: (3A + 6B) / 9 = (0.3, 0.3, 0.75)", qRgb(76, 76, 191)},
        {4, "8 of 16: the two right columns", qRgb(114, 57, 172)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hits);
        Fixture f;
        f.tracer.backgroundColor = Color3(0, 0.45, 0.9);
        auto* plane = new Plane(Vec3(0.3, 0, 0), Vec3(-1, 0, 0));
        plane->setShader(f.material(Color3(0.9, 0, 0.45), Color3(), Color3()));
        f.scene.addSurface(plane);
        EXPECT_EQ(render(f, c.n, 1, 1).pixel(0, 0), c.expected);
    }
}

TEST(Supersampling, OneSampleIsThePlainWalkOfTheCameraRays) {
    Fixture f;
    buildDemo(f);
    const QImage image = render(f, 1, 11, 7);
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 7; ++j) {
            const Color3 c =
                f.tracer.traceRay(&f.scene, f.tracer.camera.generateRay(i, j, 11, 7), 6, nullptr);
            EXPECT_EQ(image.pixel(i, j),
                      qRgb(Raytracer::toByte(c.r), Raytracer::toByte(c.g), Raytracer::toByte(c.b)))
                << i << "," << j;
        }
    EXPECT_EQ(f.tracer.lastStats().primaryRays, 77u);
}

TEST(Supersampling, SameBytesForEveryThreadCountAcceleratorAndMode) {
    Fixture single;
    buildDemo(single);
    const QImage reference = render(single, 3, 19, 13);
    EXPECT_EQ(single.tracer.lastStats().primaryRays, 19u * 13u * 9u);
    EXPECT_FALSE(reference == render(single, 1, 19, 13)) << "the samples changed nothing";
    for (AcceleratorType accelerator :
         {NO_ACCELERATION, AABB_TREE, KD_TREE, UNIFORM_GRID, LIGHT_BUFFER})
        for (unsigned int threads : {1u, 2u, 5u}) {
            Fixture f;
            buildDemo(f);
            f.tracer.setThreadCount(threads);
            EXPECT_TRUE(render(f, 3, 19, 13, RENDER_TIMED, accelerator) == reference)
                << "accelerator " << accelerator << ", " << threads << " threads";
        }
    Fixture recording;
    buildDemo(recording);
    recording.tracer.setThreadCount(3);
    EXPECT_TRUE(render(recording, 3, 19, 13, RENDER_WITH_RAYS) == reference);
}

// The ray display shows the first sample's path; the pixel is still the mean.
TEST(Supersampling, RecordingShowsThePathOfEachPixelsFirstSample) {
    Fixture f;
    buildDemo(f);
    f.tracer.setThreadCount(2);
    RayCollector rays(f.tracer);
    const QImage recorded = render(f, 3, 6, 4, RENDER_WITH_RAYS);
    ASSERT_EQ(rays.arrays.size(), 24u);
    const PixelSampler sampler = f.tracer.primaryRays(6, 4);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) {
            RayArray first;
            f.tracer.traceRay(&f.scene, sampler.ray(i, j), 6, &first);
            const RayArray& got = *rays.arrays[std::size_t(i * 4 + j)];
            ASSERT_EQ(got.size(), first.size()) << i << "," << j;
            for (std::size_t k = 0; k < got.size(); ++k)
                EXPECT_TRUE(got[k].start == first[k].start && got[k].end == first[k].end)
                    << i << "," << j << " segment " << k;
        }
    EXPECT_TRUE(recorded == render(f, 3, 6, 4));
}
