#include "io/SceneCheck.h"

#include "io/CameraCheck.h"
#include "io/ElementPlace.h"
#include "io/MaterialCheck.h"
#include "io/MessageLog.h"
#include "io/SurfaceKindTable.h"
#include "io/XmlNode.h"
#include "render/PinholeCamera.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

/// Edits (insertions, deletions, substitutions and swaps of neighbours) that
/// turn one name into the other, case aside: "geometery", "ligths" and
/// "shpere" are one edit from what they mean.
std::size_t editDistance(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

/// " (did you mean 'NAME'?)" for the known name nearest to `written` when it
/// is close (an edit for a short name, two for a longer one), else "".
std::string suggestion(const std::string& written, std::span<const char* const> known) {
    const char* best = nullptr;
    std::size_t bestDistance = 0;
    for (const char* k : known) {
        const std::size_t d = editDistance(written, k);
        const std::size_t allowed = std::strlen(k) < 6 ? 1 : 2;
        if (d <= allowed && (!best || d < bestDistance)) {
            best = k;
            bestDistance = d;
        }
    }
    return best ? std::string(" (did you mean '") + best + "'?)" : std::string();
}

bool isOneOf(const char* name, std::span<const char* const> names) {
    for (const char* n : names)
        if (XmlNode::namesEqual(name, n))
            return true;
    return false;
}

} // namespace

/// What the loader reads of one element: its attributes, its children, and the
/// values of its `type` with what they are called in messages and what
/// happens to an element whose type names nothing.
struct SceneCheck::Rule {
    const char* name;
    std::vector<const char*> attributes;
    std::vector<const char*> children;
    std::vector<const char*> types = {};
    const char* kind = nullptr;        ///< "surface kind", ...
    const char* unknownType = nullptr; ///< "the surface is skipped", ...
    bool once = false;                 ///< only the first of its name in its parent is read
};

namespace {

// A file of millions of stray attributes or elements gets a few findings and a
// count, not millions of lines.
constexpr std::size_t kNamedPerElement = 10;

/// The `type` values of surfaces, in the table's order (the first of two
/// names equally near a misspelling is suggested).
const std::vector<const char*>& surfaceTypes() {
    static const std::vector<const char*> kTypes = [] {
        std::vector<const char*> types;
        for (const SurfaceKindTable::Row& row : SurfaceKindTable::rows())
            types.push_back(row.xmlName);
        return types;
    }();
    return kTypes;
}
const std::vector<const char*> kPhongAttributes = {
    "id", "type", "ambient", "specular", "refractive", "refractiveIndex", "diffuse", "shininess"};

} // namespace

const std::vector<SceneCheck::Rule>& SceneCheck::rules() {
    static const std::vector<Rule> kRules = [] {
        std::vector<Rule> rules = {
            {"scene", {}, {"camera", "materials", "geometry", "lights"}},
            {"camera",
             {"pos", "dir", "up", "focallength", "window"},
             {},
             {},
             nullptr,
             nullptr,
             true},
            {"materials", {}, {"material", "background"}, {}, nullptr, nullptr, true},
            {"material", {"id", "type"}, {}, {"phong"}, "material type", "it makes no material"},
            {"background", {"color"}, {}, {}, nullptr, nullptr, true},
            {"geometry", {}, {"surface"}, {}, nullptr, nullptr, true},
            {"surface", {"type"}, {}, surfaceTypes(), "surface kind", "the surface is skipped"},
        };
        // A surface's typed child: the attributes of its kind, read once.
        for (const SurfaceKindTable::Row& row : SurfaceKindTable::rows()) {
            Rule typed{row.xmlName, {}, {}, {}, nullptr, nullptr, true};
            for (const SurfaceKindTable::Attribute& a : row.attributes)
                typed.attributes.push_back(a.name);
            rules.push_back(std::move(typed));
        }
        rules.push_back({"lights", {}, {"light"}, {}, nullptr, nullptr, true});
        rules.push_back({"light",
                         {"type"},
                         {},
                         {"directionalLight", "pointLight"},
                         "light type",
                         "the light is skipped"});
        return rules;
    }();
    return kRules;
}

const SceneCheck::Rule& SceneCheck::ruleFor(const char* name) {
    // Asked mostly with the very names the rules hold (a child list's entry,
    // a kind's type from the table): the pointer finds those at once.
    for (const Rule& r : rules())
        if (r.name == name)
            return r;
    for (const Rule& r : rules())
        if (XmlNode::namesEqual(r.name, name))
            return r;
    return rules().front();
}

SceneCheck::Result SceneCheck::checkFile(const char* path, Raytracer& tracer, SurfaceList& scene,
                                         std::vector<Shader*>& shaders, MessageSink* sink) {
    MessageLog log(&MessageSink::orConsole(sink));
    SceneLoader loader(tracer, scene, shaders, &log);
    SceneLoadStatus status = loader.loadFile(path);
    return finish(std::move(status), loader, log.findings(), tracer, scene, path);
}

SceneCheck::Result SceneCheck::checkFile(const char* path, SceneDocument& document,
                                         MessageSink* sink) {
    // Through the document, so that the loader records what the file said
    // (and its places if asked).
    MessageLog log(&MessageSink::orConsole(sink));
    SceneLoader loader(document, &log);
    SceneLoadStatus status = loader.loadFile(path);
    return finish(std::move(status), loader, log.findings(), document.tracer(), document.scene(),
                  path);
}

SceneCheck::Result SceneCheck::checkText(std::string text, const char* name, Raytracer& tracer,
                                         SurfaceList& scene, std::vector<Shader*>& shaders,
                                         MessageSink* sink) {
    MessageLog log(&MessageSink::orConsole(sink));
    SceneLoader loader(tracer, scene, shaders, &log);
    SceneLoadStatus status = loader.loadText(std::move(text), name);
    return finish(std::move(status), loader, log.findings(), tracer, scene, name);
}

SceneCheck::Result SceneCheck::finish(SceneLoadStatus status, const SceneLoader& loader,
                                      std::vector<Message> loaderFindings, const Raytracer& tracer,
                                      const SurfaceList& scene, const char* path) {
    Result result;
    result.status = std::move(status);
    if (!result.status.ok)
        return result;
    SceneCheck check(path, tracer.camera, loader.made());
    const XmlNode& root = loader.root();
    check.checkElement(root, ruleFor("scene"), Name("scene"));
    if (const XmlNode materials = root.getChildNode("materials"); !materials.isEmpty())
        MaterialCheck::check(path, materials, loader.made(), check.findings_);
    CameraCheck::check(root.getChildNode("camera"), tracer.camera, scene, check.findings_);

    result.findings = std::move(loaderFindings);
    std::vector<Message>& own = check.findings_.messages();
    result.findings.insert(result.findings.end(), own.begin(), own.end());
    // The scene file's findings in its order, then each other file's (meshes,
    // libraries) in its own, the files in the order they first spoke.
    std::map<std::string, std::size_t> order;
    order[path] = 0;
    for (const Message& m : result.findings)
        order.emplace(m.file, order.size());
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [&order](const Message& a, const Message& b) {
                         const std::size_t fa = order[a.file], fb = order[b.file];
                         if (fa != fb)
                             return fa < fb;
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return result;
}

int SceneCheck::numberOf(const char* kind, int index) const {
    const std::vector<int>* numbers = nullptr;
    if (std::strcmp(kind, "surface") == 0)
        numbers = &made_.surfaces;
    else if (std::strcmp(kind, "light") == 0)
        numbers = &made_.lights;
    else if (std::strcmp(kind, "material") == 0)
        numbers = &made_.materialIds;
    return numbers && index >= 0 && std::size_t(index) < numbers->size()
               ? (*numbers)[std::size_t(index)]
               : -1;
}

std::string SceneCheck::Name::text() const {
    if (!node_)
        return fixed_;
    return ElementPlace(check_->path_, *node_, fixed_, node_->getAttribute("type"))
        .element(check_->numberOf(fixed_, index_));
}

void SceneCheck::checkElement(const XmlNode& node, const Rule& rule, const Name& what) {
    const char* type = nullptr;
    if (!rule.types.empty()) {
        type = checkType(node, rule, what);
        if (!type)
            return; // the element is skipped whole; its type's finding says so
    }
    // What the element's type reads: a phong material's colours, a light's
    // point or direction and colour; a surface's values live in its child.
    std::span<const char* const> attributes = rule.attributes;
    std::span<const char* const> children = rule.children;
    const bool surface = std::strcmp(rule.name, "surface") == 0;
    const char* const light[] = {
        "type", type && std::strcmp(type, "pointLight") == 0 ? "position" : "direction", "color"};
    if (std::strcmp(rule.name, "material") == 0)
        attributes = kPhongAttributes;
    else if (std::strcmp(rule.name, "light") == 0)
        attributes = light;
    else if (surface)
        children = std::span<const char* const>(&type, 1);
    checkAttributes(node, attributes, what);

    // The children the element reads, their rules looked up once for all of
    // them, with how many of each came so far (a scene may have millions).
    struct Known {
        const char* name = nullptr;
        const Rule* rule = nullptr;
        int count = 0;
    };
    constexpr std::size_t kMostChildren = 4;
    assert(children.size() <= kMostChildren);
    std::array<Known, kMostChildren> known;
    for (std::size_t k = 0; k < children.size(); ++k)
        known[k] = {children[k], &ruleFor(children[k])};
    std::size_t stray = 0; // children not read: named one by one up to a limit
    node.forEachChild([&](const XmlNode& child) {
        Known* k = nullptr;
        for (std::size_t c = 0; c < children.size() && !k; ++c)
            if (XmlNode::namesEqual(child.name(), known[c].name))
                k = &known[c];
        const int n = k ? k->count++ : 0;
        if (!k || (k->rule->once && n > 0)) {
            if (++stray > kNamedPerElement)
                return true;
            if (!k)
                unknownElement(child, children, what);
            else
                findings_.at(child, std::string("element '") + child.name() +
                                        "': only the first '" + k->rule->name + "' in '" +
                                        node.name() + "' is read; this one is ignored");
            return true;
        }
        // Named as the loader names it: "surface 2 (sphere)", also for the
        // surface's typed child, whose kind then has its say of the values.
        if (!k->rule->types.empty()) {
            checkElement(child, *k->rule, Name(*this, child, k->rule->name, n));
        } else if (rule.types.empty()) {
            checkElement(child, *k->rule, Name(k->rule->name));
        } else {
            checkElement(child, *k->rule, what);
            if (surface)
                checkValues(*SurfaceKindTable::find(type), child, node, what);
        }
        return true;
    });
    if (stray > kNamedPerElement)
        findings_.at(node, what.text() + ": " + std::to_string(stray - kNamedPerElement) +
                               " more elements in it are not read");
}

void SceneCheck::checkValues(const SurfaceKindTable::Row& row, const XmlNode& values,
                             const XmlNode& surface, const Name& what) {
    std::vector<SurfaceKindTable::Finding> found;
    row.check(values, camera_.position, found);
    for (const SurfaceKindTable::Finding& f : found) {
        const std::string body = what.text() + ": " + f.body;
        if (f.attribute)
            findings_.atAttribute(values, f.attribute, body);
        else
            findings_.at(surface, body);
    }
}

const char* SceneCheck::checkType(const XmlNode& node, const Rule& rule, const Name& what) {
    const char* type = node.getAttribute("type");
    if (!type) {
        findings_.at(node, what.text() + ": it has no 'type'; " + rule.unknownType);
        return nullptr;
    }
    // Type values are compared byte for byte, case included.
    for (const char* t : rule.types)
        if (std::strcmp(type, t) == 0)
            return t;
    findings_.atAttribute(node, "type",
                          what.text() + ": type '" + type + "' names no " + rule.kind +
                              suggestion(type, rule.types) + "; " + rule.unknownType);
    return nullptr;
}

void SceneCheck::checkAttributes(const XmlNode& node, std::span<const char* const> known,
                                 const Name& what) {
    // Which of the known names were written already: they are few.
    std::uint64_t written = 0;
    assert(known.size() <= 64);
    std::size_t stray = 0; // attributes not read: named one by one up to a limit
    node.forEachAttribute([&](const XmlNode::Attribute& a) {
        std::size_t k = 0;
        while (k < known.size() && !XmlNode::namesEqual(a.name, known[k]))
            ++k;
        const std::uint64_t bit = k < known.size() ? std::uint64_t(1) << k : 0;
        const bool again = (written & bit) != 0;
        if (bit && !again) {
            written |= bit;
            return true;
        }
        if (++stray > kNamedPerElement)
            return true;
        int line, column;
        node.attributePosition(a, &line, &column);
        findings_.at(line, column,
                     what.text() + ": attribute '" + a.name + "' " +
                         (again ? "stands again; only the first is read"
                                : "is not read" + suggestion(a.name, known)));
        return true;
    });
    if (stray > kNamedPerElement)
        findings_.at(node, what.text() + ": " + std::to_string(stray - kNamedPerElement) +
                               " more attributes of it are not read");
}

void SceneCheck::unknownElement(const XmlNode& child, std::span<const char* const> here,
                                const Name& parent) {
    const std::string name = child.name();
    std::string body = "element '" + name + "' is not read";
    // A surface reads only the child named like its type.
    if (parent.isSurface() && !here.empty()) {
        findings_.at(child, body + suggestion(name, here) + ": a '" + here.front() +
                                "' surface reads only its '" + here.front() + "' element");
        return;
    }
    // Known elsewhere: say where it belongs.
    if (isOneOf(name.c_str(), surfaceTypes())) {
        findings_.at(child, body + " here; it belongs inside a surface of type '" + name + "'");
        return;
    }
    for (const Rule& r : rules())
        if (isOneOf(name.c_str(), r.children)) {
            findings_.at(child, body + " here; it belongs inside '" + r.name + "'");
            return;
        }
    findings_.at(child, body + suggestion(name, here) + "; it is ignored with everything in it");
}
