/*
 * Turns a parsed XML scene into live objects: the tracer's camera, background and lights, the list
 * of surfaces, and the table of materials those surfaces point into. A loader first empties the
 * old scene, then parses, then build() reads camera, materials, geometry and lights in that order.
 * Surfaces look up their materials by id in the shared table, so the table must be filled before
 * them, and a mesh may grow it further from its own libraries. Attribute values come through
 * Fields, which remembers the first failure; the element is then skipped, or the camera or
 * background value kept, and a warning goes to the sink. Only a document without a usable root
 * makes the load itself fail.
 */
#include "io/SceneLoader.h"

#include "io/InputFile.h"
#include "io/Message.h"
#include "io/MessageSink.h"
#include "io/NumberReader.h"
#include "io/XmlDocument.h"
#include "render/PhongShader.h"
#include "render/Raytracer.h"
#include "scene/Checkerboard.h"
#include "scene/DirectionalLight.h"
#include "scene/Plane.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/SuperEllipsoid.h"
#include "scene/SuperHyperboloid.h"
#include "scene/SuperToroid.h"
#include "scene/SurfaceList.h"
#include "scene/Torus.h"
#include "scene/TriangleSoup.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Material ids index a table that is allocated up front; an id above this is a
// typing error rather than a table of millions of empty entries.
constexpr int kMaxMaterialId = 65535;

// One wording covers an absent, an empty and a malformed attribute, because the callers learn only
// that reading failed and not which of the three it was.
std::string badAttribute(const char* name, const char* syntax) {
    return std::string("attribute '") + name + "' is missing, has no value or is not " + syntax;
}

/// Reads the attributes of one element; the first attribute that cannot be read
/// is remembered (and later ones are not tried), so an element gets one warning.
/// Values are "%f" floats widened to double and "%d" integers.
struct Fields {
    // A reference, so the node must outlive the Fields made from it. `failed` is null as long as
    // everything has been read and otherwise points at the attribute's name, which the callers
    // here pass as string literals.
    const XmlNode& node;
    const char* failed = nullptr;
    const char* failedSyntax = nullptr;

    // Returns false so that floats() can record the failure and return it in one statement.
    bool bad(const char* name, const char* syntax) {
        failed = name;
        failedSyntax = syntax;
        return false;
    }
    bool floats(const char* name, float* v, int n, const char* syntax) {
        if (failed)
            return false;
        // Fewer numbers than asked for is a failure: a position written "1 2" gives a count of 2
        // where 3 is needed.
        if (NumberReader::readFloats(node.getAttribute(name), v, n) != n)
            return bad(name, syntax);
        return true;
    }
    // After a failure this still returns a vector, zeros if the reading was not even tried.
    // Callers may therefore read all their attributes in a row, but must test `failed` before they
    // use the values.
    Vec3 vec(const char* name) {
        float v[3] = {0, 0, 0};
        floats(name, v, 3, "three numbers");
        return Vec3(double(v[0]), double(v[1]), double(v[2]));
    }
    Color3 color(const char* name) {
        const Vec3 v = vec(name);
        return Color3(v[0], v[1], v[2]);
    }
    // Passing through float costs digits: "0.1" arrives as about 0.100000001, not as the nearest
    // double.
    double number(const char* name) {
        float v = 0;
        floats(name, &v, 1, "a number");
        return double(v);
    }
    int integer(const char* name) {
        int v = 0;
        if (!failed && !NumberReader::readInt(node.getAttribute(name), &v))
            bad(name, "an integer");
        return v;
    }
    // Null after a failure, so the result may be used only once `failed` has been found null.
    const char* text(const char* name) {
        const char* t = failed ? nullptr : node.getAttribute(name);
        if (!failed && !t)
            bad(name, "text");
        return t;
    }
    // Call it only after a failure: with `failed` still null, a std::string would be built from a
    // null pointer.
    std::string problem() const { return badAttribute(failed, failedSyntax); }
};

/// The material at `id`, or null when the id is negative, beyond the table or
/// names an empty entry.
Shader* material(const std::vector<Shader*>& shaders, int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= shaders.size())
        return nullptr;
    return shaders[static_cast<std::size_t>(id)];
}

// The empty table has its own wording because tableSize - 1 is unsigned and would wrap round to a
// huge number. A table of 6 entries is reported as having ids 0 to 5, though some of those entries
// may be empty.
std::string noMaterial(const char* attribute, int id, std::size_t tableSize) {
    return std::string("attribute '") + attribute + "' = " + std::to_string(id) +
           " names no material (" +
           (tableSize == 0 ? std::string("the material table is empty")
                           : "the table has ids 0 to " + std::to_string(tableSize - 1)) +
           ")";
}

/// A mesh file named relative to the working directory that is not there is
/// looked for next to the scene file, so scenes open from any directory.
std::string meshPath(const char* name, const char* scenePath) {
    // The working directory wins: the scene's own directory is tried only when the name as written
    // cannot be opened.
    if (InputFile::canOpen(name))
        return name;
    const std::filesystem::path written(name);
    if (written.is_relative()) {
        // For the scene "scenes/room.xml" and the mesh "cube.obj" this is "scenes/cube.obj". The
        // path is empty only if the mesh name is empty and the scene path has no directory part.
        const std::filesystem::path near = std::filesystem::path(scenePath).parent_path() / written;
        if (!near.empty() && InputFile::canOpen(near.c_str()))
            return near.string();
    }
    // With neither place readable the name goes back as written, so that addMesh's warning quotes
    // what the scene says.
    return name;
}

// A new kind needs an entry here, a branch in buildSurface (or its own route, as meshes have), and
// an entry in the separate list and rules of SceneCheck.cpp. A kind absent from this list is
// passed over in silence.
constexpr const char* kSurfaceTypes[] = {"sphere",      "plane",          "checkerboard",
                                         "torus",       "superEllipsoid", "superHyperboloid",
                                         "superToroid", "meshfile"};

// The comparison is exact, case included: "Sphere" is not a surface type.
bool isSurfaceType(const char* type) {
    for (const char* k : kSurfaceTypes)
        if (std::strcmp(type, k) == 0)
            return true;
    return false;
}

/// The surface a typed child element describes, with its material; null (and
/// `problem` saying why) when an attribute or a material is missing. Meshes are
/// built elsewhere.
Surface* buildSurface(const XmlNode& s, const char* type, const std::vector<Shader*>& shaders,
                      std::string& problem) {
    // Apart from the checkerboard, each branch reads its attributes, sets `id` and allocates the
    // surface, even if reading failed. The shared code at the end then tests for failure, frees
    // the surface if needed and attaches the material.
    Fields f{s};
    Surface* surface = nullptr;
    const char* idName = "materialId";
    int id = 0;
    if (std::strcmp(type, "sphere") == 0) {
        const Vec3 center = f.vec("center");
        const double radius = f.number("radius");
        id = f.integer(idName);
        surface = new Sphere(center, radius);
    } else if (std::strcmp(type, "plane") == 0) {
        const Vec3 pos = f.vec("pos");
        const Vec3 normal = f.vec("normal");
        id = f.integer(idName);
        surface = new Plane(pos, normal);
    } else if (std::strcmp(type, "checkerboard") == 0) {
        const Vec3 pos = f.vec("pos");
        const Vec3 pos1 = f.vec("pos1");
        const Vec3 pos2 = f.vec("pos2");
        const int id1 = f.integer("materialId1");
        const int id2 = f.integer("materialId2");
        const int xRaster = f.integer("xRaster");
        const int yRaster = f.integer("yRaster");
        // The checkerboard does not use the shared ending since it needs two materials. Both are
        // checked before the board is allocated, so these early returns have nothing to free.
        if (f.failed) {
            problem = f.problem();
            return nullptr;
        }
        Shader* first = material(shaders, id1);
        Shader* second = material(shaders, id2);
        if (!first || !second) {
            // If both ids name nothing, only materialId1 is reported.
            problem = first ? noMaterial("materialId2", id2, shaders.size())
                            : noMaterial("materialId1", id1, shaders.size());
            return nullptr;
        }
        auto* board = new Checkerboard(pos, pos1, pos2, xRaster, yRaster);
        board->setShader(first);
        board->setShader2(second);
        return board;
    } else if (std::strcmp(type, "torus") == 0) {
        const Vec3 position = f.vec("position");
        const double c = f.number("c");
        const double a = f.number("a");
        id = f.integer(idName);
        surface = new Torus(position, c, a);
    } else if (std::strcmp(type, "superEllipsoid") == 0 ||
               std::strcmp(type, "superHyperboloid") == 0) {
        const Vec3 position = f.vec("position");
        // The values are read in the order of kNames, which has to match the order of the
        // constructor's parameters. The order also decides which attribute is named when several
        // cannot be read.
        double v[6];
        static constexpr const char* kNames[6] = {"a", "b", "c", "p", "q", "r"};
        for (int k = 0; k < 6; ++k)
            v[k] = f.number(kNames[k]);
        id = f.integer(idName);
        // The two names first differ at index 5, after "super": 'E' for the ellipsoid, 'H' for the
        // hyperboloid.
        if (type[5] == 'E')
            surface = new SuperEllipsoid(position, v[0], v[1], v[2], v[3], v[4], v[5]);
        else
            surface = new SuperHyperboloid(position, v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (std::strcmp(type, "superToroid") == 0) {
        const Vec3 position = f.vec("position");
        double v[10];
        // The same agreement between names and constructor order as above: v[6] to v[9] are m, n,
        // d and e.
        static constexpr const char* kNames[10] = {"a", "b", "c", "p", "q",
                                                   "r", "m", "n", "d", "e"};
        for (int k = 0; k < 10; ++k)
            v[k] = f.number(kNames[k]);
        id = f.integer(idName);
        surface =
            new SuperToroid(position, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    }
    // The surface may have been built from placeholder values, so it must go before anyone sees
    // it. This test also has to precede the material lookup: an unread materialId leaves `id` at
    // 0, which could name a real material.
    if (f.failed) {
        delete surface;
        problem = f.problem();
        return nullptr;
    }
    // Reached only for a type that has no branch above. `problem` is then still empty, so the
    // caller's warning would give no reason.
    if (!surface)
        return nullptr;
    Shader* shader = material(shaders, id);
    if (!shader) {
        delete surface;
        problem = noMaterial(idName, id, shaders.size());
        return nullptr;
    }
    // The surface only borrows the shader; the table goes on owning it and must outlive the
    // surface's use of it.
    surface->setShader(shader);
    return surface;
}

} // namespace

// "FILE line L, column C: NAME N (TYPE)", N counting the elements of that name
// from 1; elements read once (index -1) have no number.
struct SceneLoader::Where {
    std::string file;
    int line = 0;
    int column = 0;
    std::string element;

    Where(const char* path, const XmlNode& node, const char* what, int index, const char* type)
        : file(path), element(what) {
        node.sourcePosition(&line, &column);
        // The index counts from 0 in the code and from 1 in messages: index 1 of a sphere gives
        // "surface 2 (sphere)".
        if (index >= 0)
            element += " " + std::to_string(index + 1);
        if (type)
            element += std::string(" (") + type + ")";
    }
    std::string place() const {
        return file + " line " + std::to_string(line) + ", column " + std::to_string(column);
    }
};

SceneLoader::SceneLoader(Raytracer& tracer, SurfaceList& scene, std::vector<Shader*>& shaders,
                         MessageSink* sink)
    : tracer_(tracer), scene_(scene), shaders_(shaders), sink_(MessageSink::orConsole(sink)) {}

void SceneLoader::warn(const Where& where, const std::string& problem, const char* consequence) {
    Message m;
    m.kind = Message::Kind::Warning;
    m.body = where.element + ": " + problem + "; " + consequence + ".";
    m.text = "Warning: " + where.place() + ": " + m.body + "\n";
    m.file = where.file;
    m.line = where.line;
    m.column = where.column;
    sink_.send(m);
}

// Surfaces are removed before the materials because they hold pointers into the table that
// releaseMaterials deletes. The camera and the background colour are not reset, so values the new
// scene does not give carry over from the previous one.
void SceneLoader::clear() {
    tracer_.removeAllLights();
    scene_.removeAllSurfaces();
    releaseMaterials(shaders_);
}

SceneLoadStatus SceneLoader::loadFile(const char* path) {
    // Clearing comes before parsing, so a file that cannot be parsed leaves no lights, surfaces or
    // materials behind, not the previous scene.
    clear();
    XmlDocument document;
    document.open(path, "scene");
    return build(document, path);
}

SceneLoadStatus SceneLoader::loadText(std::string text, const char* name) {
    clear();
    XmlDocument document;
    document.parse(std::move(text), name, "scene");
    return build(document, name);
}

SceneLoadStatus SceneLoader::build(const XmlDocument& document, const char* path) {
    // The root is kept in a member because the tree is needed after the load: SceneCheck::finish
    // walks it again to compare what was written with what is read.
    root_ = document.root();
    const XmlNode& root = root_;
    if (root.isEmpty()) {
        const XmlDocument::Failure& f = document.failure();
        return SceneLoadStatus{false, document.report(), path, f.line, f.column};
    }
    path_ = path;
    if (const XmlNode camera = root.getChildNode("camera"); !camera.isEmpty())
        readCamera(camera);
    // This has to precede the geometry: surfaces resolve their material ids while they are being
    // built, and nothing resolves them again later.
    if (const XmlNode materials = root.getChildNode("materials"); !materials.isEmpty())
        readMaterials(materials);
    if (const XmlNode geometry = root.getChildNode("geometry"); !geometry.isEmpty())
        readGeometry(geometry);
    if (const XmlNode lights = root.getChildNode("lights"); !lights.isEmpty())
        readLights(lights);
    // Skipped elements do not change the status; they have been reported through the sink, and the
    // scene counts as loaded.
    return SceneLoadStatus{};
}

void SceneLoader::readCamera(const XmlNode& camera) {
    PinholeCamera& cam = tracer_.camera;
    const Where where(path_, camera, "camera", -1, nullptr);
    const char* const keeps = "the camera keeps its current value";
    // The basis is rebuilt after each of the three points, read or not.
    auto vecField = [&](const char* name, Vec3& target) {
        // Each point gets its own Fields, so an unreadable "pos" does not stop "dir" and "up" from
        // being read, and each one that fails gets its own warning.
        Fields f{camera};
        const Vec3 v = f.vec(name);
        if (f.failed)
            warn(where, f.problem(), keeps);
        else
            target = v;
        cam.MakeONB();
    };
    vecField("pos", cam.position);
    vecField("dir", cam.lookAt);
    vecField("up", cam.up);
    Fields f{camera};
    const double focal = f.number("focallength");
    if (f.failed)
        warn(where, f.problem(), keeps);
    else
        cam.focalLength = focal;
    // Read into a local array first, so that a window with only two or three numbers changes
    // nothing in the camera.
    float w[4];
    if (NumberReader::readFloats(camera.getAttribute("window"), w, 4) != 4) {
        warn(where, badAttribute("window", "four numbers"), keeps);
    } else {
        for (int k = 0; k < 4; ++k)
            cam.window[k] = double(w[k]);
    }
}

void SceneLoader::readMaterials(const XmlNode& materials) {
    const int n = materials.nChildNode("material");
    if (n == 0)
        return; // neither table nor background: both keep what they were

    // Ids first: the table is sized by the count and the largest id.
    std::vector<int> ids(static_cast<std::size_t>(n), -1);
    // Stays -1 if no id is usable; the table then gets n empty entries.
    int largest = -1;
    for (int i = 0; i < n; ++i) {
        const XmlNode m = materials.getChildNode("material", i);
        const Where where(path_, m, "material", i, m.getAttribute("type"));
        int id;
        if (!NumberReader::readInt(m.getAttribute("id"), &id)) {
            warn(where, badAttribute("id", "an integer"), "the material is skipped");
            continue;
        }
        if (id < 0 || id > kMaxMaterialId) {
            warn(where,
                 "id " + std::to_string(id) + " is outside 0.." + std::to_string(kMaxMaterialId),
                 "the material is skipped");
            continue;
        }
        // Ids of types other than phong are recorded too, so they count towards the table's size
        // although their entries stay empty.
        ids[static_cast<std::size_t>(i)] = id;
        if (id > largest)
            largest = id;
    }
    // Two materials with ids 0 and 5 give max(2, 6) = 6 entries, with 1 to 4 empty. Assigning
    // drops the old pointers without deleting them, which relies on clear() having released the
    // old table.
    shaders_.assign(static_cast<std::size_t>(std::max(n, largest + 1)), nullptr);

    // Then the phong materials at their ids, in file order.
    for (int i = 0; i < n; ++i) {
        const int id = ids[static_cast<std::size_t>(i)];
        const XmlNode m = materials.getChildNode("material", i);
        const char* type = m.getAttribute("type");
        // An id of -1 marks a material already warned about in the first pass. Other types are
        // passed over without a message.
        if (id < 0 || !type || std::strcmp(type, "phong") != 0)
            continue;
        Fields f{m};
        const Color3 ambient = f.color("ambient");
        const Color3 specular = f.color("specular");
        const Color3 refractive = f.color("refractive");
        const double index = f.number("refractiveIndex");
        const Color3 diffuse = f.color("diffuse");
        const double shininess = f.number("shininess");
        // Tested before the entry is touched: if a second material with the same id cannot be
        // read, the first one stays in the table.
        if (f.failed) {
            warn(Where(path_, m, "material", i, type), f.problem(), "the material is skipped");
            continue;
        }
        // A reference to the table's slot, so that the deletion and the replacement act on the
        // table itself and not on a copy of the pointer.
        Shader*& entry = shaders_[static_cast<std::size_t>(id)];
        delete entry; // the table owns its materials; a later id replaces an earlier
        entry = new PhongShader(ambient, specular, refractive, index, diffuse, shininess);
    }

    // The background comes with the materials: black when it is not given.
    const XmlNode background = materials.getChildNode("background");
    if (background.isEmpty()) {
        tracer_.backgroundColor = Color3(0, 0, 0);
        return;
    }
    Fields f{background};
    const Color3 c = f.color("color");
    if (f.failed)
        warn(Where(path_, background, "background", -1, nullptr), f.problem(),
             "the background colour keeps its current value");
    else
        tracer_.backgroundColor = c;
}

void SceneLoader::readGeometry(const XmlNode& geometry) {
    const int n = geometry.nChildNode("surface");
    for (int i = 0; i < n; ++i) {
        const XmlNode s = geometry.getChildNode("surface", i);
        const char* type = s.getAttribute("type");
        if (!type || !isSurfaceType(type))
            continue; // unknown kinds are skipped without a word, as the format says
        // The number counts every surface element in the file, skipped ones included, so it
        // matches what a reader counts there and what SceneCheck writes.
        const Where where(path_, s, "surface", i, type);
        const XmlNode child = s.getChildNode(type);
        if (child.isEmpty()) {
            // Its values live in the child named like the type; naming the missing
            // child says more than naming its first attribute would.
            warn(where, std::string("it holds no '") + type + "' element",
                 "the surface is skipped");
            continue;
        }
        // Meshes take their own route: they need the table itself, which their libraries may
        // enlarge, while buildSurface sees it as const.
        if (std::strcmp(type, "meshfile") == 0) {
            addMesh(child, where);
            continue;
        }
        std::string problem;
        if (Surface* surface = buildSurface(child, type, shaders_, problem))
            scene_.addSurface(surface, type);
        else
            warn(where, problem, "the surface is skipped");
    }
}

void SceneLoader::addMesh(const XmlNode& m, const Where& where) {
    Fields f{m};
    const Vec3 position = f.vec("position");
    const Vec3 scale = f.vec("scale");
    const int id = f.integer("materialId");
    const int unitize = f.integer("unitize");
    const char* filename = f.text("filename");
    if (f.failed) {
        warn(where, f.problem(), "the surface is skipped");
        return;
    }
    // Read, unitize, scale, move, then the default material: looked up after
    // the file's libraries have grown the table.
    MeshReadOptions options;
    // The mesh readers report to the same sink as the loader, which is how SceneCheck's log
    // gathers their findings together with the loader's.
    options.sink = &sink_;
    // Optional: which meaning the libraries' transparency lines have.
    if (const char* mtl = m.getAttribute("mtl")) {
        // "classic" sets nothing, since it is the reading the options start with; a missing
        // attribute and an unknown value end up there too.
        if (std::strcmp(mtl, "standard") == 0)
            options.mtl = MeshReadOptions::Mtl::Standard;
        else if (std::strcmp(mtl, "classic") != 0)
            warn(where,
                 std::string("attribute 'mtl' = '") + mtl + "' is neither 'standard' nor 'classic'",
                 "the classic reading applies");
    }
    const std::string file = meshPath(filename, path_);
    // An unreadable file does not end the function: the warning is sent and the mesh is still
    // built, placed and, if nothing else is wrong, added to the scene.
    if (!InputFile::canOpen(file.c_str())) {
        warn(where, "mesh file '" + file + "' cannot be read", "the mesh is empty");
        options.unreadableReported = true;
    }
    auto* mesh = new TriangleSoup(file.c_str(), &shaders_, options);
    if (unitize != 0)
        mesh->unitizeMax();
    mesh->scale(scale);
    mesh->translate(position);
    // May be null without harm at this point; whether that matters depends on whether some
    // triangle lies outside the material runs.
    mesh->defaultShader = material(shaders_, id);
    // Triangles before the first usemtl run have only the default material: if that run starts at
    // triangle 12, triangles 0 to 11 need it. A mesh without triangles needs none.
    bool unlit = !mesh->defaultShader && !mesh->triangles.empty() &&
                 (mesh->materials.empty() || mesh->materials.front().firstTriangle > 0);
    for (const ActMaterial& run : mesh->materials)
        unlit = unlit || !run.shader;
    if (unlit) {
        delete mesh;
        warn(where,
             noMaterial("materialId", id, shaders_.size()) + " for its triangles outside "
                                                             "every usemtl run",
             "the mesh is skipped");
        return;
    }
    if (!mesh->defaultShader) {
        // Harmless here, since every triangle has a library material, but a
        // reference that resolves to nothing all the same.
        Message note;
        // Unlike warn(), this fills only the body and the position and leaves the text unset.
        note.kind = Message::Kind::Note;
        note.body = where.element + ": " + noMaterial("materialId", id, shaders_.size()) +
                    "; no triangle of the mesh needs it, so nothing is missed";
        note.file = where.file;
        note.line = where.line;
        note.column = where.column;
        sink_.send(note);
    }
    scene_.addSurface(mesh, "meshfile");
}

void SceneLoader::readLights(const XmlNode& lights) {
    const int n = lights.nChildNode("light");
    for (int i = 0; i < n; ++i) {
        const XmlNode l = lights.getChildNode("light", i);
        const char* type = l.getAttribute("type");
        // Lights with a missing or unknown type are passed over without a message here; SceneCheck
        // reports them.
        if (!type)
            continue;
        const bool directional = std::strcmp(type, "directionalLight") == 0;
        if (!directional && std::strcmp(type, "pointLight") != 0)
            continue;
        Fields f{l};
        // The two kinds differ only in the name of their vector attribute and in the class built
        // from it.
        const Vec3 v = f.vec(directional ? "direction" : "position");
        const Color3 c = f.color("color");
        if (f.failed) {
            warn(Where(path_, l, "light", i, type), f.problem(), "the light is skipped");
            continue;
        }
        if (directional)
            tracer_.lights.emplace_back(new DirectionalLight(v, c));
        else
            tracer_.lights.emplace_back(new PointLight(v, c));
    }
}

// The loader lives for this one call, so its parsed tree is given up on return; SceneCheck makes
// its own loader because it still needs the tree.
SceneLoadStatus loadScene(const char* path, Raytracer& tracer, SurfaceList& scene,
                          std::vector<Shader*>& shaders, MessageSink* sink) {
    return SceneLoader(tracer, scene, shaders, sink).loadFile(path);
}

SceneLoadStatus loadSceneText(std::string text, const char* name, Raytracer& tracer,
                              SurfaceList& scene, std::vector<Shader*>& shaders,
                              MessageSink* sink) {
    return SceneLoader(tracer, scene, shaders, sink).loadText(std::move(text), name);
}

void sendReport(const SceneLoadStatus& status, MessageSink* sink) {
    // A successful load has no report, so callers may pass any status on without testing it first.
    if (status.ok)
        return;
    Message m;
    m.kind = Message::Kind::Report;
    m.text = status.report;
    m.file = status.file;
    m.line = status.line;
    m.column = status.column;
    // The report's second line is its message text.
    const std::size_t first = status.report.find('\n');
    // For "A\nB\nC" the first break is at 1 and the next at 3, so one character is taken from 2:
    // "B". If the second line has no break after it, the count becomes huge and substr stops at
    // the end of the text. A report of one line leaves the body empty.
    if (first != std::string::npos)
        m.body = status.report.substr(first + 1, status.report.find('\n', first + 1) - first - 1);
    MessageSink::orConsole(sink).send(m);
}

// Deletes what the table owns; empty entries are null, for which delete does nothing. Surfaces
// that still point at these shaders must not be used afterwards, and emptying the table keeps it
// from holding dangling pointers.
void releaseMaterials(std::vector<Shader*>& shaders) {
    for (Shader* s : shaders)
        delete s;
    shaders.clear();
}
