#pragma once

#include "geometry/VectorT.h"
#include "io/ElementPlace.h"
#include "io/SurfaceKindTable.h"

#include <array>
#include <cassert>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct ElementSource;
class MessageSink;
class Shader;
class Surface;
class SurfaceList;
class TriangleSoup;
class XmlNode;

/// One typed surface element on its way into the scene, as its row's build
/// function sees it: the element's values, read by the row's attribute types
/// (a build function is only called once every required one has been read),
/// the material table its references resolve in, and the scene it adds to.
/// Messages about the element name it where it stands in the file.
class SurfaceBuild {
public:
    /// What the loader lends a build: its scene, its material table, where
    /// messages go, and the scene file's path (for files named relative to it).
    struct Target {
        SurfaceList& scene;
        std::vector<Shader*>& materials;
        MessageSink& sink;
        const char* scenePath;
        /// Whether each surface keeps what its element said (ElementSource),
        /// for a scene that may be written back.
        bool recordSource = false;
    };

    /// The most attributes a row may have: the values are kept in place, so
    /// that a surface costs no allocation of its own on the way in.
    static constexpr std::size_t kMaxAttributes = 16;

    SurfaceBuild(const SurfaceKindTable::Row& row, const XmlNode& element, ElementPlace& place,
                 const Target& target);

    /// Reads every required attribute of the row by its type, in order, up to
    /// the first that cannot be read. False then, `problem` saying which (and
    /// failedAttribute() naming it). A value read only in part gets a note.
    bool read(std::string& problem);
    const char* failedAttribute() const { return failed_; }

    /// The values read, by attribute name (of the row, of the right type).
    Vec3 vector(const char* name) const;
    double number(const char* name) const;
    int integer(const char* name) const;
    const char* text(const char* name) const;
    /// The element itself, for its optional attributes.
    const XmlNode& element() const { return element_; }

    /// The material the reference attribute `name` names; null, with the
    /// warning that the surface is skipped, when it names none.
    Shader* material(const char* name);
    /// The material at `id`: null when the id is negative, beyond the table or
    /// names an empty entry.
    Shader* materialAt(int id) const;
    /// "attribute 'NAME' = ID names no material (...)", with the ids the table
    /// holds materials at.
    std::string noMaterial(const char* attribute, int id) const;
    /// A file the element names: one named relative to the working directory
    /// that is not there is looked for next to the scene file, so scenes open
    /// from any directory. `tried`, when given, receives every path looked at,
    /// as absolute paths, in order.
    std::string filePath(const char* name, std::vector<std::string>* tried = nullptr) const;

    /// Adds the surface, which the scene then owns, under the row's name.
    void add(Surface* surface);
    /// Adds the mesh read from `file`, whose first vertex stood at `placed`
    /// after its scale and position (see ElementSource).
    void add(TriangleSoup* mesh, const std::string& file, const Vec3& placed);
    /// "...: PROBLEM; CONSEQUENCE." about this element, at `attribute` when given.
    void warn(const std::string& problem, const char* consequence, const char* attribute = nullptr);
    /// A note about this element, which the console does not show.
    void note(const std::string& body, const char* attribute = nullptr);

    std::vector<Shader*>& materials() { return target_.materials; }
    MessageSink& sink() { return target_.sink; }

private:
    /// What the element said: every attribute of the row that it has.
    std::shared_ptr<ElementSource> recordedSource() const;
    /// One read value; which member holds it follows the attribute's type
    /// (a number is xyz[0]). Nothing reads it before read() has filled it.
    struct Value {
        double xyz[3];
        int integer;
        const char* text;
    };
    const Value& value(const char* name, SurfaceKindTable::ValueType a,
                       SurfaceKindTable::ValueType b) const;
    std::size_t position(const char* name) const;

    const SurfaceKindTable::Row& row_;
    const XmlNode& element_;
    ElementPlace& place_;
    Target target_;
    const char* failed_ = nullptr;
    std::array<Value, kMaxAttributes> values_; ///< by position in row_.attributes
};

// The values are asked for a few times a surface, of files with a great many:
// inline, a lookup costs a few comparisons of pointers.

inline std::size_t SurfaceBuild::position(const char* name) const {
    const std::span<const SurfaceKindTable::Attribute> attributes = row_.attributes;
    // The build functions name attributes by the very literals of the table
    // beside them, so the pointer mostly finds it; the text decides otherwise.
    for (std::size_t k = 0; k < attributes.size(); ++k)
        if (attributes[k].name == name)
            return k;
    std::size_t k = 0;
    while (k < attributes.size() && std::strcmp(attributes[k].name, name) != 0)
        ++k;
    return k;
}

inline const SurfaceBuild::Value& SurfaceBuild::value(const char* name,
                                                      SurfaceKindTable::ValueType a,
                                                      SurfaceKindTable::ValueType b) const {
    const std::size_t k = position(name);
    // A build function asks only for what its own row reads.
    assert(k < row_.attributes.size() && !row_.attributes[k].optional);
    assert(row_.attributes[k].type == a || row_.attributes[k].type == b);
    return values_[k];
}

inline Vec3 SurfaceBuild::vector(const char* name) const {
    using T = SurfaceKindTable::ValueType;
    const double* xyz = value(name, T::Vector, T::Colour).xyz;
    return Vec3(xyz[0], xyz[1], xyz[2]);
}

inline double SurfaceBuild::number(const char* name) const {
    using T = SurfaceKindTable::ValueType;
    return value(name, T::Number, T::Number).xyz[0];
}

inline int SurfaceBuild::integer(const char* name) const {
    using T = SurfaceKindTable::ValueType;
    return value(name, T::Integer, T::Material).integer;
}

inline const char* SurfaceBuild::text(const char* name) const {
    using T = SurfaceKindTable::ValueType;
    return value(name, T::Text, T::FileName).text;
}
