/*
 * Loads the input as an .obj mesh, rescales it and sends one ray through the scene.
 */
#include "FuzzInput.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size, ".obj");
    if (!input.ok())
        return 0;
    std::vector<Shader*> shaders;
    {
        SurfaceList scene;
        auto* mesh = new TriangleSoup(input.path(), &shaders);
        mesh->unitizeMax();
        scene.addSurface(mesh);
        // Every triangle that reached the scene must be safe to intersect.
        TracingContext ctx;
        // Crosses z = 0 at (0.05, 0.1).
        const Ray ray(Vec3(0.1, 0.2, 5), Vec3(-0.01, -0.02, -1));
        scene.intersect(ray, 0.001, 1e30, ctx);
    }
    // Freed after the inner block closes, so the scene is destroyed while the shaders still exist.
    for (Shader* s : shaders)
        delete s;
    return 0;
}
