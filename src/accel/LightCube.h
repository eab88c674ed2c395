#pragma once

#include "geometry/Ray.h"

#include <cstdint>
#include <vector>

class PreparedScene;

/// The light buffer of one point light: a cube of directions around the light,
/// each face a grid of cells, each cell the list of primitives that may lie
/// between the light and a point seen from the light through that cell,
/// nearest to the light first. A shadow ray towards the light then needs one
/// cell and the few primitives in it that are nearer to the light than the
/// ray's origin, instead of a walk through the hierarchy.
///
/// Exactness. A ray is handled only if it ends within `tolerance` (each
/// component) of the apex: origin + tmax * direction, as a point light's shadow
/// ray does up to rounding. Every point of such a segment that lies at least r0
/// from the apex is seen from the apex within a tiny angle (tolerance / r0, plus
/// rounding) of the direction to the origin; the primitives (their padded
/// boxes, or for a triangle the region its tolerance accepts, padded alike)
/// are rasterised onto the faces widened by that angle, so the origin's cell
/// lists every primitive the segment can meet there. Primitives within r0 of
/// the apex, and those so wide that they would fill many cells, are tested for
/// every ray.
/// Rays the cube cannot vouch for (origin too far out or too near the apex, an
/// empty or backwards interval) are left to the caller.
class LightCube {
public:
    enum class Answer { Blocked, Clear, Unknown };

    LightCube(const PreparedScene& scene, const Vec3& apex, double tolerance);
    LightCube(const LightCube&) = delete;
    LightCube& operator=(const LightCube&) = delete;

    /// For a ray whose end point (origin + tmax * direction) lies within the
    /// tolerance of the apex: whether anything blocks it in the interval of
    /// `search` (an any-hit search, which the primitives are offered to).
    template <class Search> Answer occluded(const Ray& ray, Search& search) const;

    /// False when the scene defeats the cube (too many wide leaves or cell
    /// entries); then every answer is Unknown.
    bool usable() const { return usable_; }
    size_t memoryBytes() const;

    /// Calls visit(face, nu, nv, u0, u1, v0, v1) for each face with cells:
    /// face 2 f + s looks along axis f (s = 1: negative), in coordinates
    /// (u, v) = (w_b, w_c) / |w_f| with b, c the axes after f.
    template <class Visit> void forEachFace(Visit&& visit) const {
        for (int k = 0; k < 6; ++k)
            if (faces_[k].nu)
                visit(k, faces_[k].nu, faces_[k].nv, faces_[k].u0, faces_[k].u1, faces_[k].v0,
                      faces_[k].v1);
    }

private:
    /// A primitive of the prepared scene placed around the apex.
    struct Item {
        double distance; ///< from the apex to its box, rounded down
        uint32_t id;     ///< primitive id
    };
    /// One face: the grid over the part [u0, u1] x [v0, v1] of its coordinates
    /// (u, v) = (w_b, w_c) / (sign * w_f) that any leaf covers.
    struct Face {
        double u0 = 0, u1 = -1, v0 = 0, v1 = -1;
        double su = 0, sv = 0; ///< cells per unit of u and of v
        int nu = 0, nv = 0;
        uint32_t firstCell = 0;
    };

    const PreparedScene& scene_;
    Vec3 apex_;
    double tolerance_ = 0;
    double reach_ = 0;       ///< bound on the distance from the apex of a ray's exact end point
    double nearRadius_ = 0;  ///< r0
    double originLimit_ = 0; ///< largest |origin.x| + |origin.y| + |origin.z| handled
    bool usable_ = true;
    std::vector<Item> items_;
    std::vector<uint32_t> always_; ///< items near the apex or too wide for cells
    Face faces_[6];
    /// A cell's entry: the item and its distance, so that the scan of a cell
    /// reads the items it stops at from one array.
    struct Entry {
        float distance; ///< the item's, rounded down
        uint32_t item;
    };
    /// cell k lists cellEntries_[cellStart_[k] ... cellStart_[k+1])
    std::vector<uint32_t> cellStart_;
    std::vector<Entry> cellEntries_;
};
