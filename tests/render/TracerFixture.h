#pragma once

#include "render/PhongShader.h"
#include "render/Raytracer.h"
#include "render/RenderProgress.h"
#include "scene/Checkerboard.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <memory>
#include <string>
#include <vector>

// What the tracer's tests share: a tracer with a scene and its materials, the
// demo scene, a receiver of the per-pixel signal and a progress that cancels.
namespace tracer_fixture {

inline QImage whiteImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    return img;
}

/// Collects what the tracer emits per pixel, taking ownership as a receiver must.
struct RayCollector {
    std::vector<std::unique_ptr<RayArray>> arrays;
    explicit RayCollector(Raytracer& tracer) {
        QObject::connect(&tracer, &Raytracer::renderImageAndRays,
                         [this](RayArray* rays) { arrays.emplace_back(rays); });
    }
};

/// A camera at the origin looking down -z: the one-pixel image samples (0, 0, -1).
struct Fixture {
    Raytracer tracer;
    SurfaceList scene;
    std::vector<std::unique_ptr<PhongShader>> materials;

    PhongShader* material(const Color3& ambient, const Color3& specular, const Color3& diffuse,
                          double index = 1.0, const Color3& refractive = Color3()) {
        materials.push_back(
            std::make_unique<PhongShader>(ambient, specular, refractive, index, diffuse, 1.0));
        return materials.back().get();
    }
    Sphere* sphere(const Vec3& c, double r, const Shader* m) {
        auto* s = new Sphere(c, r);
        s->setShader(m);
        scene.addSurface(s);
        return s;
    }
    QRgb renderOnePixel(unsigned int depth) {
        QImage img = whiteImage(1, 1);
        tracer.render(&scene, depth, &img, RENDER_TIMED, NO_ACCELERATION);
        return img.pixel(0, 0);
    }
};

/// Cancels when told the column `stopAt`, and records the calls it receives.
class CancelAt : public RenderProgress {
public:
    explicit CancelAt(int stopAt) : stopAt_(stopAt) {}
    void begin(int maximum, const char* label) override {
        maximum_ = maximum;
        label_ = label;
    }
    void setValue(int v) override {
        values.push_back(v);
        if (v == stopAt_)
            canceled_ = true;
    }
    bool wasCanceled() const override { return canceled_; }
    void processEvents() override { ++pumps; }
    std::vector<int> values;
    int pumps = 0;
    int maximum_ = -1;
    std::string label_;

private:
    int stopAt_;
    bool canceled_ = false;
};

/// Two spheres (one of glass) on a checkerboard, under a point and a
/// directional light, seen from above and in front.
inline void buildDemo(Fixture& f) {
    f.tracer.backgroundColor = Color3(0.2, 0.3, 0.5);
    f.tracer.camera.position = Vec3(0, 1, 4);
    f.tracer.camera.lookAt = Vec3(0, 0, -1);
    f.tracer.camera.MakeONB();
    const PhongShader* red =
        f.material(Color3(0.1, 0, 0), Color3(0.3, 0.3, 0.3), Color3(0.8, 0.1, 0.1));
    const PhongShader* glass =
        f.material(Color3(), Color3(0.1, 0.1, 0.1), Color3(), 1.5, Color3(0.9, 0.9, 0.9));
    const PhongShader* white = f.material(Color3(0.1, 0.1, 0.1), Color3(), Color3(0.9, 0.9, 0.9));
    const PhongShader* black = f.material(Color3(), Color3(0.2, 0.2, 0.2), Color3(0.1, 0.1, 0.1));
    f.sphere(Vec3(-1, 0, -1), 1, red);
    f.sphere(Vec3(1.2, 0, 0), 0.8, glass);
    auto* board = new Checkerboard(Vec3(0, -1, 0), Vec3(0, -1, 1), Vec3(1, -1, 0), 1, 1);
    board->setShader(white);
    board->setShader2(black);
    f.scene.addSurface(board);
    f.tracer.lights.push_back(std::make_unique<PointLight>(Vec3(3, 5, 3), Color3(6, 6, 6)));
    f.tracer.lights.push_back(
        std::make_unique<DirectionalLight>(Vec3(-1, 1, 1), Color3(0.3, 0.3, 0.3)));
}
} // namespace tracer_fixture
