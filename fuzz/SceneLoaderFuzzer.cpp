#include "FuzzInput.h"
#include "io/MessageLog.h"
#include "io/SceneCheck.h"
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
    // Through the check, which loads as loadScene does and then walks the whole
    // document; the messages are kept rather than printed.
    MessageLog messages;
    const SceneLoadStatus status =
        SceneCheck::checkFile(input.path(), tracer, scene, shaders, &messages).status;
    if (status.ok) {
        // A loaded scene must trace: a tiny image, shallow recursion.
        tracer.setThreadCount(1);
        QImage image(3, 3, QImage::Format_RGB32);
        tracer.render(&scene, 3, &image, RENDER_TIMED, AABB_TREE);
    }
    releaseMaterials(shaders);
    return 0;
}
