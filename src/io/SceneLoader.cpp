/*
 * Builds live objects from a parsed scene file or text: the tracer's camera, background and
 * lights, the material table and the surfaces. Both entry points empty the targets, parse, and
 * then pass the document to one build step, which reads camera, materials, geometry and lights in
 * that order, so that surfaces are built against a filled material table. An element that cannot
 * be read is reported and skipped, or keeps its current value, and the load goes on; a document
 * without a root ends it with a failed status. A loader made for a SceneDocument also records what
 * the file said and, if asked, where, through pointers that are null otherwise. The free functions
 * at the end each make a loader for a single call.
 */
#include "io/SceneLoader.h"

#include "io/AttributeReader.h"
#include "io/ElementPlace.h"
#include "io/Message.h"
#include "io/MessageSink.h"
#include "io/NumberReader.h"
#include "io/SurfaceBuild.h"
#include "io/SurfaceKindTable.h"
#include "io/XmlDocument.h"
#include "render/PhongShader.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/SceneSource.h"
#include "scene/SurfaceList.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Material ids index a table that is allocated up front; an id above this is a
// typing error rather than a table of millions of empty entries.
constexpr int kMaxMaterialId = 65535;

} // namespace

SceneLoader::SceneLoader(Raytracer& tracer, SurfaceList& scene, std::vector<Shader*>& shaders,
                         MessageSink* sink)
    : tracer_(tracer), scene_(scene), shaders_(shaders), sink_(MessageSink::orConsole(sink)) {}

// Delegates to the other constructor with the document's own tracer, container and table, which
// the load then fills; the document has to outlive the loader.
SceneLoader::SceneLoader(SceneDocument& document, MessageSink* sink)
    : SceneLoader(document.tracer(), document.scene(), document.materials(), sink) {
    // Asked once, here: switching recording on later does not reach a loader that already exists.
    places_ = document.places().recording() ? &document.places() : nullptr;
    // Places recorded by an earlier load go either way.
    document.places().clear();
    // The source is recorded for every document, whether or not places are.
    source_ = &document.source();
}

namespace {

/// Records the attributes `names` of `node` that it has.
void record(SourceAttributes& into, const XmlNode& node, std::initializer_list<const char*> names) {
    for (const char* name : names)
        into.add(name, node.getAttribute(name));
}

// The same names stand in the scene check's kPhongAttributes. An attribute added to one list
// belongs in the other and in readMaterials, or the check reports it as not read.
constexpr std::initializer_list<const char*> kPhongNames = {
    "id", "type", "ambient", "specular", "refractive", "refractiveIndex", "diffuse", "shininess"};

} // namespace

ScenePlaces::Place SceneLoader::placeOf(const XmlNode& node) {
    ScenePlaces::Place p;
    node.sourcePosition(&p.line, &p.column);
    return p;
}

// Adds a note for each value of which just a part could be used. The notes gather in `where`, so
// callers do this before where.send().
void SceneLoader::noteShortReads(const AttributeReader& reader, ElementPlace& where) {
    for (const AttributeReader::ShortRead& r : reader.shortReads())
        where.note(r.body, r.name, true);
}

// Runs before parsing, so a file that fails to parse leaves an empty scene and not the previous
// one. Camera and background colour are not reset: they carry over unless the new file sets them.
void SceneLoader::clear() {
    tracer_.removeAllLights();
    scene_.removeAllSurfaces();
    // Surfaces are built against this table, so they leave the container before the materials are
    // deleted.
    releaseMaterials(shaders_);
    if (places_)
        places_->clear();
    if (source_)
        source_->clear();
}

SceneLoadStatus SceneLoader::loadFile(const char* path) {
    clear();
    XmlDocument document;
    // No result is tested here: a failed open shows as an empty root in build().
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
    // root_ and made_ are members because the scene check reads them after the load, to match
    // elements with what became of them.
    root_ = document.root();
    made_ = Made();
    const XmlNode& root = root_;
    // The sole failure of a load. made_ is already reset by now, so it holds nothing from an
    // earlier load.
    if (root.isEmpty()) {
        const XmlDocument::Failure& f = document.failure();
        return SceneLoadStatus{false, document.report(), path, f.line, f.column};
    }
    // Set before any element is read, since each ElementPlace below takes its file name from it.
    path_ = path;
    if (places_)
        places_->file = path;
    if (const XmlNode camera = root.getChildNode("camera"); !camera.isEmpty())
        readCamera(camera);
    // Copied from the tracer after the camera was read, and outside the test for its element, so
    // the record holds the values in effect even when the file has no camera.
    if (source_) {
        SceneSource::Camera& c = source_->camera;
        const PinholeCamera& cam = tracer_.camera;
        source_->loaded = true;
        c.position = cam.position;
        c.lookAt = cam.lookAt;
        c.up = cam.up;
        c.focalLength = cam.focalLength;
        std::copy(cam.window, cam.window + 4, c.window);
    }
    if (const XmlNode materials = root.getChildNode("materials"); !materials.isEmpty())
        readMaterials(materials);
    // Taken after the materials and before the geometry. clear() emptied the table, so a file
    // without materials records 0 entries and the background that was already set.
    if (source_) {
        source_->tableEntries = int(shaders_.size());
        source_->loadedBackground = tracer_.backgroundColor;
    }
    if (const XmlNode geometry = root.getChildNode("geometry"); !geometry.isEmpty())
        readGeometry(geometry);
    if (const XmlNode lights = root.getChildNode("lights"); !lights.isEmpty())
        readLights(lights);
    return SceneLoadStatus{};
}

void SceneLoader::readCamera(const XmlNode& camera) {
    PinholeCamera& cam = tracer_.camera;
    ElementPlace where(path_, camera, "camera", nullptr, false);
    const char* const keeps = "the camera keeps its current value";
    if (source_) {
        source_->camera.present = true;
        record(source_->camera.attributes, camera, {"pos", "dir", "up", "focallength", "window"});
    }
    // Each field on its own: one that cannot be read keeps its value, the
    // others are still set.
    auto field = [&](const char* name, auto read) {
        // A new reader for each field, so that a failure in one does not count against the next.
        AttributeReader f(camera);
        read(f);
        if (f.failed())
            where.warn(f.problem(), keeps, name);
        noteShortReads(f, where);
        return !f.failed();
    };
    // The basis is rebuilt after each of the three points, read or not.
    auto vecField = [&](const char* name, Vec3& target) {
        // Read into a local first: the camera's point changes only when the read succeeded.
        Vec3 v;
        if (field(name, [&](AttributeReader& f) { v = f.vector(name); }))
            target = v;
        cam.MakeONB();
    };
    vecField("pos", cam.position);
    vecField("dir", cam.lookAt);
    vecField("up", cam.up);
    double focal = 0;
    if (field("focallength", [&](AttributeReader& f) { focal = f.number("focallength"); }))
        cam.focalLength = focal;
    field("window",
          [&](AttributeReader& f) { f.numbers("window", cam.window, 4, "four numbers"); });
    where.send(sink_);
}

void SceneLoader::readMaterials(const XmlNode& materials) {
    const int n = materials.nChildNode("material");
    if (n == 0)
        return; // neither table nor background: both keep what they were

    // Ids first: the table is sized by the count and the largest id. A
    // material is named by its id in messages, or by its line without one.
    std::vector<int>& ids = made_.materialIds;
    // One slot for each material element in file order, -1 until a usable id is found. The second
    // pass and the scene check both index it by element, so skipped elements keep their slot.
    ids.assign(static_cast<std::size_t>(n), -1);
    made_.materialsMade.assign(static_cast<std::size_t>(n), false);
    int largest = -1;
    for (int i = 0; i < n; ++i) {
        const XmlNode m = materials.getChildNode("material", i);
        ElementPlace where(path_, m, "material", m.getAttribute("type"));
        AttributeReader f(m);
        const int id = f.integer("id");
        if (f.failed()) {
            where.warn(f.problem(), "the material is skipped", "id");
        } else if (id < 0 || id > kMaxMaterialId) {
            where.warn("id " + std::to_string(id) + " is outside 0.." +
                           std::to_string(kMaxMaterialId),
                       "the material is skipped", "id");
        } else {
            ids[static_cast<std::size_t>(i)] = id;
            if (id > largest)
                largest = id;
        }
        noteShortReads(f, where);
        where.send(sink_, ids[static_cast<std::size_t>(i)]);
    }
    // Ids 0, 7 and 2 give 8 entries, with null in the gaps; ids 0 and 1 plus one unreadable id
    // give 3, by the count. Overwriting loses no material, because clear() has already released
    // the old ones.
    shaders_.assign(static_cast<std::size_t>(std::max(n, largest + 1)), nullptr);
    // Which record stands for each table entry, while the entries fill.
    std::vector<int> recordOf(shaders_.size(), -1);

    // Then the phong materials at their ids, in file order.
    for (int i = 0; i < n; ++i) {
        const int id = ids[static_cast<std::size_t>(i)];
        const XmlNode m = materials.getChildNode("material", i);
        const char* type = m.getAttribute("type");
        // Each material element gets a record, even one skipped just below, so the records stay in
        // file order.
        if (source_) {
            source_->materials.emplace_back();
            record(source_->materials.back().attributes, m, kPhongNames);
        }
        // An id of -1 was already reported in the first pass; a missing or other type is passed
        // over here without a message.
        if (id < 0 || !type || std::strcmp(type, "phong") != 0)
            continue;
        ElementPlace where(path_, m, "material", type);
        AttributeReader f(m);
        const Color3 ambient = f.colour("ambient");
        const Color3 specular = f.colour("specular");
        const Color3 refractive = f.colour("refractive");
        const double index = f.number("refractiveIndex");
        const Color3 diffuse = f.colour("diffuse");
        const double shininess = f.number("shininess");
        noteShortReads(f, where);
        // One test covers all six values. On failure the table entry is left alone, so an earlier
        // material with the same id stays in use.
        if (f.failed()) {
            where.warn(f.problem(), "the material is skipped", f.failedName());
        } else {
            // The id is within the table, which was sized by the largest one accepted.
            Shader*& entry = shaders_[static_cast<std::size_t>(id)];
            delete entry; // the table owns its materials; a later id replaces an earlier
            entry = new PhongShader(ambient, specular, refractive, index, diffuse, shininess);
            // Tells that this element made a material; it stays true when a later element with the
            // same id replaces that material.
            made_.materialsMade[static_cast<std::size_t>(i)] = true;
            if (places_)
                places_->setMaterial(std::size_t(id), placeOf(m));
            if (source_) {
                // At most one record may claim a table entry. If the first and third elements both
                // have id 4, recordOf[4] goes from 0 to 2 and record 0 gets entry -1.
                int& standing = recordOf[static_cast<std::size_t>(id)];
                if (standing >= 0)
                    source_->materials[static_cast<std::size_t>(standing)].entry = -1;
                standing = int(source_->materials.size()) - 1;
                source_->materials.back().entry = id;
            }
        }
        where.send(sink_, id);
    }

    // The background comes with the materials: black when it is not given.
    const XmlNode background = materials.getChildNode("background");
    // A missing element sets black, while one whose colour cannot be read keeps the current
    // background.
    if (background.isEmpty()) {
        tracer_.backgroundColor = Color3(0, 0, 0);
        return;
    }
    // Set because the element is there, whether or not its colour can be read.
    made_.backgroundRead = true;
    if (source_) {
        source_->backgroundPresent = true;
        record(source_->background, background, {"color"});
    }
    ElementPlace where(path_, background, "background", nullptr, false);
    AttributeReader f(background);
    const Color3 c = f.colour("color");
    if (f.failed())
        where.warn(f.problem(), "the background colour keeps its current value", "color");
    else
        tracer_.backgroundColor = c;
    noteShortReads(f, where);
    where.send(sink_);
}

void SceneLoader::readGeometry(const XmlNode& geometry) {
    const SurfaceBuild::Target target{scene_, shaders_, sink_, path_, source_ != nullptr};
    const int n = geometry.nChildNode("surface");
    // Slots of skipped elements stay -1: a sphere, an unknown kind and a plane, the known two both
    // built as single elements, give 0, -1, 1.
    made_.surfaces.assign(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const XmlNode s = geometry.getChildNode("surface", i);
        const char* type = s.getAttribute("type");
        const SurfaceKindTable::Row* row = SurfaceKindTable::find(type);
        if (!row)
            continue; // unknown kinds are skipped without a word, as the format says
        ElementPlace where(path_, s, "surface", type);
        const XmlNode child = s.getChildNode(type);
        // The size before building is the index a new element will get, and comparing it with the
        // size afterwards tells whether one was made.
        const std::size_t before = scene_.elements.size();
        if (child.isEmpty()) {
            // Its values live in the child named like the type; naming the missing
            // child says more than naming its first attribute would.
            where.warn(std::string("it holds no '") + type + "' element", "the surface is skipped");
        } else {
            where.readsFrom(child);
            // Values are read first and the kind's build step runs only if that succeeded, so a
            // bad value adds nothing to the scene.
            SurfaceBuild build(*row, child, where, target);
            std::string problem;
            if (build.read(problem))
                row->build(build);
            else
                where.warn(problem, "the surface is skipped", build.failedAttribute());
        }
        // The element made a surface (or a mesh): it is the next element.
        if (places_)
            while (places_->surfaceCount() < scene_.elements.size())
                places_->addSurface(placeOf(s));
        // Named by the number it was created under, or by its line when skipped.
        const int number = scene_.elements.size() > before ? int(before) : -1;
        made_.surfaces[static_cast<std::size_t>(i)] = number;
        where.send(sink_, number);
    }
}

void SceneLoader::readLights(const XmlNode& lights) {
    const int n = lights.nChildNode("light");
    // As with surfaces, a light that is skipped, even silently for its type, keeps its slot with
    // -1.
    made_.lights.assign(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const XmlNode l = lights.getChildNode("light", i);
        const char* type = l.getAttribute("type");
        if (!type)
            continue;
        const bool directional = std::strcmp(type, "directionalLight") == 0;
        if (!directional && std::strcmp(type, "pointLight") != 0)
            continue;
        ElementPlace where(path_, l, "light", type);
        AttributeReader f(l);
        // Both kinds are read alike; they differ in the name of the vector's attribute and in the
        // class made from it.
        const Vec3 v = f.vector(directional ? "direction" : "position");
        const Color3 c = f.colour("color");
        noteShortReads(f, where);
        int number = -1;
        if (f.failed()) {
            where.warn(f.problem(), "the light is skipped", f.failedName());
        } else {
            // The count before adding is the new light's index, so the first light is number 0.
            number = int(tracer_.lights.size());
            if (directional)
                tracer_.lights.emplace_back(new DirectionalLight(v, c));
            else
                tracer_.lights.emplace_back(new PointLight(v, c));
            if (places_)
                places_->addLight(placeOf(l));
            // Unlike materials, skipped lights get no record: the records run in step with the
            // tracer's lights.
            if (source_) {
                source_->lights.emplace_back();
                record(source_->lights.back().attributes, l,
                       {"type", directional ? "direction" : "position", "color"});
            }
        }
        made_.lights[static_cast<std::size_t>(i)] = number;
        where.send(sink_, number);
    }
}

SceneLoadStatus loadScene(const char* path, Raytracer& tracer, SurfaceList& scene,
                          std::vector<Shader*>& shaders, MessageSink* sink) {
    // The loader lasts for this call alone; what it built stays in the caller's objects.
    return SceneLoader(tracer, scene, shaders, sink).loadFile(path);
}

SceneLoadStatus loadScene(const char* path, SceneDocument& document, MessageSink* sink) {
    return SceneLoader(document, sink).loadFile(path);
}

SceneLoadStatus loadSceneText(std::string text, const char* name, Raytracer& tracer,
                              SurfaceList& scene, std::vector<Shader*>& shaders,
                              MessageSink* sink) {
    return SceneLoader(tracer, scene, shaders, sink).loadText(std::move(text), name);
}

SceneLoadStatus loadSceneText(std::string text, const char* name, SceneDocument& document,
                              MessageSink* sink) {
    return SceneLoader(document, sink).loadText(std::move(text), name);
}

// Turns a failed status into one message carrying the whole report, its position and a short body.
// A successful status sends nothing.
void sendReport(const SceneLoadStatus& status, MessageSink* sink) {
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
    // For "a\nb\nc" the newlines are at 1 and 3, so one character from 2 is taken: "b". Without a
    // second newline the length is huge and substr stops at the end; without any, the body is left
    // unset.
    if (first != std::string::npos)
        m.body = status.report.substr(first + 1, status.report.find('\n', first + 1) - first - 1);
    MessageSink::orConsole(sink).send(m);
}

// The table owns its entries, so no pointer may stand in it twice. Null gaps are harmless to
// delete, and clearing afterwards leaves no dangling pointers in the table.
void releaseMaterials(std::vector<Shader*>& shaders) {
    for (Shader* s : shaders)
        delete s;
    shaders.clear();
}
