/*
 * Reads the values of one surface element as its table row describes them, resolves the materials
 * and files it names, and adds the finished surface or mesh to the scene. Values must be read
 * successfully before a build function asks for them by name. When the target asks for it, adding
 * also stores what the element said beside the new scene element, for writing the scene back
 * later.
 */
#include "io/SurfaceBuild.h"

#include "io/AttributeReader.h"
#include "io/InputFile.h"
#include "io/MaterialIds.h"
#include "io/MessageSink.h"
#include "io/XmlNode.h"
#include "scene/ElementSource.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <filesystem>

using ValueType = SurfaceKindTable::ValueType;

SurfaceBuild::SurfaceBuild(const SurfaceKindTable::Row& row, const XmlNode& element,
                           ElementPlace& place, const Target& target)
    : row_(row), element_(element), place_(place), target_(target) {
    // Values are stored by position in the row, so a row longer than this limit needs
    // kMaxAttributes raised first.
    assert(row.attributes.size() <= kMaxAttributes);
}

bool SurfaceBuild::read(std::string& problem) {
    AttributeReader reader(element_);
    for (std::size_t k = 0; k < row_.attributes.size() && !reader.failed(); ++k) {
        const SurfaceKindTable::Attribute& a = row_.attributes[k];
        // Optional attributes leave their slot unfilled; a build function takes them from the
        // element itself.
        if (a.optional)
            continue;
        Value& v = values_[k];
        switch (a.type) {
        case ValueType::Vector:
        case ValueType::Colour: {
            const Vec3 xyz = reader.vector(a.name);
            for (int c = 0; c < 3; ++c)
                v.xyz[c] = xyz[c];
            break;
        }
        case ValueType::Number:
            v.xyz[0] = reader.number(a.name);
            break;
        case ValueType::Integer:
        case ValueType::Material:
            // A material reference is kept as its number here and looked up in the table only when
            // material() is called.
            v.integer = reader.integer(a.name);
            break;
        case ValueType::Text:
        case ValueType::FileName:
            // Only the pointer is kept, so the text behind it must last as long as this object is
            // used.
            v.text = reader.text(a.name);
            break;
        }
    }
    // Comes before the failure check, so values read in part are noted even when a later attribute
    // stops the reading.
    for (const AttributeReader::ShortRead& r : reader.shortReads())
        place_.note(r.body, r.name, true);
    if (reader.failed()) {
        problem = reader.problem();
        failed_ = reader.failedName();
        return false;
    }
    return true;
}

Shader* SurfaceBuild::materialAt(int id) const {
    const std::vector<Shader*>& table = target_.materials;
    if (id < 0 || static_cast<std::size_t>(id) >= table.size())
        return nullptr;
    return table[static_cast<std::size_t>(id)];
}

std::string SurfaceBuild::noMaterial(const char* attribute, int id) const {
    return std::string("attribute '") + attribute + "' = " + std::to_string(id) +
           " names no material (" + MaterialIds::describe(target_.materials) + ")";
}

Shader* SurfaceBuild::material(const char* name) {
    const int id = integer(name);
    Shader* shader = materialAt(id);
    // The warning already says that the surface is skipped, so a build function that gets null
    // must return without adding it.
    if (!shader)
        warn(noMaterial(name, id), "the surface is skipped", name);
    return shader;
}

std::string SurfaceBuild::filePath(const char* name, std::vector<std::string>* tried) const {
    // Records each path before trying it, so failed attempts are listed too, and a path already
    // listed is not repeated.
    auto look = [tried](const std::filesystem::path& path) {
        if (tried) {
            std::error_code ec;
            const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
            const std::string shown = (ec ? path : absolute).lexically_normal().string();
            if (std::find(tried->begin(), tried->end(), shown) == tried->end())
                tried->push_back(shown);
        }
        return InputFile::canOpen(path.c_str());
    };
    const std::filesystem::path written(name);
    if (look(written))
        return name;
    if (written.is_relative()) {
        // For the scene scenes/a.xml, a mesh named m.obj is tried as m.obj and then as
        // scenes/m.obj. An absolute name gets the first try only.
        const std::filesystem::path near =
            std::filesystem::path(target_.scenePath).parent_path() / written;
        if (!near.empty() && look(near))
            return near.string();
    }
    // Nothing could be opened: the name comes back as written, and the caller has to cope with a
    // file that does not open.
    return name;
}

std::shared_ptr<ElementSource> SurfaceBuild::recordedSource() const {
    auto source = std::make_shared<ElementSource>();
    for (const SurfaceKindTable::Attribute& a : row_.attributes)
        source->attributes.add(a.name, element_.getAttribute(a.name));
    return source;
}

void SurfaceBuild::add(Surface* surface) {
    target_.scene.addSurface(surface, row_.xmlName);
    // The record goes to the last element, so it has to follow directly on the addSurface call
    // that appended it.
    if (target_.recordSource)
        target_.scene.elements.back().source = recordedSource();
}

void SurfaceBuild::add(TriangleSoup* mesh, const std::string& file, const Vec3& placed) {
    target_.scene.addSurface(mesh, row_.xmlName);
    if (!target_.recordSource)
        return;
    std::shared_ptr<ElementSource> source = recordedSource();
    std::error_code failed;
    // Stored as an absolute path, so the record still means the same file after the working
    // directory changes.
    const std::filesystem::path absolute = std::filesystem::absolute(file, failed);
    source->file = failed ? file : absolute.lexically_normal().string();
    source->placed = placed;
    source->vertexPrint = ElementSource::print(mesh->vertices);
    target_.scene.elements.back().source = std::move(source);
}

void SurfaceBuild::warn(const std::string& problem, const char* consequence,
                        const char* attribute) {
    place_.warn(problem, consequence, attribute);
}

void SurfaceBuild::note(const std::string& body, const char* attribute) {
    place_.note(body, attribute);
}
