#pragma once

#include "io/FindingList.h"
#include "io/Message.h"
#include "io/SceneLoader.h"
#include "io/SurfaceKindTable.h"

#include <cstring>
#include <span>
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

    /// What findings call an element: "scene", "camera", "surface 2 (sphere)",
    /// "surface at line 12 (shpere)". Worked out only when a finding is made:
    /// most elements never need it.
    class Name {
    public:
        /// An element read once, called by its name.
        explicit Name(const char* fixed) : fixed_(fixed) {}
        /// The `index`-th (from 0) `kind` child of an element the loader
        /// reads, named as the loader names it.
        Name(const SceneCheck& check, const XmlNode& node, const char* kind, int index)
            : check_(&check), node_(&node), fixed_(kind), index_(index) {}
        std::string text() const;
        /// Whether it names a surface (whose values stand in its typed child).
        bool isSurface() const { return node_ && std::strcmp(fixed_, "surface") == 0; }

    private:
        const SceneCheck* check_ = nullptr;
        const XmlNode* node_ = nullptr;
        const char* fixed_;
        int index_ = 0;
    };
    /// The number the loader gave the `index`-th `kind` element, -1 for none.
    int numberOf(const char* kind, int index) const;

    /// One element the loader reads, with its rule: its attributes, its
    /// children and the types it names.
    void checkElement(const XmlNode& node, const Rule& rule, const Name& what);
    void checkAttributes(const XmlNode& node, std::span<const char* const> known, const Name& what);
    /// The `type` of a surface, light or material; null when it names no kind.
    const char* checkType(const XmlNode& node, const Rule& rule, const Name& what);
    void unknownElement(const XmlNode& child, std::span<const char* const> here,
                        const Name& parent);
    /// What a surface's kind has to say about the values of its typed child
    /// (planes and checkerboards lit from the far side, ...).
    void checkValues(const SurfaceKindTable::Row& row, const XmlNode& values,
                     const XmlNode& surface, const Name& what);

    const char* path_;
    const PinholeCamera& camera_;
    const SceneLoader::Made& made_;
    FindingList findings_;
};
