#include "io/SurfaceKindTable.h"

#include "io/InputFile.h"
#include "io/NumberReader.h"
#include "io/SurfaceBuild.h"
#include "io/SurfaceWrite.h"
#include "io/XmlNode.h"
#include "scene/Checkerboard.h"
#include "scene/ElementSource.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/SuperEllipsoid.h"
#include "scene/SuperHyperboloid.h"
#include "scene/SuperToroid.h"
#include "scene/Torus.h"
#include "scene/TriangleSoup.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

using Attribute = SurfaceKindTable::Attribute;
using ValueType = SurfaceKindTable::ValueType;
constexpr ValueType kVector = ValueType::Vector;
constexpr ValueType kNumber = ValueType::Number;
constexpr ValueType kInteger = ValueType::Integer;
constexpr ValueType kMaterial = ValueType::Material;

// The attributes of each typed child, in the order the loader reads them
// (which decides the attribute a warning names when several are missing).
constexpr Attribute kSphere[] = {
    {"center", kVector}, {"radius", kNumber}, {"materialId", kMaterial}};
constexpr Attribute kPlane[] = {{"pos", kVector}, {"normal", kVector}, {"materialId", kMaterial}};
// A board's `normal` is what a board moved or turned in the window keeps:
// its plane no longer follows pos1 and pos2 then (see buildCheckerboard).
constexpr Attribute kCheckerboard[] = {{"pos", kVector},           {"pos1", kVector},
                                       {"pos2", kVector},          {"materialId1", kMaterial},
                                       {"materialId2", kMaterial}, {"xRaster", kInteger},
                                       {"yRaster", kInteger},      {"normal", kVector, true}};
constexpr Attribute kTorus[] = {
    {"position", kVector}, {"c", kNumber}, {"a", kNumber}, {"materialId", kMaterial}};
constexpr Attribute kSuperquadric[] = {
    {"position", kVector}, {"a", kNumber}, {"b", kNumber}, {"c", kNumber},
    {"p", kNumber},        {"q", kNumber}, {"r", kNumber}, {"materialId", kMaterial}};
constexpr Attribute kSuperToroid[] = {
    {"position", kVector}, {"a", kNumber}, {"b", kNumber}, {"c", kNumber},
    {"p", kNumber},        {"q", kNumber}, {"r", kNumber}, {"m", kNumber},
    {"n", kNumber},        {"d", kNumber}, {"e", kNumber}, {"materialId", kMaterial}};
constexpr Attribute kMeshfile[] = {{"position", kVector},
                                   {"scale", kVector},
                                   {"materialId", kMaterial},
                                   {"unitize", kInteger},
                                   {"filename", ValueType::FileName},
                                   {"mtl", ValueType::Text, true},
                                   {"translation", kVector, true}};

static_assert(std::size(kSuperToroid) <= SurfaceBuild::kMaxAttributes &&
              std::size(kMeshfile) <= SurfaceBuild::kMaxAttributes);

/// Gives `surface` the material of `materialId` and adds it; drops it when
/// that names no material.
void addWithMaterial(SurfaceBuild& b, Surface* surface) {
    Shader* shader = b.material("materialId");
    if (!shader) {
        delete surface;
        return;
    }
    surface->setShader(shader);
    b.add(surface);
}

void buildSphere(SurfaceBuild& b) {
    addWithMaterial(b, new Sphere(b.vector("center"), b.number("radius")));
}

void buildPlane(SurfaceBuild& b) {
    addWithMaterial(b, new Plane(b.vector("pos"), b.vector("normal")));
}

void buildCheckerboard(SurfaceBuild& b) {
    Shader* first = b.material("materialId1");
    Shader* second = first ? b.material("materialId2") : nullptr;
    if (!second)
        return;
    auto* board = new Checkerboard(b.vector("pos"), b.vector("pos1"), b.vector("pos2"),
                                   b.integer("xRaster"), b.integer("yRaster"));
    // Taken as written, not scaled: the normal the board had when it was saved.
    if (const char* normal = b.element().getAttribute("normal")) {
        float n[3];
        if (NumberReader::readFloats(normal, n, 3) == 3)
            board->normal = Vec3(double(n[0]), double(n[1]), double(n[2]));
        else
            b.warn("attribute 'normal' is not three numbers",
                   "the normal is (pos1 - pos) x (pos2 - pos)", "normal");
    }
    board->setShader(first);
    board->setShader2(second);
    b.add(board);
}

void buildTorus(SurfaceBuild& b) {
    addWithMaterial(b, new Torus(b.vector("position"), b.number("c"), b.number("a")));
}

template <class Kind> void buildSuperquadric(SurfaceBuild& b) {
    addWithMaterial(b, new Kind(b.vector("position"), b.number("a"), b.number("b"), b.number("c"),
                                b.number("p"), b.number("q"), b.number("r")));
}

void buildSuperToroid(SurfaceBuild& b) {
    addWithMaterial(b, new SuperToroid(b.vector("position"), b.number("a"), b.number("b"),
                                       b.number("c"), b.number("p"), b.number("q"), b.number("r"),
                                       b.number("m"), b.number("n"), b.number("d"), b.number("e")));
}

/// Which meaning the libraries' transparency lines have: the optional `mtl`.
MeshReadOptions::Mtl mtlReading(SurfaceBuild& b) {
    const char* mtl = b.element().getAttribute("mtl");
    if (!mtl || std::strcmp(mtl, "classic") == 0)
        return MeshReadOptions::Mtl::Classic;
    if (std::strcmp(mtl, "standard") == 0)
        return MeshReadOptions::Mtl::Standard;
    b.warn(std::string("attribute 'mtl' = '") + mtl + "' is neither 'standard' nor 'classic'",
           "the classic reading applies", "mtl");
    return MeshReadOptions::Mtl::Classic;
}

/// Read, unitize, scale, move, then the default material: looked up after the
/// file's libraries have grown the table.
void buildMesh(SurfaceBuild& b) {
    MeshReadOptions options;
    options.sink = &b.sink();
    options.mtl = mtlReading(b);
    std::vector<std::string> tried;
    const std::string file = b.filePath(b.text("filename"), &tried);
    if (!InputFile::canOpen(file.c_str())) {
        std::string where;
        for (std::size_t k = 0; k < tried.size(); ++k)
            where += (k == 0                  ? ""
                      : k + 1 == tried.size() ? " and "
                                              : ", ") +
                     ("'" + tried[k] + "'");
        b.warn("mesh file '" + file + "' cannot be read (looked for at " + where + ")",
               "the mesh is empty", "filename");
        options.unreadableReported = true;
    }
    auto* mesh = new TriangleSoup(file.c_str(), &b.materials(), options);
    if (b.integer("unitize") != 0)
        mesh->unitizeMax();
    mesh->scale(b.vector("scale"));
    mesh->translate(b.vector("position"));
    const Vec3 placed = mesh->vertices.empty() ? Vec3() : mesh->vertices.front();
    // After everything else: the move the mesh was given in the window.
    if (const char* moved = b.element().getAttribute("translation")) {
        float t[3];
        if (NumberReader::readFloats(moved, t, 3) == 3)
            mesh->translate(Vec3(double(t[0]), double(t[1]), double(t[2])));
        else
            b.warn("attribute 'translation' is not three numbers", "the mesh is not moved",
                   "translation");
    }
    const int id = b.integer("materialId");
    mesh->defaultShader = b.materialAt(id);
    bool unlit = !mesh->defaultShader && !mesh->triangles.empty() &&
                 (mesh->materials.empty() || mesh->materials.front().firstTriangle > 0);
    for (const ActMaterial& run : mesh->materials)
        unlit = unlit || !run.shader;
    if (unlit) {
        delete mesh;
        b.warn(b.noMaterial("materialId", id) + " for its triangles outside every usemtl run",
               "the mesh is skipped", "materialId");
        return;
    }
    // Harmless here, since every triangle has a library material, but a
    // reference that resolves to nothing all the same.
    if (!mesh->defaultShader)
        b.note(b.noMaterial("materialId", id) +
                   "; no triangle of the mesh needs it, so nothing is missed",
               "materialId");
    b.add(mesh, file, placed);
}

std::string vectorText(const Vec3& v) {
    std::ostringstream s;
    s << "(" << v[0] << ", " << v[1] << ", " << v[2] << ")";
    return s.str();
}

/// Three numbers of an attribute as the loader reads them; false when it
/// cannot (the loader has said so).
bool readVector(const XmlNode& node, const char* name, Vec3& v) {
    float f[3];
    if (NumberReader::readFloats(node.getAttribute(name), f, 3) != 3)
        return false;
    v = Vec3(double(f[0]), double(f[1]), double(f[2]));
    return true;
}

/// A plane's or board's lit side: the tracer shades with the normal as given,
/// never turned towards the viewer, so lights on the camera's side of a
/// surface whose normal points away reach it at more than 90 degrees and add
/// nothing. `normalText` says where the normal comes from; `fix` how to turn it.
void checkLitSide(const Vec3& pos, const Vec3& normal, const Vec3& eye, bool board,
                  std::vector<SurfaceKindTable::Finding>& findings) {
    // Placed where the normal is written: the board's is made of pos1 and pos2.
    const char* const at = board ? "pos1" : "normal";
    if (!std::isfinite(dot(eye, eye)))
        return; // an eye that is not a number sees no side: the camera's finding says so
    const std::string normalText =
        board ? "(pos1 - pos) x (pos2 - pos) = " + vectorText(normal) : vectorText(normal);
    if (dot(normal, normal) == 0.0) {
        findings.push_back(
            {at, "its normal " + normalText + " is zero, so no ray ever hits it" +
                     (board ? "; pos1 - pos and pos2 - pos must not be parallel" : "")});
        return;
    }
    if (dot(normal, eye - pos) >= 0.0)
        return;
    const Vec3 reversed(normal[0] == 0 ? 0.0 : -normal[0], normal[1] == 0 ? 0.0 : -normal[1],
                        normal[2] == 0 ? 0.0 : -normal[2]);
    findings.push_back(
        {at,
         "its lit side faces away from the camera: the normal " + normalText +
             " points away from the eye at " + vectorText(eye) +
             ", so lights on the camera's side leave it in its ambient colour; " +
             (board ? "exchange pos1 and pos2" : "write the normal as " + vectorText(reversed))});
}

void checkPlane(const XmlNode& e, const Vec3& eye,
                std::vector<SurfaceKindTable::Finding>& findings) {
    Vec3 pos, normal;
    if (readVector(e, "pos", pos) && readVector(e, "normal", normal))
        checkLitSide(pos, normal, eye, false, findings);
}

void checkCheckerboard(const XmlNode& e, const Vec3& eye,
                       std::vector<SurfaceKindTable::Finding>& findings) {
    Vec3 pos, pos1, pos2, normal;
    if (!readVector(e, "pos", pos) || !readVector(e, "pos1", pos1) || !readVector(e, "pos2", pos2))
        return;
    // A board's own normal is judged as a plane's is.
    if (e.getAttribute("normal") && readVector(e, "normal", normal))
        checkLitSide(pos, normal, eye, false, findings);
    else
        checkLitSide(pos, cross(pos1 - pos, pos2 - pos), eye, true, findings);
}

/// For the kinds whose every value is as good as any other: the check of their
/// attribute names is all there is to say.
void checkNothingMore(const XmlNode&, const Vec3&, std::vector<SurfaceKindTable::Finding>&) {}

// The write functions give every attribute the value the surface holds now,
// in the order of the table; the writer keeps a value's old text when it still
// reads to that value.

void writeSphere(SurfaceWrite& w) {
    const auto& s = static_cast<const Sphere&>(*w.surface());
    w.vector("center", s.center);
    w.number("radius", s.radius);
    w.material("materialId", s.getShader());
}

/// The plane's normal is made of unit length from what the file says.
Vec3 unitNormal(const Vec3& written) {
    const Plane built(Vec3(), written);
    return built.normal;
}

void writePlane(SurfaceWrite& w) {
    const auto& p = static_cast<const Plane&>(*w.surface());
    w.vector("pos", p.pos);
    w.vector("normal", p.normal, unitNormal);
    w.material("materialId", p.getShader());
}

void writeCheckerboard(SurfaceWrite& w) {
    const auto& c = static_cast<const Checkerboard&>(*w.surface());
    w.vector("pos", c.pos);
    w.vector("pos1", c.pos1);
    w.vector("pos2", c.pos2);
    w.material("materialId1", c.getShader());
    w.material("materialId2", c.shader2);
    w.integer("xRaster", c.xRaster);
    w.integer("yRaster", c.yRaster);
    // The pattern's axes alone make the normal of a board as read; one moved
    // (pos alone moves) or turned (the normal alone turns) keeps its own. A
    // zero of the other sign (a turn by 0 degrees gives -0) is the same normal
    // to every ray.
    const bool ownNormal = !(c.normal == cross(c.pos1 - c.pos, c.pos2 - c.pos));
    if (ownNormal || (w.source() && w.source()->attributes.find("normal")))
        w.vector("normal", c.normal);
}

void writeTorus(SurfaceWrite& w) {
    const auto& t = static_cast<const Torus&>(*w.surface());
    w.vector("position", t.position);
    w.number("c", t.c);
    w.number("a", t.a);
    w.material("materialId", t.getShader());
}

void writeSuperquadricShape(SurfaceWrite& w, const Superquadric& s) {
    w.vector("position", s.position);
    w.number("a", s.a);
    w.number("b", s.b);
    w.number("c", s.c);
    w.number("p", s.p);
    w.number("q", s.q);
    w.number("r", s.r);
}

void writeSuperquadric(SurfaceWrite& w) {
    const auto& s = static_cast<const Superquadric&>(*w.surface());
    writeSuperquadricShape(w, s);
    w.material("materialId", s.getShader());
}

void writeSuperToroid(SurfaceWrite& w) {
    const auto& s = static_cast<const SuperToroid&>(*w.surface());
    writeSuperquadricShape(w, s);
    w.number("m", s.m);
    w.number("n", s.n);
    w.number("d", s.d);
    w.number("e", s.e);
    w.material("materialId", s.getShader());
}

/// A mesh is read again from its file, so its element keeps what it was read
/// with; a move since is the `translation` of its first vertex from where
/// `scale` and `position` placed it (every vertex moves alike).
void writeMesh(SurfaceWrite& w) {
    const TriangleSoup& mesh = *w.mesh();
    const ElementSource* source = w.source();
    if (!source || source->file.empty())
        return w.refuse("a mesh that no scene file named has no file to refer to");
    w.keep("position");
    w.keep("scale");
    w.material("materialId", mesh.defaultShader);
    w.keep("unitize");
    w.fileName("filename", source->file);
    w.keep("mtl");
    if (ElementSource::print(mesh.vertices) == source->vertexPrint || mesh.vertices.empty())
        w.keep("translation");
    else
        w.vector("translation", mesh.vertices.front() - source->placed);
}

constexpr SurfaceKindTable::Row kRows[] = {
    {"sphere", SurfaceKind::Sphere, kSphere, buildSphere, checkNothingMore, writeSphere},
    {"plane", SurfaceKind::Plane, kPlane, buildPlane, checkPlane, writePlane},
    {"checkerboard", SurfaceKind::Checkerboard, kCheckerboard, buildCheckerboard, checkCheckerboard,
     writeCheckerboard},
    {"torus", SurfaceKind::Torus, kTorus, buildTorus, checkNothingMore, writeTorus},
    {"superEllipsoid", SurfaceKind::SuperEllipsoid, kSuperquadric,
     buildSuperquadric<SuperEllipsoid>, checkNothingMore, writeSuperquadric},
    {"superHyperboloid", SurfaceKind::SuperHyperboloid, kSuperquadric,
     buildSuperquadric<SuperHyperboloid>, checkNothingMore, writeSuperquadric},
    {"superToroid", SurfaceKind::SuperToroid, kSuperToroid, buildSuperToroid, checkNothingMore,
     writeSuperToroid},
    {"meshfile", SurfaceKind::Triangle, kMeshfile, buildMesh, checkNothingMore, writeMesh},
};

} // namespace

std::span<const SurfaceKindTable::Row> SurfaceKindTable::rows() {
    return kRows;
}

const SurfaceKindTable::Row* SurfaceKindTable::find(const char* type) {
    if (!type)
        return nullptr;
    for (const Row& r : kRows)
        if (std::strcmp(type, r.xmlName) == 0)
            return &r;
    return nullptr;
}
