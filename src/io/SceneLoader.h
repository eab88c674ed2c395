#pragma once

#include "io/XmlNode.h"
#include "render/ScenePlaces.h"

#include <string>
#include <vector>

class AttributeReader;
class ElementPlace;
class MessageSink;
class PinholeCamera;
class Raytracer;
class SceneDocument;
struct SceneSource;
class ScenePlaces;
class Shader;
class SurfaceList;
class XmlDocument;

/// Outcome of loading a scene file. On a parse failure `report` holds the full
/// failure report text and `file`, `line`, `column` where it places the fault
/// (the caller prints the report, see sendReport; the batch renderer then
/// exits 255).
struct SceneLoadStatus {
    bool ok = true;
    std::string report;
    std::string file;
    int line = 0;
    int column = 0;
};

/// Reads a scene document into the objects a program owns: it empties the
/// tracer's lights, the scene container and the material table (destroying the
/// materials it owns), then builds camera, materials and background, surfaces
/// and meshes, lights, in that order. The table owns every material in it; each
/// pointer appears at most once. Everything the loader and the mesh readers say
/// goes to the sink (the console when none is given). Loading into a scene
/// document also records where each surface, material and light stands in the
/// file (ScenePlaces).
class SceneLoader {
public:
    SceneLoader(Raytracer& tracer, SurfaceList& scene, std::vector<Shader*>& shaders,
                MessageSink* sink = nullptr);
    /// Reads into the document's tracer, scene container and material table,
    /// recording what the file said in the document's source and its
    /// surfaces' elements, for the scene to be written back.
    explicit SceneLoader(SceneDocument& document, MessageSink* sink = nullptr);

    /// Reads the scene file at `path`.
    SceneLoadStatus loadFile(const char* path);
    /// Reads scene text already in memory. `name` stands for the file in messages
    /// and reports, and relative mesh names are also looked for in its folder.
    SceneLoadStatus loadText(std::string text, const char* name);

    /// The `scene` element of the last successful load (an empty node before
    /// one), for a check of what the loader passed over.
    const XmlNode& root() const { return root_; }

    /// What became of each numbered element of the last load, in file order,
    /// so that a check names them as the loader and the explanation do.
    struct Made {
        /// Per `surface` element of the geometry read: its number among the
        /// surfaces created (its index in the scene's elements), -1 when skipped.
        std::vector<int> surfaces;
        /// Per `light` element of the lights read: its index in the tracer's
        /// lights, -1 when skipped.
        std::vector<int> lights;
        /// Per `material` element: its id, -1 when it has none the loader takes.
        std::vector<int> materialIds;
        /// Per `material` element: whether it put a material into the table.
        std::vector<bool> materialsMade;
        /// Whether the `background` element was read (it is only with materials).
        bool backgroundRead = false;
    };
    const Made& made() const { return made_; }

private:
    void clear();
    SceneLoadStatus build(const XmlDocument& document, const char* path);
    void readCamera(const XmlNode& camera);
    void readMaterials(const XmlNode& materials);
    void readGeometry(const XmlNode& geometry);
    void readLights(const XmlNode& lights);
    /// Notes of the values `reader` read only in part, at each value.
    static void noteShortReads(const AttributeReader& reader, ElementPlace& where);
    /// Where `node` stands, for the document's places.
    static ScenePlaces::Place placeOf(const XmlNode& node);

    Raytracer& tracer_;
    SurfaceList& scene_;
    std::vector<Shader*>& shaders_;
    MessageSink& sink_;
    ScenePlaces* places_ = nullptr; ///< the document's, when loading into one
    const char* path_ = "";
    XmlNode root_;
    SceneSource* source_ = nullptr; ///< what to record, when the file may be written back
    Made made_;
};

/// Loads the scene file at `path` (see SceneLoader).
SceneLoadStatus loadScene(const char* path, Raytracer& tracer, SurfaceList& scene,
                          std::vector<Shader*>& shaders, MessageSink* sink = nullptr);

/// Loads the scene file at `path` into `document` (see SceneLoader).
SceneLoadStatus loadScene(const char* path, SceneDocument& document, MessageSink* sink = nullptr);

/// Loads scene text; `name` names it in messages (see SceneLoader::loadText).
SceneLoadStatus loadSceneText(std::string text, const char* name, Raytracer& tracer,
                              SurfaceList& scene, std::vector<Shader*>& shaders,
                              MessageSink* sink = nullptr);
SceneLoadStatus loadSceneText(std::string text, const char* name, SceneDocument& document,
                              MessageSink* sink = nullptr);

/// Sends the report of a failed load to `sink` (the console when null), where
/// the programs print it: standard output.
void sendReport(const SceneLoadStatus& status, MessageSink* sink = nullptr);

/// Destroys every material of the table and empties it.
void releaseMaterials(std::vector<Shader*>& shaders);
