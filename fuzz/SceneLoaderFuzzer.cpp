#include "FuzzInput.h"
#include "io/SceneLoader.h"
#include "render/Raytracer.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size, ".xml");
    if (!input.ok())
        return 0;
    Raytracer tracer;
    SurfaceList scene;
    std::vector<Shader*> shaders;
    const SceneLoadStatus status = loadScene(input.path(), tracer, scene, shaders);
    if (status.ok) {
        // A loaded scene must trace: a tiny image, shallow recursion.
        tracer.setThreadCount(1);
        QImage image(3, 3, QImage::Format_RGB32);
        tracer.render(&scene, 3, &image, RENDER_TIMED, AABB_TREE);
    }
    releaseMaterials(shaders);
    return 0;
}
