#include "render/SceneSnapshot.h"

#include "parallel/ParallelFor.h"
#include "render/PhongShader.h"
#include "scene/Checkerboard.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/SuperEllipsoid.h"
#include "scene/SuperHyperboloid.h"
#include "scene/SuperToroid.h"
#include "scene/Torus.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <unordered_map>

namespace {

// Triangles a thread copies at a time, at least.
constexpr std::size_t kTrianglesPerChunk = 16384;

/// The copied table's material for each of the document's.
using MaterialMap = std::unordered_map<const Shader*, Shader*>;

/// The copy of `material`; false when it is not in the table (a null one
/// stays null).
bool copied(const MaterialMap& map, const Shader* material, Shader*& copy) {
    if (!material) {
        copy = nullptr;
        return true;
    }
    const auto at = map.find(material);
    if (at == map.end())
        return false;
    copy = at->second;
    return true;
}

template <class Kind> std::unique_ptr<Surface> same(const Surface& s) {
    return std::make_unique<Kind>(static_cast<const Kind&>(s));
}

/// A copy of `s` as its kind, its materials the copied table's; null for
/// what is not copied (a mesh's triangle comes with its mesh).
std::unique_ptr<Surface> copyOf(const Surface& s, const MaterialMap& map) {
    std::unique_ptr<Surface> copy;
    switch (s.kind()) {
    case SurfaceKind::Sphere:
        copy = same<Sphere>(s);
        break;
    case SurfaceKind::Plane:
        copy = same<Plane>(s);
        break;
    case SurfaceKind::Checkerboard: {
        copy = same<Checkerboard>(s);
        Shader* second = nullptr;
        if (!copied(map, static_cast<const Checkerboard&>(s).shader2, second))
            return nullptr;
        static_cast<Checkerboard&>(*copy).setShader2(second);
        break;
    }
    case SurfaceKind::Torus:
        copy = same<Torus>(s);
        break;
    case SurfaceKind::SuperEllipsoid:
        copy = same<SuperEllipsoid>(s);
        break;
    case SurfaceKind::SuperHyperboloid:
        copy = same<SuperHyperboloid>(s);
        break;
    case SurfaceKind::SuperToroid:
        copy = same<SuperToroid>(s);
        break;
    case SurfaceKind::Triangle:
    case SurfaceKind::List:
    case SurfaceKind::Custom:
        return nullptr;
    }
    Shader* material = nullptr;
    if (!copied(map, s.ownShader(), material))
        return nullptr;
    copy->setShader(material);
    return copy;
}

/// A copy of `mesh` with triangles of its own, made on up to `threads`
/// threads; null when a material of it is not in the table.
std::unique_ptr<TriangleSoup> copyOf(const TriangleSoup& mesh, const MaterialMap& map,
                                     unsigned threads) {
    auto copy = std::make_unique<TriangleSoup>();
    copy->vertices = mesh.vertices;
    copy->normals = mesh.normals;
    copy->materials = mesh.materials;
    for (ActMaterial& run : copy->materials)
        if (!copied(map, run.shader, run.shader))
            return nullptr;
    if (!copied(map, mesh.defaultShader, copy->defaultShader))
        return nullptr;
    copy->boundingBox = mesh.boundingBox;
    copy->boundingBoxValid = mesh.boundingBoxValid;
    copy->lastTranslation = mesh.lastTranslation;
    // A million triangles are a million allocations: made on every thread
    // they take a sixth of the time (bench/SceneSnapshotBench).
    const std::size_t n = mesh.triangles.size();
    copy->triangles.resize(n);
    TriangleSoup* const owner = copy.get();
    parallelChunks(n, kTrianglesPerChunk, threads, [&](std::size_t, std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k) {
            const Triangle& t = *mesh.triangles[k];
            copy->triangles[k] = new Triangle(owner, t.vertexIndices, t.normalIndices, int(k));
        }
    });
    return copy;
}

/// The materials of `from`, in order, into `to`; false for one that is not a
/// PhongShader.
bool copyMaterials(const std::vector<Shader*>& from, std::vector<Shader*>& to, MaterialMap& map) {
    to.reserve(from.size());
    for (const Shader* s : from) {
        Shader* copy = nullptr;
        if (s) {
            const auto* phong = dynamic_cast<const PhongShader*>(s);
            if (!phong)
                return false;
            copy = new PhongShader(*phong);
        }
        // Owned by the table from here on, whatever happens next.
        to.push_back(copy);
        if (s)
            map.emplace(s, copy);
    }
    return true;
}

/// The surfaces of `from` into `to`, element by element: each element one
/// surface, or one mesh whose triangles stand together in the mesh's order.
bool copySurfaces(const SurfaceList& from, SurfaceList& to, const MaterialMap& map,
                  unsigned threads) {
    const std::size_t n = from.surfaces.size();
    std::size_t mesh = 0; // the next of from.triangleSoups, which come in element order
    for (std::size_t k = 0; k < from.elements.size(); ++k) {
        const std::size_t first = from.elements[k].first;
        const std::size_t end = k + 1 < from.elements.size() ? from.elements[k + 1].first : n;
        if (first > end || end > n)
            return false;
        const std::string& type = from.elements[k].type;
        const Surface* s = first < end ? from.surfaces[first].get() : nullptr;
        if (!s || s->kind() == SurfaceKind::Triangle) {
            if (mesh == from.triangleSoups.size())
                return false;
            const TriangleSoup& soup = *from.triangleSoups[mesh++];
            if (soup.triangles.size() != end - first)
                return false;
            for (std::size_t p = first; p < end; ++p)
                if (from.surfaces[p].get() != soup.triangles[p - first])
                    return false;
            std::unique_ptr<TriangleSoup> copy = copyOf(soup, map, threads);
            if (!copy)
                return false;
            to.addSurface(copy.release(), type);
            continue;
        }
        std::unique_ptr<Surface> copy = end - first == 1 ? copyOf(*s, map) : nullptr;
        if (!copy)
            return false;
        to.addSurface(copy.release(), type);
    }
    // Surfaces of no element, or meshes of none, are not copied.
    return to.surfaces.size() == n && mesh == from.triangleSoups.size();
}

std::unique_ptr<Light> copyOf(const Light& light) {
    switch (light.kind()) {
    case LightKind::Point:
        return std::make_unique<PointLight>(static_cast<const PointLight&>(light));
    case LightKind::Directional:
        return std::make_unique<DirectionalLight>(static_cast<const DirectionalLight&>(light));
    }
    return nullptr;
}

} // namespace

std::unique_ptr<SceneSnapshot> SceneSnapshot::of(const SceneDocument& document) {
    std::unique_ptr<SceneSnapshot> snapshot(new SceneSnapshot);
    SceneDocument& copy = snapshot->document_;
    MaterialMap map;
    if (!copyMaterials(document.materials(), copy.materials(), map) ||
        !copySurfaces(document.scene(), copy.scene(), map, document.tracer().threadCount()))
        return nullptr;
    const SurfaceList& scene = document.scene();
    copy.scene().boundingBox = scene.boundingBox;
    copy.scene().acceleratorType = scene.acceleratorType;

    const Raytracer& tracer = document.tracer();
    Raytracer& tracerCopy = copy.tracer();
    tracerCopy.camera = tracer.camera;
    tracerCopy.backgroundColor = tracer.backgroundColor;
    for (const auto& light : tracer.lights)
        tracerCopy.lights.push_back(copyOf(*light));
    tracerCopy.setSamplesPerSide(tracer.samplesPerSide());
    tracerCopy.setThreadCount(tracer.threadCount());
    // Of no thread, so that the thread the copy is used on may also destroy it.
    tracerCopy.moveToThread(nullptr);
    return snapshot;
}
