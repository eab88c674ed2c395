#pragma once

#include <string>
#include <vector>

class Raytracer;
class Shader;
class SurfaceList;

/// Outcome of loading a scene file. On a parse failure `report` holds the full
/// failure report text (the caller prints it; the batch renderer then exits 255).
struct SceneLoadStatus {
    bool ok = true;
    std::string report;
};

/// Empties the tracer's lights, the scene container and the material table
/// (destroying the materials it owns), then reads the scene file at `path` into
/// them: camera, materials and background, surfaces and meshes, lights.
/// The table owns every material in it; each pointer appears at most once.
SceneLoadStatus loadScene(const char* path, Raytracer& tracer, SurfaceList& scene,
                          std::vector<Shader*>& shaders);

/// Destroys every material of the table and empties it.
void releaseMaterials(std::vector<Shader*>& shaders);
