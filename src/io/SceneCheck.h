#pragma once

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
/// and the readers' warnings and notes (values they cannot use, references
/// that resolve to nothing, mesh and library files that cannot be opened);
/// element, attribute and type names the loader does not know, with the
/// nearest known name when one is close; elements that are read once standing
/// again; and planes and checkerboards whose lit side faces away from the
/// camera. Loading itself is not changed by any of it.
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

    SceneCheck(const char* path, const PinholeCamera& camera) : path_(path), camera_(camera) {}

    static Result finish(SceneLoadStatus status, const SceneLoader& loader,
                         std::vector<Message> loaderFindings, const PinholeCamera& camera,
                         const char* path);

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

    void find(const XmlNode& node, const std::string& body);
    void find(int line, int column, const std::string& body);

    const char* path_;
    const PinholeCamera& camera_;
    std::vector<Message> findings_;
};
