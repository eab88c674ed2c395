#include "render/LivePasses.h"

#include "accel/AcceleratorFactory.h"
#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/CancelToken.h"
#include "render/LiveTrace.h"
#include "render/PhongShader.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

/// One of the bundled scenes, read as the programs read it.
struct Bundled {
    SceneDocument document;
    explicit Bundled(const char* name) {
        const std::string path = (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / name).string();
        MessageLog quiet;
        EXPECT_TRUE(loadScene(path.c_str(), document, &quiet).ok) << path;
    }
    Raytracer& tracer() { return document.tracer(); }
    SurfaceList& scene() { return document.scene(); }
};

LivePasses::Request request(int w, int h, AcceleratorType accel, unsigned threads,
                            RenderView view = RenderView::Shaded,
                            const std::vector<Shader*>* materials = nullptr) {
    LivePasses::Request r;
    r.width = w;
    r.height = h;
    r.depth = 10;
    r.accelerator = accel;
    r.threads = threads;
    r.view = {view, 0.0, materials};
    return r;
}

/// render()'s image of the scene with these settings.
QImage rendered(Raytracer& tracer, SurfaceList& scene, const LivePasses::Request& r) {
    QImage image(r.width, r.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    tracer.setView(r.view);
    tracer.render(&scene, r.depth, &image, RENDER_TIMED, r.accelerator);
    tracer.setView({});
    return image;
}

/// Every pass of a live trace, on the calling thread; the image of each.
std::vector<QImage> allPasses(Raytracer& tracer, SurfaceList& scene, const LivePasses::Request& r) {
    tracer.camera.fitWindow(r.width, r.height);
    LivePasses passes(tracer, scene, tracer.primaryRays(r.width, r.height), r);
    passes.prepare();
    const CancelToken never;
    std::vector<QImage> images;
    for (int k = 0; k < LivePasses::kPasses; ++k) {
        EXPECT_TRUE(passes.trace(k, never));
        images.push_back(passes.image().copy());
    }
    EXPECT_EQ(passes.pixelsTraced(), (long long)r.width * r.height);
    return images;
}

/// A material that asks to cancel once it has shaded `after` times, so that
/// a pass stops in the middle, at a pixel known in advance (one thread).
class CancellingShader : public PhongShader {
public:
    CancellingShader(const PhongShader& like, CancelToken& cancel, int after)
        : PhongShader(like), cancel_(cancel), left_(after) {}
    Color3 shade(const TracingContext& ctx) const override {
        if (--left_ == 0)
            cancel_.cancel();
        return PhongShader::shade(ctx);
    }

private:
    CancelToken& cancel_;
    mutable std::atomic<int> left_;
};

} // namespace

// The last pass is the render's image, byte for byte, with every structure and
// thread count, for an image whose sides are no multiple of the blocks.
TEST(LivePasses, FinalPassIsTheRenderForEveryAcceleratorAndThreadCount) {
    for (const char* name : {"demo.xml", "mesh.xml"}) {
        SCOPED_TRACE(name);
        Bundled b(name);
        for (const AcceleratorFactory::Entry& e : AcceleratorFactory::entries())
            for (unsigned threads : {1u, 3u, 8u}) {
                SCOPED_TRACE(std::string(e.name) + ", threads " + std::to_string(threads));
                const LivePasses::Request r = request(45, 29, e.type, threads);
                b.tracer().setThreadCount(threads);
                const QImage render = rendered(b.tracer(), b.scene(), r);
                EXPECT_TRUE(allPasses(b.tracer(), b.scene(), r).back() == render);
                EXPECT_EQ(b.scene().accelerator, nullptr) << "the structure is dropped";
            }
    }
}

// So is a false-colour view's, and the image of several samples per pixel.
TEST(LivePasses, FinalPassIsTheRenderOfViewsAndSamples) {
    Bundled b("demo.xml");
    for (RenderView view : kRenderViews) {
        SCOPED_TRACE(renderViewName(view));
        const LivePasses::Request r = request(33, 33, KD_TREE, 4, view, &b.document.materials());
        const QImage render = rendered(b.tracer(), b.scene(), r);
        EXPECT_TRUE(allPasses(b.tracer(), b.scene(), r).back() == render);
    }
    b.tracer().setSamplesPerSide(3);
    const LivePasses::Request r = request(20, 20, AABB_TREE, 4);
    EXPECT_TRUE(allPasses(b.tracer(), b.scene(), r).back() == rendered(b.tracer(), b.scene(), r));
}

// A coarse pass shows every block in the colour of its top-left pixel, which
// is that pixel of the render.
TEST(LivePasses, CoarsePassesShowBlocksOfTheRendersPixels) {
    Bundled b("demo.xml");
    const LivePasses::Request r = request(21, 18, AABB_TREE, 2);
    const QImage render = rendered(b.tracer(), b.scene(), r);
    const std::vector<QImage> passes = allPasses(b.tracer(), b.scene(), r);
    for (int k = 0; k < LivePasses::kPasses; ++k) {
        const int side = LivePasses::kBlockSides[std::size_t(k)];
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                ASSERT_EQ(passes[std::size_t(k)].pixel(x, y),
                          render.pixel(x - x % side, y - y % side))
                    << "pass " << k << " at " << x << "," << y;
    }
}

// A pass that is cancelled stops at once, shows nothing of itself: the image
// is still the last complete pass's, not a half of the next.
TEST(LivePasses, CancelledPassShowsNothingOfItself) {
    Bundled b("demo.xml");
    std::vector<Shader*>& table = b.document.materials();
    CancelToken cancel;
    const LivePasses::Request r = request(32, 32, NO_ACCELERATION, 1);
    const std::vector<QImage> complete = allPasses(b.tracer(), b.scene(), r);

    // The red sphere's material asks to cancel at its 40th shading: in the
    // middle of pass 2.
    auto* stopper = new CancellingShader(static_cast<const PhongShader&>(*table[4]), cancel, 40);
    for (auto& s : b.scene().surfaces)
        if (s->getShader() == table[4])
            s->setShader(stopper);
    delete table[4];
    table[4] = stopper;

    b.tracer().camera.fitWindow(r.width, r.height);
    LivePasses passes(b.tracer(), b.scene(), b.tracer().primaryRays(r.width, r.height), r);
    passes.prepare();
    int k = 0;
    while (passes.trace(k, cancel))
        ++k;
    ASSERT_GT(k, 0);
    ASSERT_LT(k, LivePasses::kPasses) << "the trace was never cancelled";
    const long long traced = passes.pixelsTraced();
    EXPECT_TRUE(passes.image() == complete[std::size_t(k - 1)]);
    // Asked again while cancelled, it traces nothing.
    EXPECT_FALSE(passes.trace(k, cancel));
    EXPECT_EQ(passes.pixelsTraced(), traced);
}

// Behind the caller: the passes come in order from a thread of the pool, the
// last marked final and the render's image.
TEST(LiveTrace, PassesComeInOrderFromThePool) {
    Bundled b("demo.xml");
    const LivePasses::Request r = request(40, 40, AABB_TREE, 4);
    const QImage render = rendered(b.tracer(), b.scene(), r);
    std::mutex mutex;
    std::vector<LiveTrace::Pass> seen;
    std::vector<std::thread::id> threads;
    LiveTrace live([&](LiveTrace::Pass&& p) {
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
        seen.push_back(std::move(p));
    });
    b.tracer().camera.fitWindow(r.width, r.height);
    const std::uint64_t run =
        live.start(b.tracer(), b.scene(), b.tracer().primaryRays(r.width, r.height), r);
    live.start( // stops the first run, at whatever pass it is
        b.tracer(), b.scene(), b.tracer().primaryRays(r.width, r.height), r);
    while (live.running())
        std::this_thread::yield();
    live.stop();
    std::lock_guard lock(mutex);
    ASSERT_FALSE(seen.empty());
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_NE(threads[k], std::this_thread::get_id());
        EXPECT_EQ(seen[k].final, seen[k].index == LivePasses::kPasses - 1);
        if (k > 0) {
            const bool nextRun = seen[k].run > seen[k - 1].run;
            EXPECT_TRUE(nextRun || seen[k].index == seen[k - 1].index + 1);
        }
    }
    EXPECT_EQ(seen.back().run, run + 1);
    EXPECT_TRUE(seen.back().final);
    EXPECT_TRUE(seen.back().image == render);
    EXPECT_EQ(b.scene().accelerator, nullptr);
}

// Cancelled by its receiver after the first pass, a run hands on nothing
// more: no final image that is not complete.
TEST(LiveTrace, CancelledRunHandsOnNoFinalImage) {
    Bundled b("demo.xml");
    const LivePasses::Request r = request(64, 64, AABB_TREE, 2);
    std::vector<LiveTrace::Pass> seen;
    LiveTrace* self = nullptr;
    LiveTrace live([&](LiveTrace::Pass&& p) {
        seen.push_back(std::move(p));
        self->cancel();
    });
    self = &live;
    b.tracer().camera.fitWindow(r.width, r.height);
    live.start(b.tracer(), b.scene(), b.tracer().primaryRays(r.width, r.height), r);
    while (live.running())
        std::this_thread::yield();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].index, 0);
    EXPECT_FALSE(seen[0].final);
    EXPECT_FALSE(live.running());
    EXPECT_EQ(b.scene().accelerator, nullptr);
}

// A pixel whose rays double at every level (glass, depth 1000) never ends by
// itself: a stop reaches into it, so the run stops all the same.
TEST(LiveTrace, StopReachesIntoAPixelThatNeverEnds) {
    Bundled b("refraction.xml");
    LivePasses::Request r = request(8, 8, AABB_TREE, 2);
    r.depth = 1000;
    std::atomic<int> passes{0};
    LiveTrace live([&](LiveTrace::Pass&&) { ++passes; });
    b.tracer().camera.fitWindow(r.width, r.height);
    live.start(b.tracer(), b.scene(), b.tracer().primaryRays(r.width, r.height), r);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    live.stop();
    EXPECT_FALSE(live.running());
    EXPECT_EQ(b.scene().accelerator, nullptr);
    // The tracer's rays ask no token of the run's any more.
    b.tracer().setThreadCount(1);
    EXPECT_TRUE(rendered(b.tracer(), b.scene(), request(4, 4, AABB_TREE, 1)) ==
                rendered(b.tracer(), b.scene(), request(4, 4, AABB_TREE, 1)));
}
