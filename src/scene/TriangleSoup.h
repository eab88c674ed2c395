#pragma once

#include "geometry/AABBox.h"
#include "geometry/VectorT.h"

#include <iosfwd>
#include <list>
#include <string>
#include <vector>

class MessageSink;
class Shader;
class SurfaceList;
class Triangle;

/// A run of consecutive triangles sharing one material.
struct ActMaterial {
    Shader* shader = nullptr; ///< owned by the shared material table
    int firstTriangle = 0;    ///< index of the run's first triangle
    int endTriangle = 0;      ///< one past its last; no lookup reads it
};

/// How a mesh file is read: where the reader's messages go (null: the console,
/// summary on standard output and messages on the error stream), and what its
/// material libraries' transparency lines mean.
struct MeshReadOptions {
    enum class Mtl {
        Classic,  ///< d and Tr both give the refractive weight; an Ni alone makes glass
        Standard, ///< d is opacity, Tr transparency; Ni only for a transparent material
    };
    MessageSink* sink = nullptr;
    Mtl mtl = Mtl::Classic;
    /// The caller has already warned, with its own place, that the file cannot
    /// be opened: the reader's "could not read" line then only echoes that.
    bool unreadableReported = false;
};

/// A triangle mesh: vertex positions and normals stored once and shared by
/// index, the triangles, and the material runs that give each triangle its
/// material. Drawing, selection and moves act on the mesh as a whole.
class TriangleSoup {
public:
    /// Name-to-material entry used while a mesh file is read.
    struct MaterialNode {
        char name[1024] = {};
        Shader* shader = nullptr;
    };

    std::vector<Vec3> vertices;
    std::vector<Vec3> normals; ///< as read, not normalised
    std::vector<Triangle*> triangles;
    std::vector<ActMaterial> materials; ///< file order, firstTriangle non-decreasing
    AABBox boundingBox;
    bool boundingBoxValid = false;
    Shader* defaultShader = nullptr; ///< material outside every run; not owned
    mutable bool drawn = false;      ///< already drawn in the current preview frame
    Vec3 lastTranslation;
    bool selected = false;
    /// The material libraries its file named, as the reader opened them (a
    /// library named twice stands twice): what a change on disk reaches.
    std::vector<std::string> libraries;

    TriangleSoup();
    /// Reads an OBJ file; library materials are appended to `shaders`.
    TriangleSoup(const char* fileName, std::vector<Shader*>* shaders,
                 const MeshReadOptions& options = MeshReadOptions());
    /// Reads OBJ text from a seekable stream (read twice, from where it stands),
    /// with the messages and summary of the file reader; `fileName` names the
    /// text in messages and its folder is where relative `mtllib` names are also
    /// looked for.
    TriangleSoup(std::istream& in, const char* fileName, std::vector<Shader*>* shaders,
                 const MeshReadOptions& options = MeshReadOptions());
    TriangleSoup(const TriangleSoup&) = delete;
    TriangleSoup& operator=(const TriangleSoup&) = delete;
    /// Frees the arrays and runs; the triangles too while no scene has taken them.
    ~TriangleSoup();

    /// Reads an MTL library: each material becomes a PhongShader appended to
    /// `shaders` and an entry of `names`.
    static void loadMaterials(const char* fileName, std::vector<Shader*>* shaders,
                              std::list<MaterialNode>* names,
                              const MeshReadOptions& options = MeshReadOptions());

    /// Hands every triangle to the scene, which owns them from then on.
    void addTrianglesToScene(SurfaceList* list);
    /// Appends a triangle over the given corners (the mesh owns it until handed on).
    Triangle* addTriangle(const int* vertexIndices, const int* normalIndices);

    /// Material of triangle k: the last run starting at or before k, else defaultShader.
    Shader* getShader(int k) const;

    void computeBoundingBox();
    void scale(const Vec3& s);
    void translate(const Vec3& d);
    void translateRelative(const Vec3& p);
    void moveTo(const Vec3& p);
    /// Scales uniformly so that the largest extent becomes 1.
    void unitizeMax();
    /// Scales each axis so that every extent becomes 1.
    void unitize();

    /// Draws the whole mesh once per preview frame (see `drawn`).
    void renderGL() const;

private:
    bool trianglesHandedOver_ = false;
};
