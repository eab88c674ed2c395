#pragma once
// The bunny on the demo's floor, for the benchmarks that render a mesh scene.

#include <cstdlib>
#include <filesystem>
#include <string>

// The shared data beside the checkout, or where RT_SHARED_DATA_DIR says (a
// checkout elsewhere, a worktree).
inline std::string bunnyPath() {
    const char* dir = std::getenv("RT_SHARED_DATA_DIR");
    return (std::filesystem::path(dir ? dir : RT_SHARED_DATA_DIR) / "meshes" / "stanford-bunny.obj")
        .string();
}

// The bunny on the demo's floor, lit as the demo is.
inline std::string bunnyScene() {
    return "<scene><camera pos='0 1.2 3.2' dir='0 0.7 0' up='0 1 0' focallength='1.6'"
           " window='-1 -1 1 1'/><materials>"
           "<material id='0' type='phong' ambient='0.08 0.08 0.08' specular='0.1 0.1 0.1'"
           " refractive='0 0 0' refractiveIndex='1' diffuse='0.85 0.85 0.8' shininess='20'/>"
           "<material id='1' type='phong' ambient='0.02 0.02 0.03' specular='0.1 0.1 0.1'"
           " refractive='0 0 0' refractiveIndex='1' diffuse='0.12 0.12 0.16' shininess='20'/>"
           "<material id='2' type='phong' ambient='0.05 0.04 0.03' specular='0.2 0.2 0.2'"
           " refractive='0 0 0' refractiveIndex='1' diffuse='0.7 0.55 0.4' shininess='40'/>"
           "<background color='0.32 0.45 0.7'/></materials><geometry>"
           "<surface type='checkerboard'><checkerboard pos='0 0 0' pos1='0 0 1' pos2='1 0 0'"
           " materialId1='0' materialId2='1' xRaster='1' yRaster='1'/></surface>"
           "<surface type='meshfile'><meshfile filename='" +
           bunnyPath() +
           "' unitize='1' scale='1.6 1.6 1.6' position='0.2 -0.1 0' materialId='2'/></surface>"
           "</geometry><lights><light type='pointLight' position='3 7 6' color='8 8 7.5'/>"
           "<light type='directionalLight' direction='-1 1.5 0.5' color='0.25 0.25 0.3'/>"
           "</lights></scene>";
}
