#pragma once

#include "geometry/VectorT.h"
#include "io/ElementPlace.h"
#include "io/SurfaceKindTable.h"

#include <string>
#include <vector>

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
    };

    SurfaceBuild(const SurfaceKindTable::Row& row, const XmlNode& element,
                 const ElementPlace& place, const Target& target);

    /// Reads every required attribute of the row by its type, in order, up to
    /// the first that cannot be read. False then, `problem` saying which.
    bool read(std::string& problem);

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
    /// "attribute 'NAME' = ID names no material (...)", with the table's extent.
    std::string noMaterial(const char* attribute, int id) const;
    /// A file the element names: one named relative to the working directory
    /// that is not there is looked for next to the scene file, so scenes open
    /// from any directory.
    std::string filePath(const char* name) const;

    /// Adds the surface, which the scene then owns, under the row's name.
    void add(Surface* surface);
    void add(TriangleSoup* mesh);
    /// "...: PROBLEM; CONSEQUENCE." about this element.
    void warn(const std::string& problem, const char* consequence);
    /// A note about this element, which the console does not show.
    void note(const std::string& body);

    std::vector<Shader*>& materials() { return target_.materials; }
    MessageSink& sink() { return target_.sink; }

private:
    /// One read value; which member holds it follows the attribute's type.
    struct Value {
        Vec3 vector;
        double number = 0.0;
        int integer = 0;
        const char* text = nullptr;
    };
    const Value& value(const char* name, SurfaceKindTable::ValueType a,
                       SurfaceKindTable::ValueType b) const;

    const SurfaceKindTable::Row& row_;
    const XmlNode& element_;
    const ElementPlace& place_;
    Target target_;
    std::vector<Value> values_; ///< by position in row_.attributes
};
