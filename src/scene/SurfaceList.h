#pragma once

#include "scene/AcceleratorType.h"
#include "scene/ElementSource.h"
#include "scene/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Accelerator;
class TriangleSoup;
struct RayCounters;

/// The scene container: owns every surface (each triangle of every mesh
/// included) and every mesh, keeps their joint box, answers the tracer's
/// nearest-hit and shadow queries and cycles the preview's selection. For the
/// span of one render it also owns the chosen acceleration structure.
class SurfaceList : public Surface {
public:
    AABBox boundingBox;
    AcceleratorType acceleratorType = NO_ACCELERATION;
    std::unique_ptr<Accelerator> accelerator;
    /// Where the point lights of the coming render are, set by the tracer
    /// before initAccelerator: the light buffer prepares a cube of directions
    /// around each, so that it is complete, and read-only, before tracing.
    std::vector<Vec3> lightPositions;
    /// Threads the structure of the coming render may build with, set by the
    /// tracer before initAccelerator (the structure is the same for any number).
    unsigned buildThreads = 1;
    std::vector<std::unique_ptr<Surface>> surfaces;
    std::vector<std::unique_ptr<TriangleSoup>> triangleSoups;

    /// One addSurface call: one surface as the scene file gave it (a mesh is
    /// one, its triangles the consecutive positions from `first`), with its
    /// type as the file writes it ("sphere", "meshfile", ...; empty when the
    /// caller named none). In call order, so the index of an element is the
    /// surface's index among those the loader created, in file order.
    struct Element {
        std::uint32_t first; ///< its first position in `surfaces`
        std::string type;
        /// Its place in `triangleSoups` when it is a mesh, else -1.
        std::int32_t mesh = -1;
        /// What the scene file said of it, when a loader recorded that.
        std::shared_ptr<const ElementSource> source = nullptr;
    };
    std::vector<Element> elements;

    SurfaceList();
    ~SurfaceList() override;

    /// Takes ownership of `s` and grows the box by its box; `type` names the
    /// element it came from.
    void addSurface(Surface* s, std::string type = {});
    /// Takes ownership of the mesh; its triangles join `surfaces`.
    void addSurface(TriangleSoup* m, std::string type = {});
    void removeAllSurfaces();
    /// The index in `elements` of the element position `p` of `surfaces`
    /// belongs to, or elements.size() when no element holds it (surfaces put
    /// into the list by other means than addSurface).
    std::size_t elementAt(std::uint32_t p) const;

    /// Builds the structure of one render. Also brings `boundingBox` up to date,
    /// so surfaces moved in the preview since loading are not culled by the
    /// box pre-test.
    void initAccelerator(AcceleratorType type);
    void clearAccelerator();

    /// Recomputes `boundingBox` from the current boxes of all surfaces (on
    /// `buildThreads` threads).
    void updateBoundingBox();

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    /// Whether anything blocks the ray in (tmin, tmax); only the answer counts.
    bool intersectShadow(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const;
    /// intersectShadow's answer alone, found by the first surface met that
    /// blocks the ray rather than the nearest one: for the shadow rays of a
    /// render nobody watches (the loop stops at the first surface hit, the
    /// structures at the first primitive, Accelerator::occluded).
    bool occluded(const Ray& ray, double tmin, double tmax) const;
    /// occluded() by the plain in-order loop (no box pre-test, no accelerator).
    bool occludedAll(const Ray& ray, double tmin, double tmax) const;
    /// intersect and intersectShadow with the same answers, adding what the
    /// query costs to `counters` (the structure's counting walk, or for the
    /// plain loop one primitive test per surface).
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                   RayCounters& counters) const;
    bool intersectShadow(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                         RayCounters& counters) const;
    /// The box pre-test of intersect: whether the ray's line meets the scene
    /// box. An axis along which every surface lies in one plane (a box of zero
    /// extent there) is widened a little first: the strict slab test would
    /// otherwise reject every ray, and the flat scene would not be seen.
    bool boxAdmits(const Ray& ray) const;
    /// The plain in-order nearest-hit loop (no box pre-test, no accelerator);
    /// ctx.t must hold tmax on entry. The reference every accelerator must match.
    bool intersectAll(const Ray& ray, double tmin, TracingContext& ctx) const;

    Surface* selectNext();

    AABBox getAABB() const override { return boundingBox; }
    void renderGL() const override;
    void translate(float x, float y, float z) override;
    void rotate(float x, float y, float z) override;
    void getTranslation(float* x, float* y, float* z) const override;
    void getRotation(int* x, int* y, int* z) const override;

private:
    bool addingMesh_ = false; ///< while a mesh hands its triangles over
};
