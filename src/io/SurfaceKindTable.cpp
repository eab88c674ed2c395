#include "io/SurfaceKindTable.h"

#include "io/InputFile.h"
#include "io/NumberReader.h"
#include "io/SurfaceBuild.h"
#include "io/XmlNode.h"
#include "scene/Checkerboard.h"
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
constexpr Attribute kCheckerboard[] = {{"pos", kVector},           {"pos1", kVector},
                                       {"pos2", kVector},          {"materialId1", kMaterial},
                                       {"materialId2", kMaterial}, {"xRaster", kInteger},
                                       {"yRaster", kInteger}};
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
                                   {"mtl", ValueType::Text, true}};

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
    b.add(mesh);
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
    Vec3 pos, pos1, pos2;
    if (readVector(e, "pos", pos) && readVector(e, "pos1", pos1) && readVector(e, "pos2", pos2))
        checkLitSide(pos, cross(pos1 - pos, pos2 - pos), eye, true, findings);
}

/// For the kinds whose every value is as good as any other: the check of their
/// attribute names is all there is to say.
void checkNothingMore(const XmlNode&, const Vec3&, std::vector<SurfaceKindTable::Finding>&) {}

constexpr SurfaceKindTable::Row kRows[] = {
    {"sphere", SurfaceKind::Sphere, kSphere, buildSphere, checkNothingMore, nullptr},
    {"plane", SurfaceKind::Plane, kPlane, buildPlane, checkPlane, nullptr},
    {"checkerboard", SurfaceKind::Checkerboard, kCheckerboard, buildCheckerboard, checkCheckerboard,
     nullptr},
    {"torus", SurfaceKind::Torus, kTorus, buildTorus, checkNothingMore, nullptr},
    {"superEllipsoid", SurfaceKind::SuperEllipsoid, kSuperquadric,
     buildSuperquadric<SuperEllipsoid>, checkNothingMore, nullptr},
    {"superHyperboloid", SurfaceKind::SuperHyperboloid, kSuperquadric,
     buildSuperquadric<SuperHyperboloid>, checkNothingMore, nullptr},
    {"superToroid", SurfaceKind::SuperToroid, kSuperToroid, buildSuperToroid, checkNothingMore,
     nullptr},
    {"meshfile", SurfaceKind::Triangle, kMeshfile, buildMesh, checkNothingMore, nullptr},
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
