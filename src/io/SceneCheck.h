#pragma once

#include "io/FindingList.h"
#include "io/Message.h"
#include "io/SceneLoader.h"

#include <string>
#include <vector>

class MessageSink;
class PinholeCamera;
class Raytracer;
class SceneDocument;
class Shader;
class SurfaceList;
class XmlNode;

/// The scene check behind `rtrender --check` and the window's messages panel.
/// It loads a scene exactly as the loader does and gathers, each with its file,
/// line and column, everything that does not come out as written: the loader's
/// and the readers' warnings and notes (values they cannot use or read only in
/// part, references that resolve to nothing, mesh and library files that cannot
/// be opened); element, attribute and type names the loader does not know, with
/// the nearest known name when one is close; elements that are read once
/// standing again; material ids given twice; and what renders black or empty
/// (planes and checkerboards whose lit side faces away from the camera, a
/// refractive index of 0, cameras that cannot show the scene). Elements are
/// named as the loader names them: surfaces and lights by their number from 0
/// among those created, materials by their id, the skipped ones by their line.
/// Loading itself is not changed by any of it.
class SceneCheck {
public:
    struct Result {
        SceneLoadStatus status;        ///< as loadScene returns it
        std::vector<Message> findings; ///< the scene file's by line and column, then the others'
    };

    /// Loads the scene file at `path` into the given objects as loadScene does,
    /// every message going on to `sink` (the console when null) as it comes,
    /// and checks it. No findings when the file cannot be parsed: the status
    /// then holds the report.
    static Result checkFile(const char* path, Raytracer& tracer, SurfaceList& scene,
                            std::vector<Shader*>& shaders, MessageSink* sink = nullptr);
    /// The same into the document's tracer, scene container and material table.
    static Result checkFile(const char* path, SceneDocument& document, MessageSink* sink = nullptr);
    /// The same for scene text; `name` names it (see loadSceneText).
    static Result checkText(std::string text, const char* name, Raytracer& tracer,
                            SurfaceList& scene, std::vector<Shader*>& shaders,
                            MessageSink* sink = nullptr);

private:
    struct Rule;
    static const std::vector<Rule>& rules();
    static const Rule& ruleFor(const char* name);

    SceneCheck(const char* path, const PinholeCamera& camera, const SceneLoader::Made& made)
        : path_(path), camera_(camera), made_(made), findings_(path) {}

    static Result finish(SceneLoadStatus status, const SceneLoader& loader,
                         std::vector<Message> loaderFindings, const Raytracer& tracer,
                         const SurfaceList& scene, const char* path);

    /// The name of the `index`-th child called `name` (from 0) of an element
    /// the loader reads, as the loader's messages give it.
    std::string nameOf(const XmlNode& child, const char* name, int index) const;

    /// One element the loader reads, with its rule: its attributes, its
    /// children and the types it names.
    void checkElement(const XmlNode& node, const Rule& rule, const std::string& what);
    void checkAttributes(const XmlNode& node, const std::vector<const char*>& known,
                         const std::string& what);
    /// The `type` of a surface, light or material; null when it names no kind.
    const char* checkType(const XmlNode& node, const Rule& rule, const std::string& what);
    void unknownElement(const XmlNode& child, const std::vector<const char*>& here,
                        const std::string& parent);
    /// What each surface's kind has to say about its values (planes and
    /// checkerboards lit from the far side, ...).
    void checkSurfaces(const XmlNode& geometry);

    const char* path_;
    const PinholeCamera& camera_;
    const SceneLoader::Made& made_;
    FindingList findings_;
};
