#include "FuzzInput.h"
#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/ExplanationJson.h"
#include "render/ExplanationText.h"
#include "render/PixelExplanation.h"
#include "render/RayBranching.h"
#include "render/Raytracer.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// The image and the depth stay small, so that a scene is traced with every
// accelerator in a few milliseconds; depth 5 still branches to 16 rays.
constexpr int kSide = 6;
constexpr unsigned kDepth = 5;
// Rays an explanation keeps: fewer than a branching tree at kDepth holds, so
// that the bound is reached.
constexpr std::size_t kExplainedRays = 8;

constexpr std::array<AcceleratorType, 5> kAccelerators{NO_ACCELERATION, AABB_TREE, KD_TREE,
                                                       UNIFORM_GRID, LIGHT_BUFFER};

[[noreturn]] void fail(const char* what, int accelerator) {
    std::fprintf(stderr, "SceneTraceFuzzer: %s (accelerator %d)\n", what, accelerator);
    std::abort();
}

} // namespace

// A scene that loads is traced with every accelerator, which must all give
// the plain loop's bytes, and one pixel is explained, whose value must be the
// image's. An odd-sized input is supersampled.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size, ".xml");
    if (!input.ok())
        return 0;
    Raytracer tracer;
    SurfaceList scene;
    std::vector<Shader*> shaders;
    MessageLog messages;
    if (!loadScene(input.path(), tracer, scene, shaders, &messages).ok) {
        releaseMaterials(shaders);
        return 0;
    }
    tracer.setThreadCount(1);
    tracer.setSamplesPerSide(1 + int(size % 2));
    (void)RayBranching::warning(shaders, kDepth);

    QImage reference;
    for (const AcceleratorType accelerator : kAccelerators) {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        image.fill(Qt::white);
        tracer.render(&scene, kDepth, &image, RENDER_TIMED, accelerator);
        if (reference.isNull())
            reference = image;
        else if (image != reference)
            fail("an accelerator's image differs from the plain loop's", int(accelerator));
    }
    const int centre = kSide / 2;
    const PixelExplanation e = PixelExplanation::record(
        tracer, scene, shaders, KD_TREE, centre, centre, kSide, kSide, kDepth, kExplainedRays);
    const QRgb pixel = reference.pixel(centre, centre);
    if (e.rgb8 != std::array<int, 3>{qRed(pixel), qGreen(pixel), qBlue(pixel)})
        fail("an explanation's value differs from the image's", int(KD_TREE));
    (void)explanationJson(e);
    (void)explanationText(e);
    releaseMaterials(shaders);
    return 0;
}
