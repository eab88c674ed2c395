// The deepest recursion the programs accept (1000) between two facing mirrors:
// every level is really traced, on the calling thread and on threads with the
// default stack size, without exhausting the stack.

#include <gtest/gtest.h>

#include <QImage>

#include <thread>

#include "render/PhongShader.h"
#include "render/Raytracer.h"
#include "scene/Plane.h"
#include "scene/SurfaceList.h"

namespace {

constexpr unsigned int kMaxDepth = 1000;

/// Perfect mirrors at z = -1 and z = 1 with the camera between them: every
/// primary ray bounces until the depth runs out. Each hit adds the ambient
/// colour 0.0005 (there are no lights), so a pixel is 0.5 exactly when all 1000
/// levels were traced.
struct FacingMirrors {
    Raytracer tracer;
    SurfaceList scene;
    PhongShader mirror{Color3(0.0005, 0.0005, 0.0005), Color3(1, 1, 1), Color3(), 1.0,
                       Color3(), 1.0};

    FacingMirrors() {
        for (double z : {-1.0, 1.0}) {
            auto* plane = new Plane(Vec3(0, 0, z), Vec3(0, 0, -z));
            plane->setShader(&mirror);
            scene.addSurface(plane);
        }
    }

    QImage render(unsigned int threads, RenderingMode mode = RENDER_TIMED) {
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        tracer.setThreadCount(threads);
        tracer.render(&scene, kMaxDepth, &image, mode, NO_ACCELERATION);
        return image;
    }
};

void expectAllLevelsTraced(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(127, 127, 127)) << x << "," << y;
}

} // namespace

TEST(DeepRecursion, ThousandBouncesBetweenMirrorsOnTheCallingThread) {
    FacingMirrors m;
    expectAllLevelsTraced(m.render(1));

    // Recording the rays keeps every segment of the chain.
    std::size_t longest = 0;
    QObject::connect(&m.tracer, &Raytracer::renderImageAndRays, [&](RayArray* rays) {
        longest = std::max(longest, rays->size());
        delete rays;
    });
    expectAllLevelsTraced(m.render(1, RENDER_WITH_RAYS));
    EXPECT_EQ(longest, kMaxDepth);
}

TEST(DeepRecursion, ThousandBouncesOnWorkerThreadsWithTheDefaultStack) {
    FacingMirrors m;
    // The parallel render's own workers.
    expectAllLevelsTraced(m.render(4));
    // A whole render started on a plain std::thread, as a caller might.
    QImage image;
    std::thread caller([&] { image = m.render(1); });
    caller.join();
    expectAllLevelsTraced(image);
}
