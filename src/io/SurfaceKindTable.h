#pragma once

#include "geometry/VectorT.h"
#include "scene/SurfaceKind.h"

#include <span>
#include <string>
#include <vector>

class Surface;
class SurfaceBuild;
class SurfaceWrite;
class XmlNode;

/// Every kind of surface a scene file can name, one row each: its `type`
/// value (also the name of the typed child element that holds its values),
/// the attributes of that child with the syntax of their values, and the
/// functions that build it, check it and write it back. The loader, the scene
/// check and the scene writer know the kinds only from here, so a new kind is
/// its own surface class and one row.
class SurfaceKindTable {
public:
    /// How an attribute's value is written, as sscanf reads it.
    enum class ValueType {
        Vector,   ///< "%f %f %f": x, y, z
        Colour,   ///< "%f %f %f": red, green, blue
        Number,   ///< "%f"
        Integer,  ///< "%d"
        Material, ///< "%d": an index into the material table
        Text,     ///< the text as written
        FileName, ///< the text as written, naming a file
    };

    struct Attribute {
        const char* name;
        ValueType type;
        /// Read only where it stands; every other attribute is required.
        bool optional = false;
    };

    /// Builds the surface of one element into the scene, from values that
    /// have all been read (see SurfaceBuild); says why when it does not.
    using Build = void (*)(SurfaceBuild& build);
    /// One thing the scene check says of an element: the attribute at fault
    /// (null for the element as a whole) and what is wrong, which follows
    /// "surface N (TYPE): ".
    struct Finding {
        const char* attribute;
        std::string body;
    };
    /// What the scene check has to say about one element of the kind beyond
    /// the names of its attributes. `eye` is the camera's position after loading.
    using Check = void (*)(const XmlNode& element, const Vec3& eye, std::vector<Finding>& findings);
    /// Writes the attributes of one element of the kind back, from its
    /// surface as it stands (see SurfaceWrite).
    using Write = void (*)(SurfaceWrite& write);

    struct Row {
        const char* xmlName;
        /// What the surfaces it builds are (a mesh's: its triangles).
        SurfaceKind kind;
        /// The typed child's attributes, required ones in the order they are read.
        std::span<const Attribute> attributes;
        Build build;
        Check check;
        Write write;
    };

    /// The rows in the order the format lists the kinds.
    static std::span<const Row> rows();
    /// The row whose XML name is `type`, compared byte for byte as the format
    /// compares types; null when there is none (or `type` is null).
    static const Row* find(const char* type);
};
