#pragma once

#include "render/Raytracer.h"
#include "render/ScenePlaces.h"
#include "scene/SceneSource.h"
#include "scene/SurfaceList.h"

#include <vector>

class Shader;

/// The scene a program works on: the tracer (camera, background colour and
/// lights), the scene container and the material table, held for the
/// document's whole life. Loading a scene file (loadScene and SceneCheck take
/// a document) empties and refills them and never replaces them, so pointers
/// to them, such as the preview's, stay valid. The table owns its materials.
class SceneDocument {
public:
    SceneDocument() = default;
    ~SceneDocument();
    SceneDocument(const SceneDocument&) = delete;
    SceneDocument& operator=(const SceneDocument&) = delete;

    Raytracer& tracer() { return tracer_; }
    const Raytracer& tracer() const { return tracer_; }
    SurfaceList& scene() { return scene_; }
    const SurfaceList& scene() const { return scene_; }
    /// Indexed by the scene file's material ids; the mesh readers append.
    std::vector<Shader*>& materials() { return materials_; }
    const std::vector<Shader*>& materials() const { return materials_; }
    /// What the last load read of the file besides the surfaces (which the
    /// scene container's elements record): what a scene written back keeps.
    SceneSource& source() { return source_; }
    const SceneSource& source() const { return source_; }

    /// Where the surfaces, materials and lights stand in the scene file.
    ScenePlaces& places() { return places_; }
    const ScenePlaces& places() const { return places_; }

    /// Empties the lights, the surfaces and meshes and the material table
    /// (destroying its materials) and forgets their places and their source:
    /// what every load does first. The camera and the background colour stay
    /// as they are.
    void clear();

private:
    // Built in this order. Surfaces only refer to materials and use none of
    // them when they go, so the materials may be destroyed first.
    Raytracer tracer_;
    SurfaceList scene_;
    std::vector<Shader*> materials_;
    SceneSource source_;
    ScenePlaces places_;
};
