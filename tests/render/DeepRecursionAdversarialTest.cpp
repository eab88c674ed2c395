// The deepest recursion the programs accept (1000) between two facing mirrors,
// traced on a thread with the default stack size: every level is really traced
// and the stack holds.

#include "render/PhongShader.h"
#include "render/Raytracer.h"
#include "scene/Plane.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr unsigned int kMaxDepth = 1000;

/// Perfect mirrors at z = -1 and z = 1 with the camera between them: every
/// primary ray bounces until the depth runs out. Each hit adds the ambient
/// colour 0.0005 (there are no lights), so a pixel is 0.5 exactly when all 1000
/// levels were traced.
struct FacingMirrors {
    Raytracer tracer;
    SurfaceList scene;
    PhongShader mirror{
        Color3(0.0005, 0.0005, 0.0005), Color3(1, 1, 1), Color3(), 1.0, Color3(), 1.0};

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

// The calling thread and the render's own workers are covered with the tracer's
// tests; here a whole render runs on a plain std::thread (default stack), in
// both modes, as a caller of the core might start it.
TEST(DeepRecursion, ThousandBouncesOnAPlainThreadInBothModes) {
    FacingMirrors m;
    std::size_t longest = 0;
    QObject::connect(&m.tracer, &Raytracer::renderImageAndRays, [&](RayArray* rays) {
        longest = std::max(longest, rays->size());
        delete rays;
    });
    for (RenderingMode mode : {RENDER_TIMED, RENDER_WITH_RAYS}) {
        QImage image;
        std::thread caller([&] { image = m.render(1, mode); });
        caller.join();
        expectAllLevelsTraced(image);
    }
    // Recording keeps every segment of the chain.
    EXPECT_EQ(longest, kMaxDepth);
}
