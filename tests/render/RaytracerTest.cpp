#include "render/Raytracer.h"

#include "render/PhongShader.h"
#include "render/RenderProgress.h"
#include "render/TracerFixture.h"
#include "scene/Checkerboard.h"
#include "scene/DirectionalLight.h"
#include "scene/Plane.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"

#include <QImage>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace tracer_fixture;

// Values are scaled by 255 and the fraction is dropped, not rounded: 0.5 * 255 = 127.5 gives 127.
// The byte values expected in the other tests depend on this.
TEST(Raytracer, ToByteTruncatesSaturatesAndZeroesNaN) {
    struct Case {
        double x;
        int b;
    } cases[] = {{-0.5, 0},
                 {0.0, 0},
                 {0.999, 254},
                 {1.0, 255},
                 {1.5, 255},
                 {0.5, 127},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Raytracer::toByte(c.x), c.b) << c.x;
}

// A depth of 0 wins over the background, so even a ray that would miss everything returns black.
TEST(Raytracer, DepthZeroIsBlackAndAnEmptySceneIsBackground) {
    Fixture f;
    f.tracer.backgroundColor = Color3(0.5, 0.25, 1.0);
    EXPECT_EQ(f.renderOnePixel(0), qRgb(0, 0, 0));
    EXPECT_EQ(f.renderOnePixel(1), qRgb(127, 63, 255));
}

TEST(Raytracer, DirectLightComputedByHand) {
    Fixture f;
    // ambient + N.L * diffuse with N = L = V = +z and a light of colour 4 at distance 4.
    const PhongShader* m = f.material(Color3(0.25, 0.125, 0), Color3(), Color3(0.5, 0.25, 0.5));
    // The ray meets the sphere at z = -4, so the light's 4 is divided by the distance 4 and
    // arrives as 1; a square falloff would leave 0.25. Red is 0.25 + 0.5 = 0.75, or 191.25, cut to
    // 191.
    f.sphere(Vec3(0, 0, -5), 1, m);
    f.tracer.lights.push_back(std::make_unique<PointLight>(Vec3(0, 0, 0), Color3(4, 4, 4)));
    EXPECT_EQ(f.renderOnePixel(1), qRgb(191, 95, 127));
}

TEST(Raytracer, ShadowRaysStopAtThePointLight) {
    Fixture f;
    const PhongShader* m = f.material(Color3(0.25, 0.125, 0), Color3(), Color3(0.5, 0.25, 0.5));
    f.sphere(Vec3(0, 0, -5), 1, m);
    // Light at the camera, blocker behind the light: no shadow (maxT is 1).
    f.sphere(Vec3(0, 0, 3), 1, m);
    // The shadow ray's direction is the whole 4-unit vector from hit to light, so t = 1 is the
    // light itself. The blocker begins at z = 2, which is t = 6 / 4 = 1.5 and out of range.
    f.tracer.lights.push_back(std::make_unique<PointLight>(Vec3(0, 0, 0), Color3(4, 4, 4)));
    EXPECT_EQ(f.renderOnePixel(1), qRgb(191, 95, 127));
    // The same blocker shadows a directional light from +z completely.
    f.tracer.lights.clear();
    // With no light position to end the search, the blocker is found and only ambient remains:
    // 0.25 gives 63 and 0.125 gives 31.
    f.tracer.lights.push_back(std::make_unique<DirectionalLight>(Vec3(0, 0, 1), Color3(1, 1, 1)));
    EXPECT_EQ(f.renderOnePixel(1), qRgb(63, 31, 0));
}

TEST(Raytracer, MirrorReflectsTheBackgroundAndRecordsPostOrder) {
    Fixture f;
    f.tracer.backgroundColor = Color3(0.5, 0.25, 1.0);
    const PhongShader* mirror = f.material(Color3(), Color3(0.5, 0.5, 0.5), Color3());
    f.sphere(Vec3(0, 0, -5), 1, mirror);
    // The pixel is 0.5 times the background, so red is 0.25, or 63. Depth 2 is the least that lets
    // the reflected ray contribute.
    EXPECT_EQ(f.renderOnePixel(2), qRgb(63, 31, 127));

    RayCollector rays(f.tracer);
    QImage img = whiteImage(1, 1);
    f.tracer.render(&f.scene, 2, &img, RENDER_WITH_RAYS, NO_ACCELERATION);
    ASSERT_EQ(rays.arrays.size(), 1u);
    const RayArray& segs = *rays.arrays[0];
    ASSERT_EQ(segs.size(), 2u);
    // A segment is stored once the rays below it are done, so the reflected ray precedes the
    // camera ray that caused it. A ray that hits nothing is drawn 10000 units long.
    EXPECT_EQ(segs[0].start, Vec3(0, 0, -4));
    EXPECT_EQ(segs[0].end, Vec3(0, 0, -4 + 10000.0));
    EXPECT_EQ(segs[1].start, Vec3(0, 0, 0));
    EXPECT_EQ(segs[1].end, Vec3(0, 0, -4));

    // Depth 1: direct light only, the reflection is neither traced nor recorded.
    rays.arrays.clear();
    f.tracer.render(&f.scene, 1, &img, RENDER_WITH_RAYS, NO_ACCELERATION);
    ASSERT_EQ(rays.arrays.size(), 1u);
    EXPECT_EQ(rays.arrays[0]->size(), 1u);
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(Raytracer, MissRecordsOneLongSegmentPerPixel) {
    Fixture f;
    RayCollector rays(f.tracer);
    QImage img = whiteImage(2, 2);
    f.tracer.render(&f.scene, 3, &img, RENDER_WITH_RAYS, NO_ACCELERATION);
    ASSERT_EQ(rays.arrays.size(), 4u);
    for (const auto& a : rays.arrays) {
        ASSERT_EQ(a->size(), 1u);
        EXPECT_EQ(a->front().start, Vec3(0, 0, 0));
    }
    // Column 0, row 0 of a 2 x 2 image samples the window centre.
    EXPECT_EQ(rays.arrays[0]->front().end, Vec3(0, 0, -10000));
}

// An index close enough to 1 counts as not refracting, and the ray ends at the surface: an offset
// of 5e-7 is inside that window, 1e-4 is outside. The three segments are camera to sphere, the
// chord through it, and the way out. The specular colour is black, so no reflections add to the
// count.
TEST(Raytracer, RefractionWindowAroundOne) {
    struct Case {
        double index;
        size_t segments;
    } cases[] = {{1.0, 1}, {1.0000005, 1}, {0.9999, 3}, {1.5, 3}};
    for (const Case& c : cases) {
        Fixture f;
        const PhongShader* glass =
            f.material(Color3(), Color3(), Color3(), c.index, Color3(1, 1, 1));
        f.sphere(Vec3(0, 0, -5), 1, glass);
        RayCollector rays(f.tracer);
        QImage img = whiteImage(1, 1);
        // Head-on through the centre: in, through, out into empty space.
        f.tracer.render(&f.scene, 5, &img, RENDER_WITH_RAYS, NO_ACCELERATION);
        ASSERT_EQ(rays.arrays.size(), 1u);
        EXPECT_EQ(rays.arrays[0]->size(), c.segments) << c.index;
    }
}

TEST(Raytracer, TotalInternalReflectionTracesNoRefraction) {
    Fixture f;
    const PhongShader* glass = f.material(Color3(), Color3(), Color3(), 1.5, Color3(1, 1, 1));
    // Inside a glass sphere, meeting the surface at 60 degrees from the normal.
    f.sphere(Vec3(0, 0, 0), 1, glass);
    // The ray starts at about (0.433, 0, -0.75), inside the sphere. 1.5 * sin 60 = 1.3 exceeds 1,
    // so Snell's law gives no refracted direction. Depth 2 would have left room for one more
    // segment.
    const double s = std::sin(1.0472), c = std::cos(1.0472);
    const Vec3 hit(0, 0, -1);
    const Ray r(hit - Vec3(-s, 0, -c) * 0.5, Vec3(-s, 0, -c));
    RayArray segs;
    f.tracer.traceRay(&f.scene, r, 2, &segs);
    EXPECT_EQ(segs.size(), 1u);
}

TEST(Raytracer, WindowIsRefitToTheAspectRatio) {
    Fixture f;
    f.tracer.camera.window[0] = -3; // width 2 survives, centred
    f.tracer.camera.window[2] = -1;
    QImage img = whiteImage(4, 2);
    // render changes the camera in place: it keeps the width of 2, centres it on 0 and sets the
    // height to 2 * 2 / 4 = 1.
    f.tracer.render(&f.scene, 1, &img, RENDER_TIMED, NO_ACCELERATION);
    const double expected[4] = {-1, -0.5, 1, 0.5};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(f.tracer.camera.window[k], expected[k]);
}

TEST(Raytracer, ComponentsSaturateIndependently) {
    Fixture f;
    f.tracer.backgroundColor = Color3(3.0, 0.5, -1.0);
    EXPECT_EQ(f.renderOnePixel(1), qRgb(255, 127, 0));
}

TEST(Raytracer, HitWithoutMaterialIsShadedBlack) {
    Fixture f;
    f.tracer.backgroundColor = Color3(1, 1, 1);
    // The hit still hides the white background, but with no material to shade it contributes
    // nothing, even with a light present.
    f.sphere(Vec3(0, 0, -5), 1, nullptr);
    f.tracer.lights.push_back(std::make_unique<PointLight>(Vec3(0, 0, 0), Color3(1, 1, 1)));
    EXPECT_EQ(f.renderOnePixel(3), qRgb(0, 0, 0));
}

TEST(Raytracer, ProgressIsReportedPerColumnAndCancelKeepsWhiteColumns) {
    for (unsigned int threads : {1u, 4u}) {
        Fixture f;
        buildDemo(f);
        f.tracer.setThreadCount(threads);
        QImage img = whiteImage(6, 5);
        // A column is announced before it is traced, so cancelling at 3 reports 0 to 3 but
        // finishes only columns 0 to 2. Four workers must not leave pixels in any later column.
        CancelAt progress(3);
        f.tracer.render(&f.scene, 4, &img, RENDER_TIMED, NO_ACCELERATION, &progress);
        EXPECT_EQ(progress.maximum_, 6);
        EXPECT_EQ(progress.label_, "Ray Tracing Progress");
        EXPECT_EQ(progress.values, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(progress.pumps, 3);
        EXPECT_EQ(f.scene.accelerator, nullptr);
        for (int i = 3; i < 6; ++i)
            for (int j = 0; j < 5; ++j)
                EXPECT_EQ(img.pixel(i, j), qRgb(255, 255, 255)) << threads << ": " << i << "," << j;
        EXPECT_NE(img.pixel(0, 4), qRgb(255, 255, 255)) << "traced columns hold the floor";
    }
}

TEST(Raytracer, SameBytesForEveryThreadCountAndMode) {
    // The one-thread image comes first and becomes the reference. Later images must match it
    // exactly, so a pixel may not depend on which worker traced it or when.
    QImage reference;
    for (unsigned int threads : {1u, 2u, 3u, 8u}) {
        Fixture f;
        buildDemo(f);
        f.tracer.setThreadCount(threads);
        QImage img = whiteImage(37, 23);
        f.tracer.render(&f.scene, 6, &img, RENDER_TIMED, NO_ACCELERATION);
        if (reference.isNull())
            reference = img;
        else
            EXPECT_TRUE(img == reference) << threads << " threads";
    }
    Fixture f;
    buildDemo(f);
    QImage img = whiteImage(37, 23);
    f.tracer.render(&f.scene, 6, &img, RENDER_WITH_RAYS, NO_ACCELERATION);
    EXPECT_TRUE(img == reference) << "ray-recording mode";
}

/// A render that nobody watches takes shortcuts (no shadow ray towards a
/// light behind the surface, the first blocker rather than the nearest): its
/// every pixel must still be the one the watched trace of that pixel gives,
/// with every structure. The scene has lights behind surfaces (one under the
/// floor, one inside a sphere), occluders at every depth, a mesh, glass and
/// a mirror.
TEST(Raytracer, AnUnwatchedRenderGivesEachPixelItsWatchedTrace) {
    Fixture f;
    buildDemo(f);
    const PhongShader* mirror =
        f.material(Color3(), Color3(0.7, 0.7, 0.7), Color3(0.05, 0.05, 0.05));
    f.sphere(Vec3(0.2, 1.2, -2.5), 0.7, mirror);
    f.sphere(Vec3(2.5, 1.5, -1), 0.5, mirror);
    auto* mesh = new TriangleSoup();
    mesh->vertices = {Vec3(-2, -0.5, -2), Vec3(0, 1.5, -3), Vec3(1, -0.8, -1.5), Vec3(-1, 2, -2)};
    const int first[3] = {0, 1, 2}, second[3] = {0, 3, 1}, none[3] = {-1, -1, -1};
    mesh->addTriangle(first, none);
    mesh->addTriangle(second, none);
    mesh->defaultShader =
        f.material(Color3(0.05, 0.1, 0.05), Color3(0.2, 0.2, 0.2), Color3(0.3, 0.7, 0.3));
    f.scene.addSurface(mesh);
    f.tracer.lights.push_back(std::make_unique<PointLight>(Vec3(0.5, -3, 1), Color3(4, 3, 3)));
    f.tracer.lights.push_back(std::make_unique<PointLight>(Vec3(2.5, 1.5, -1), Color3(2, 2, 2)));
    f.tracer.lights.push_back(
        std::make_unique<DirectionalLight>(Vec3(0.3, -1, 0.2), Color3(0.2, 0.2, 0.4)));
    const int w = 41, h = 29;
    for (AcceleratorType accel :
         {NO_ACCELERATION, AABB_TREE, KD_TREE, UNIFORM_GRID, LIGHT_BUFFER}) {
        f.tracer.setThreadCount(2);
        QImage img = whiteImage(w, h);
        f.tracer.render(&f.scene, 6, &img, RENDER_TIMED, accel);
        f.tracer.prepareScene(&f.scene, accel);
        int differing = 0;
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < h; ++j) {
                TraceObserver watching;
                const Color3 c = f.tracer.tracePixel(&f.scene, i, j, w, h, 6, watching);
                const QRgb want =
                    qRgb(Raytracer::toByte(c.r), Raytracer::toByte(c.g), Raytracer::toByte(c.b));
                if (img.pixel(i, j) != want && ++differing <= 3)
                    ADD_FAILURE() << "accelerator " << accel << ", pixel " << i << ", " << j;
            }
        f.scene.clearAccelerator();
        EXPECT_EQ(differing, 0) << "accelerator " << accel;
    }
}

namespace {
/// Records what the receiver of the per-pixel signal sees: the image as it
/// stands when each pixel's rays arrive, and the rays themselves.
struct PixelWatcher {
    // Entry n here and entry n of rays come from the same signal, and n is also the pixel's place
    // in the walk.
    std::vector<QRgb> pixelAtSignal;
    std::vector<std::vector<GLRay>> rays;
    PixelWatcher(Raytracer& tracer, const QImage& image, int height) {
        // The lambda holds this and a reference to the image, so the watcher must not be copied or
        // moved, and both must outlive the render. Without a context object Qt calls it directly
        // in the emitting thread, so it sees the image as it is at that moment.
        QObject::connect(&tracer, &Raytracer::renderImageAndRays,
                         [this, &image, height](RayArray* r) {
                             // Taken before the new entry is added, so n is the current pixel. The
                             // walk goes down columns: at height 23, n = 25 is column 1, row 2.
                             const int n = int(rays.size());
                             pixelAtSignal.push_back(image.pixel(n / height, n % height));
                             rays.emplace_back(*r);
                             // The receiver owns the array, so it is freed once copied.
                             delete r;
                         });
    }
};

// Compares exactly, without tolerance. Checking the sizes first keeps b[k] in range.
bool sameRays(const std::vector<GLRay>& a, const std::vector<GLRay>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        for (int c = 0; c < 3; ++c)
            if (a[k].start[c] != b[k].start[c] || a[k].end[c] != b[k].end[c])
                return false;
    return true;
}
} // namespace

TEST(Raytracer, RecordingWithWorkersHandsOnPixelsAndRaysLikeTheOneThreadWalk) {
    // 37 x 23 pixels do not divide into whole runs or columns of runs; a
    // cancel at column 20 must stop the signals exactly where one thread does.
    for (int cancelAt : {-1, 20}) {
        // Each cancel setting needs its own reference, since the signal counts differ: 37 * 23 =
        // 851 without a cancel, 20 * 23 = 460 with one.
        std::vector<std::vector<GLRay>> reference;
        QImage referenceImage;
        for (unsigned int threads : {1u, 2u, 7u}) {
            Fixture f;
            buildDemo(f);
            f.tracer.setThreadCount(threads);
            QImage img = whiteImage(37, 23);
            PixelWatcher watcher(f.tracer, img, 23);
            CancelAt progress(cancelAt);
            f.tracer.render(&f.scene, 6, &img, RENDER_WITH_RAYS, NO_ACCELERATION, &progress);
            const int columns = cancelAt < 0 ? 37 : cancelAt;
            ASSERT_EQ(watcher.rays.size(), std::size_t(columns) * 23) << threads;
            EXPECT_EQ(progress.pumps, columns);
            EXPECT_EQ(f.scene.accelerator, nullptr);
            // A match with the finished image shows that the pixel was already final when its rays
            // were handed over.
            for (std::size_t n = 0; n < watcher.rays.size(); ++n)
                EXPECT_EQ(watcher.pixelAtSignal[n], img.pixel(int(n / 23), int(n % 23)))
                    << "pixel " << n << " written before its signal, " << threads << " threads";
            if (reference.empty()) {
                reference = watcher.rays;
                referenceImage = img;
                continue;
            }
            EXPECT_TRUE(img == referenceImage) << threads << " threads";
            for (std::size_t n = 0; n < reference.size(); ++n)
                EXPECT_TRUE(sameRays(watcher.rays[n], reference[n]))
                    << "pixel " << n << ", " << threads;
            for (int i = columns; i < 37; ++i)
                EXPECT_EQ(img.pixel(i, 5), qRgb(255, 255, 255));
        }
    }
}

namespace {
/// The demo's directional light, which sets `token` when asked for the
/// `tripAt`-th time: a cancel from within some pixel's trace, on whichever
/// thread traces it.
class TripwireLight : public DirectionalLight {
public:
    TripwireLight(CancelToken& token, long tripAt)
        : DirectionalLight(Vec3(-1, 1, 1), Color3(0.3, 0.3, 0.3)), token_(token), tripAt_(tripAt) {}
    void shadowFeeler(Ray& ray, double& maxT, Color3& c) const override {
        if (++calls_ == tripAt_)
            token_.cancel();
        DirectionalLight::shadowFeeler(ray, maxT, c);
    }

private:
    CancelToken& token_;
    long tripAt_;
    mutable std::atomic<long> calls_{0};
};

constexpr QRgb kUntouched = qRgb(255, 0, 255);
} // namespace

// A render cancelled in the middle of a column leaves that column as the image
// held it, like the columns it did not reach, whether the cancel comes from a
// receiver of the per-pixel signal or from within a trace, on one thread or
// several; the columns before it are the whole render's.
TEST(Raytracer, ACancelWithinAColumnLeavesThatColumnAsTheImageHeldIt) {
    const int width = 6, height = 7;
    Fixture whole;
    buildDemo(whole);
    QImage reference = whiteImage(width, height);
    whole.tracer.render(&whole.scene, 5, &reference, RENDER_TIMED, NO_ACCELERATION);
    for (RenderingMode mode : {RENDER_WITH_RAYS, RENDER_TIMED})
        for (unsigned int threads : {1u, 6u}) {
            SCOPED_TRACE(std::to_string(mode) + " mode, " + std::to_string(threads) + " threads");
            Fixture f;
            buildDemo(f);
            f.tracer.setThreadCount(threads);
            RenderProgress progress;
            int handedOn = 0;
            if (mode == RENDER_WITH_RAYS) {
                // At pixel (2, 3): what the window's receiver sees of a cancel.
                QObject::connect(&f.tracer, &Raytracer::renderImageAndRays, [&](RayArray* rays) {
                    delete rays;
                    if (++handedOn == 2 * height + 4)
                        progress.cancelToken().cancel();
                });
            } else {
                // The directional light is the second; the image asks it 36
                // times, the 25th time within column 3 (of 16 to 26).
                f.tracer.lights.back() =
                    std::make_unique<TripwireLight>(progress.cancelToken(), 25);
            }
            QImage img(width, height, QImage::Format_RGB32);
            img.fill(kUntouched);
            f.tracer.render(&f.scene, 5, &img, mode, NO_ACCELERATION, &progress);
            const int columns = f.tracer.lastStats().columns;
            // The one-thread walk stops where the cancel is; with workers
            // tracing ahead, a worker may meet the tripwire earlier.
            if (mode == RENDER_WITH_RAYS || threads == 1) {
                EXPECT_EQ(columns, mode == RENDER_WITH_RAYS ? 2 : 3);
            }
            EXPECT_LT(columns, width);
            for (int i = 0; i < width; ++i)
                for (int j = 0; j < height; ++j)
                    EXPECT_EQ(img.pixel(i, j), i < columns ? reference.pixel(i, j) : kUntouched)
                        << i << "," << j;
        }
}

// Between three parallel glass panes every hit sends a ray each way, and the
// rays caught between the panes double every other level: at depth 1000 not
// one pixel would ever end. A cancel still ends the render, on one thread or
// several, with nothing of the column it stopped in written.
TEST(Raytracer, AGlassPixelDeepDownEndsAtTheCancel) {
    class CancelWithinFirstColumn : public RenderProgress {
    public:
        std::chrono::milliseconds pollInterval() const override {
            return std::chrono::milliseconds(1);
        }
        bool wasCanceled() const override { return asked_ > 3; }
        void processEvents() override { ++asked_; }

    private:
        int asked_ = 0;
    };
    for (unsigned int threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Fixture f;
        f.tracer.setThreadCount(threads);
        const PhongShader* glass = f.material(Color3(0.01, 0.01, 0.01), Color3(0.5, 0.5, 0.5),
                                              Color3(), 1.5, Color3(0.5, 0.5, 0.5));
        for (double z : {1.0, -1.0, -2.0}) {
            auto* pane = new Plane(Vec3(0, 0, z), Vec3(0, 0, 1));
            pane->setShader(glass);
            f.scene.addSurface(pane);
        }
        for (RenderingMode mode : {RENDER_TIMED, RENDER_WITH_RAYS}) {
            RayCollector rays(f.tracer);
            CancelWithinFirstColumn progress;
            QImage img(3, 3, QImage::Format_RGB32);
            img.fill(kUntouched);
            f.tracer.render(&f.scene, 1000, &img, mode, NO_ACCELERATION, &progress);
            EXPECT_EQ(f.tracer.lastStats().columns, 0);
            EXPECT_TRUE(rays.arrays.empty());
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_EQ(img.pixel(i, j), kUntouched);
            EXPECT_EQ(f.scene.accelerator, nullptr);
        }
    }
}

namespace {
/// Three parallel glass panes, the camera between the first two looking
/// through the others: every hit sends a ray each way, and the rays caught
/// between the panes double every other level.
void buildPanes(Fixture& f) {
    const PhongShader* glass = f.material(Color3(0.01, 0.01, 0.01), Color3(0.5, 0.5, 0.5), Color3(),
                                          1.5, Color3(0.5, 0.5, 0.5));
    for (double z : {1.0, -1.0, -2.0}) {
        auto* pane = new Plane(Vec3(0, 0, z), Vec3(0, 0, 1));
        pane->setShader(glass);
        f.scene.addSurface(pane);
    }
    f.tracer.lights.push_back(std::make_unique<DirectionalLight>(Vec3(0, 1, 1), Color3(1, 1, 1)));
}

/// Whether `rays` is the post-order of a tree whose root is the last segment,
/// from `eye`: every other segment starts where a later one (its ray's
/// parent) ends.
bool treeFromTheEye(const std::vector<GLRay>& rays, const Vec3& eye) {
    if (rays.empty() || !(rays.back().start == eye))
        return false;
    for (std::size_t k = 0; k + 1 < rays.size(); ++k) {
        bool parent = false;
        for (std::size_t p = k + 1; p < rays.size() && !parent; ++p)
            parent = rays[p].end == rays[k].start;
        if (!parent)
            return false;
    }
    return true;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

// A pixel whose tree has more segments than the tracer records keeps the
// first ones traced, with all their ancestors: still a post-order tree that
// reaches the eye, of exactly kMaxRaySegments, the rest counted as left out.
// A smaller tree is recorded whole; a render hands on what traceRay records.
TEST(Raytracer, ALargeRayTreeIsRecordedUpToTheCapAsATreeFromTheEye) {
    Fixture f;
    buildPanes(f);
    const Ray ray{Vec3(0, 0, 0), Vec3(0.01, 0.02, -1)};
    RayArray small;
    f.tracer.traceRay(&f.scene, ray, 12, &small);
    EXPECT_EQ(small.omitted, 0u);
    EXPECT_LT(small.size(), Raytracer::kMaxRaySegments);
    EXPECT_TRUE(treeFromTheEye(small, ray.origin));

    RayArray large;
    large.emplace_back(GLRay{Vec3(9, 9, 9), Vec3(9, 9, 9)}); // a tree before it is left alone
    const Color3 colour = f.tracer.traceRay(&f.scene, ray, 30, &large);
    ASSERT_EQ(large.size(), 1 + Raytracer::kMaxRaySegments);
    EXPECT_GT(large.omitted, 0u);
    EXPECT_TRUE(treeFromTheEye({large.begin() + 1, large.end()}, ray.origin));
    // Recording changes nothing of the colour.
    EXPECT_TRUE(colour == f.tracer.traceRay(&f.scene, ray, 30, nullptr));
}

// At a depth where every pixel's tree passes the cap, the arrays a render
// hands on are capped as traceRay caps them, on any thread count, and the
// rays the render holds at once stay bounded: a whole tree here takes 25 MB,
// a capped one 3 MB, and the runs the workers trace ahead hold one pixel each
// (64 pixels held at once would be 200 MB capped, 1.6 GB whole).
TEST(Raytracer, ADeepGlassRenderHandsOnCappedArraysAndHoldsBoundedRays) {
    const auto panes = [](Fixture& f, unsigned int threads) {
        buildPanes(f);
        f.tracer.camera.window[0] = -0.1;
        f.tracer.camera.window[2] = 0.1;
        f.tracer.setThreadCount(threads);
    };
    // First, while the process's peak is still low.
    const long before = peakKilobytes();
    {
        Fixture f;
        panes(f, 8);
        int handedOn = 0;
        QObject::connect(&f.tracer, &Raytracer::renderImageAndRays, [&](RayArray* rays) {
            EXPECT_EQ(rays->size(), Raytracer::kMaxRaySegments);
            ++handedOn;
            delete rays;
        });
        QImage img = whiteImage(8, 8);
        f.tracer.render(&f.scene, 32, &img, RENDER_WITH_RAYS, NO_ACCELERATION);
        EXPECT_EQ(handedOn, 64);
#if !defined(__SANITIZE_ADDRESS__)
        // The address checker keeps freed memory aside and pads every block.
        EXPECT_LT(peakKilobytes() - before, 120 * 1024) << "kilobytes";
#endif
    }
    for (unsigned int threads : {1u, 8u}) {
        Fixture f;
        panes(f, threads);
        RayCollector rays(f.tracer);
        QImage img = whiteImage(2, 2);
        f.tracer.render(&f.scene, 32, &img, RENDER_WITH_RAYS, NO_ACCELERATION);
        ASSERT_EQ(rays.arrays.size(), 4u);
        for (int p = 0; p < 4; ++p) {
            const RayArray& got = *rays.arrays[std::size_t(p)];
            RayArray expected;
            f.tracer.traceRay(&f.scene, f.tracer.primaryRays(2, 2).ray(p / 2, p % 2), 32,
                              &expected);
            EXPECT_EQ(got.size(), Raytracer::kMaxRaySegments) << p;
            EXPECT_GT(got.omitted, 0u) << p;
            EXPECT_EQ(got.omitted, expected.omitted) << p;
            EXPECT_TRUE(sameRays(got, expected)) << p;
        }
    }
}

TEST(Raytracer, DeepestAcceptedRecursionBetweenFacingMirrorsDoesNotOverflow) {
    // Two parallel mirrors, the camera between them looking straight at one:
    // every level of the recursion bounces once more, down to the last.
    for (RenderingMode mode : {RENDER_TIMED, RENDER_WITH_RAYS}) {
        Fixture f;
        f.tracer.setThreadCount(4);
        const PhongShader* mirror =
            f.material(Color3(0.001, 0.001, 0.001), Color3(0.999, 0.999, 0.999), Color3());
        // The normals point at each other, and the planes are parallel and unbounded, so a
        // reflected ray cannot escape and end the recursion early.
        auto* front = new Plane(Vec3(0, 0, -1), Vec3(0, 0, 1));
        auto* back = new Plane(Vec3(0, 0, 1), Vec3(0, 0, -1));
        front->setShader(mirror);
        back->setShader(mirror);
        f.scene.addSurface(front);
        f.scene.addSurface(back);
        f.tracer.camera.window[0] = -0.01;
        f.tracer.camera.window[2] = 0.01;
        RayCollector rays(f.tracer);
        QImage img = whiteImage(4, 4);
        f.tracer.render(&f.scene, 1000, &img, mode, NO_ACCELERATION);
        // Ambient 0.001 per bounce, attenuated by 0.999 each: sum over 999 hits.
        double expected = 0, weight = 1;
        // The sum is 1 - 0.999^1000, about 0.632, which becomes byte 161. The comparison allows a
        // difference of 1 for rounding gathered over the bounces.
        for (int k = 0; k < 1000; ++k, weight *= 0.999)
            expected += 0.001 * weight;
        EXPECT_NEAR(qRed(img.pixel(1, 1)), Raytracer::toByte(expected), 1);
        if (mode == RENDER_WITH_RAYS) {
            ASSERT_EQ(rays.arrays.size(), 16u);
            EXPECT_EQ(rays.arrays[0]->size(), 1000u);
        }
    }
}

// A render counts what its queries cost only when asked: rtrender --stats times
// a render that counts nothing and takes the costs from a second, counted one,
// which must give the same image.
TEST(Raytracer, CostsAreCountedOnlyWhenAskedAndCountingChangesNoPixel) {
    for (AcceleratorType type : {NO_ACCELERATION, AABB_TREE, KD_TREE, UNIFORM_GRID, LIGHT_BUFFER}) {
        SCOPED_TRACE(int(type));
        Fixture f;
        buildDemo(f);
        QImage plain = whiteImage(19, 11);
        f.tracer.render(&f.scene, 4, &plain, RENDER_TIMED, type);
        // Kept as a copy, so the counted render that follows on the same tracer cannot change it.
        const RenderStats quiet = f.tracer.lastStats();
        for (const RayCounters* c : {&quiet.primaryCost, &quiet.secondaryCost, &quiet.shadowCost})
            EXPECT_EQ(c->queries + c->nodesVisited + c->boxesTested + c->primitivesTested, 0u);

        f.tracer.setCountCosts(true);
        QImage counted = whiteImage(19, 11);
        f.tracer.render(&f.scene, 4, &counted, RENDER_TIMED, type);
        const RenderStats s = f.tracer.lastStats();
        EXPECT_TRUE(counted == plain);
        // Each primary or shadow ray must make exactly one query, whichever accelerator answers
        // it. The last check makes sure the counters really ran.
        EXPECT_EQ(s.primaryCost.queries, s.primaryRays);
        EXPECT_EQ(s.shadowCost.queries, s.shadowRays);
        EXPECT_GT(s.primaryCost.primitivesTested, 0u);
    }
}
