#pragma once

#include "geometry/VectorT.h"
#include "io/SurfaceKindTable.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ElementSource;
class Shader;
class Surface;
class TriangleSoup;

/// One surface element on its way back into a scene file, as its row's write
/// function sees it: the surface as it stands (for a mesh, the mesh), what its
/// element said when it was read, and the attributes written so far. Each
/// value is written with the text it was read from when that text still
/// reads to it, and else as the closest text the format's "%f" reading can
/// give back; so an element that was not changed comes out as it went in.
class SurfaceWrite {
public:
    /// What the writer lends a write: the material table surfaces refer
    /// into, how many of its entries the scene's own materials fill, the
    /// folder of the file being written, and where warnings go.
    struct Target {
        const std::vector<Shader*>& materials;
        int tableEntries;
        std::string folder;
        std::vector<std::string>& warnings;
    };

    /// What the loader builds from a value read: the value itself for most,
    /// a unit vector for a plane's normal.
    using AsBuilt = std::function<Vec3(const Vec3&)>;

    SurfaceWrite(const SurfaceKindTable::Row& row, const Surface* first, const TriangleSoup* mesh,
                 const ElementSource* source, int index, const Target& target);

    const SurfaceKindTable::Row& row() const { return row_; }
    /// The element's first surface; null for a mesh without triangles.
    const Surface* surface() const { return first_; }
    /// The mesh, for a meshfile element; else null.
    const TriangleSoup* mesh() const { return mesh_; }
    /// What the element said when it was read; null for a surface that no
    /// file gave.
    const ElementSource* source() const { return source_; }

    void vector(const char* name, const Vec3& value, const AsBuilt& asBuilt = {});
    void number(const char* name, double value);
    void integer(const char* name, int value);
    /// The id of `shader` in the table: the id written before when it still
    /// names the material.
    void material(const char* name, const Shader* shader);
    /// The source's text for `name`, if the element had one.
    void keep(const char* name);
    /// A file the element names, `file` being where it lies (absolute): the
    /// name written before when it still finds that file from the new
    /// scene's folder, else the path from that folder when the file lies
    /// under it, else the absolute path. Warns when the name written would
    /// find another file from the working directory, which the loader tries
    /// first.
    void fileName(const char* name, const std::string& file);

    /// The element cannot be written: says why, and nothing of it is written.
    void refuse(const std::string& why);
    bool refused() const { return refused_; }
    /// Attributes written, in order: names and texts (not yet escaped).
    const std::vector<std::pair<std::string, std::string>>& attributes() const {
        return attributes_;
    }

private:
    const std::string* sourceText(const char* name) const;
    void put(const char* name, std::string text);
    void warn(const std::string& body);

    const SurfaceKindTable::Row& row_;
    const Surface* first_;
    const TriangleSoup* mesh_;
    const ElementSource* source_;
    int index_; ///< among the scene's surface elements, for messages
    Target target_;
    bool refused_ = false;
    std::vector<std::pair<std::string, std::string>> attributes_;
};
