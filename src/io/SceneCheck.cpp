#include "io/SceneCheck.h"

#include "io/MessageLog.h"
#include "io/SurfaceKindTable.h"
#include "io/XmlNode.h"
#include "render/PinholeCamera.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"

#include <algorithm>
#include <cctype>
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
std::string suggestion(const std::string& written, const std::vector<const char*>& known) {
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

bool isOneOf(const char* name, const std::vector<const char*>& names) {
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
    return finish(std::move(status), loader, log.findings(), tracer.camera, path);
}

SceneCheck::Result SceneCheck::checkFile(const char* path, SceneDocument& document,
                                         MessageSink* sink) {
    // Through the document, so that the loader records what the file said
    // (and its places if asked).
    MessageLog log(&MessageSink::orConsole(sink));
    SceneLoader loader(document, &log);
    SceneLoadStatus status = loader.loadFile(path);
    return finish(std::move(status), loader, log.findings(), document.tracer().camera, path);
}

SceneCheck::Result SceneCheck::checkText(std::string text, const char* name, Raytracer& tracer,
                                         SurfaceList& scene, std::vector<Shader*>& shaders,
                                         MessageSink* sink) {
    MessageLog log(&MessageSink::orConsole(sink));
    SceneLoader loader(tracer, scene, shaders, &log);
    SceneLoadStatus status = loader.loadText(std::move(text), name);
    return finish(std::move(status), loader, log.findings(), tracer.camera, name);
}

SceneCheck::Result SceneCheck::finish(SceneLoadStatus status, const SceneLoader& loader,
                                      std::vector<Message> loaderFindings,
                                      const PinholeCamera& camera, const char* path) {
    Result result;
    result.status = std::move(status);
    if (!result.status.ok)
        return result;
    SceneCheck check(path, camera);
    const XmlNode& root = loader.root();
    check.checkElement(root, ruleFor("scene"), "scene");
    if (const XmlNode geometry = root.getChildNode("geometry"); !geometry.isEmpty())
        check.checkSurfaces(geometry);

    result.findings = std::move(loaderFindings);
    result.findings.insert(result.findings.end(), check.findings_.begin(), check.findings_.end());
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

void SceneCheck::find(int line, int column, const std::string& body) {
    Message m;
    m.kind = Message::Kind::Warning;
    m.file = path_;
    m.line = line;
    m.column = column;
    m.body = body + ".";
    m.text = m.located() + "\n";
    findings_.push_back(m);
}

void SceneCheck::find(const XmlNode& node, const std::string& body) {
    int line, column;
    node.sourcePosition(&line, &column);
    find(line, column, body);
}

void SceneCheck::checkElement(const XmlNode& node, const Rule& rule, const std::string& what) {
    const char* type = nullptr;
    if (!rule.types.empty()) {
        type = checkType(node, rule, what);
        if (!type)
            return; // the element is skipped whole; its type's finding says so
    }
    // What the element's type reads: a phong material's colours, a light's
    // point or direction and colour; a surface's values live in its child.
    std::vector<const char*> attributes = rule.attributes;
    std::vector<const char*> children = rule.children;
    if (std::strcmp(rule.name, "material") == 0)
        attributes = kPhongAttributes;
    else if (std::strcmp(rule.name, "light") == 0)
        attributes = {"type", std::strcmp(type, "pointLight") == 0 ? "position" : "direction",
                      "color"};
    else if (std::strcmp(rule.name, "surface") == 0)
        children = {type};
    checkAttributes(node, attributes, what);

    std::map<std::string, int> seen; // children read once, by name case aside
    std::map<std::string, int> index;
    std::size_t stray = 0; // children not read: named one by one up to a limit
    node.forEachChild([&](const XmlNode& child) {
        const bool known = isOneOf(child.name(), children);
        const Rule* childRule = known ? &ruleFor(child.name()) : nullptr;
        std::string key;
        for (const char* c = known ? childRule->name : ""; *c; ++c)
            key += lower(*c);
        if (!known || (childRule->once && seen[key]++)) {
            if (++stray > kNamedPerElement)
                return true;
            if (!known)
                unknownElement(child, children, what);
            else
                find(child, std::string("element '") + child.name() + "': only the first '" +
                                childRule->name + "' in '" + node.name() +
                                "' is read; this one is ignored");
            return true;
        }
        // Named as the loader names it: "surface 2 (sphere)", also for the
        // surface's typed child.
        const int n = ++index[key];
        std::string childWhat = rule.types.empty() ? std::string(childRule->name) : what;
        if (!childRule->types.empty()) {
            childWhat += " " + std::to_string(n);
            if (const char* t = child.getAttribute("type"))
                childWhat += std::string(" (") + t + ")";
        }
        checkElement(child, *childRule, childWhat);
        return true;
    });
    if (stray > kNamedPerElement)
        find(node, what + ": " + std::to_string(stray - kNamedPerElement) +
                       " more elements in it are not read");
}

const char* SceneCheck::checkType(const XmlNode& node, const Rule& rule, const std::string& what) {
    const char* type = node.getAttribute("type");
    if (!type) {
        find(node, what + ": it has no 'type'; " + rule.unknownType);
        return nullptr;
    }
    // Type values are compared byte for byte, case included.
    for (const char* t : rule.types)
        if (std::strcmp(type, t) == 0)
            return t;
    int line = 0, column = 0;
    node.forEachAttribute([&](const XmlNode::Attribute& a) {
        if (!XmlNode::namesEqual(a.name, "type"))
            return true;
        node.attributePosition(a, &line, &column);
        return false;
    });
    find(line, column,
         what + ": type '" + type + "' names no " + rule.kind + suggestion(type, rule.types) +
             "; " + rule.unknownType);
    return nullptr;
}

void SceneCheck::checkAttributes(const XmlNode& node, const std::vector<const char*>& known,
                                 const std::string& what) {
    std::vector<bool> written(known.size(), false);
    std::size_t stray = 0; // attributes not read: named one by one up to a limit
    node.forEachAttribute([&](const XmlNode::Attribute& a) {
        std::size_t k = 0;
        while (k < known.size() && !XmlNode::namesEqual(a.name, known[k]))
            ++k;
        const bool again = k < known.size() && written[k];
        if (k < known.size() && !again) {
            written[k] = true;
            return true;
        }
        if (++stray > kNamedPerElement)
            return true;
        int line, column;
        node.attributePosition(a, &line, &column);
        find(line, column,
             what + ": attribute '" + a.name + "' " +
                 (again ? "stands again; only the first is read"
                        : "is not read" + suggestion(a.name, known)));
        return true;
    });
    if (stray > kNamedPerElement)
        find(node, what + ": " + std::to_string(stray - kNamedPerElement) +
                       " more attributes of it are not read");
}

void SceneCheck::unknownElement(const XmlNode& child, const std::vector<const char*>& here,
                                const std::string& parent) {
    const std::string name = child.name();
    std::string body = "element '" + name + "' is not read";
    // A surface reads only the child named like its type.
    if (parent.rfind("surface", 0) == 0 && !here.empty()) {
        find(child, body + suggestion(name, here) + ": a '" + here.front() +
                        "' surface reads only its '" + here.front() + "' element");
        return;
    }
    // Known elsewhere: say where it belongs.
    if (isOneOf(name.c_str(), surfaceTypes())) {
        find(child, body + " here; it belongs inside a surface of type '" + name + "'");
        return;
    }
    for (const Rule& r : rules())
        if (isOneOf(name.c_str(), r.children)) {
            find(child, body + " here; it belongs inside '" + r.name + "'");
            return;
        }
    find(child, body + suggestion(name, here) + "; it is ignored with everything in it");
}

void SceneCheck::checkSurfaces(const XmlNode& geometry) {
    const int n = geometry.nChildNode("surface");
    std::vector<std::string> bodies;
    for (int i = 0; i < n; ++i) {
        const XmlNode s = geometry.getChildNode("surface", i);
        const char* type = s.getAttribute("type");
        const SurfaceKindTable::Row* row = SurfaceKindTable::find(type);
        if (!row)
            continue;
        bodies.clear();
        row->check(s.getChildNode(type), camera_.position, bodies);
        const std::string what = "surface " + std::to_string(i + 1) + " (" + type + ")";
        for (const std::string& body : bodies)
            find(s, what + ": " + body);
    }
}
