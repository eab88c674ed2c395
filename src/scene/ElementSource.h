#pragma once

#include "geometry/VectorT.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// What one element of a scene file said, as the loader read it: the values
/// of the attributes it read, as written (entities replaced), by the names the
/// format gives them. A scene written back uses these very texts for every
/// value that has not changed since, so that what was not touched reads back
/// to the same bits.
class SourceAttributes {
public:
    /// Records `value` under `name`; a name recorded before keeps its value,
    /// as the loader reads the first attribute of a name.
    void add(const char* name, const char* value);
    /// The text recorded under `name` (ASCII case aside); null when none was.
    const std::string* find(const char* name) const;
    bool empty() const { return items_.empty(); }
    /// The recorded pairs, in the order they were added.
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

/// What the loader records of one surface element beyond its type: the
/// attributes of its typed child, and for a mesh the file read and how its
/// vertices stood when the loader was done with them, so that a later move
/// can be told apart and measured.
struct ElementSource {
    SourceAttributes attributes;
    /// A mesh's file as it was opened, made absolute; empty for other kinds.
    std::string file;
    /// A mesh's first vertex after `scale` and `position`, before any
    /// `translation`: where a move is measured from.
    Vec3 placed;
    /// Fingerprint of a mesh's vertices as loaded (vertexPrint).
    std::uint64_t vertexPrint = 0;

    /// A fingerprint of the vertices' bits: equal arrays give equal prints,
    /// and a moved mesh (any bit of any vertex) another one.
    static std::uint64_t print(const std::vector<Vec3>& vertices);
};
