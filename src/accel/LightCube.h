#pragma once

#include "geometry/Ray.h"

#include <cstdint>
#include <utility>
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

    /// What one item covers on one face.
    struct Piece;
    /// How items are projected onto the faces.
    struct Projection {
        double margin;   ///< widening of face coordinates for a segment's angle
        double tau;      ///< pieces start this far from the apex along a face's axis
        double apexSize; ///< the apex's largest coordinate
    };
    /// A cell and an item it lists.
    using CellItem = std::pair<uint32_t, uint32_t>;

    /// The build's steps, in order. The reach, r0 and the origin limit, and
    /// the projection; false when the scene defeats the cube.
    bool measure(Projection& projection);
    /// Every primitive as an item: near the apex (or unbounded) tested always,
    /// otherwise placed by its distance, with its pieces on the faces.
    std::vector<Piece> placeItems(const Projection& projection);
    void placeObject(uint32_t id, const Projection& projection, std::vector<Piece>& pieces);
    void placeTriangle(uint32_t id, const Projection& projection, std::vector<Piece>& pieces);
    /// Distance from the apex to a box relative to it (rounded down); false if
    /// the box is not finite or comes within r0 (then it is tested always).
    bool placeBox(const double* lo, const double* hi, double& distance) const;
    /// Each face's grid over what its pieces cover; returns the cells of all.
    uint32_t layOutFaces(const std::vector<Piece>& pieces);
    template <class Visit> void forEachCell(const Piece& piece, Visit&& visit) const;
    /// The (cell, item) pairs of the pieces; an item that would cover too many
    /// cells is marked wide and tested always. False when the scene needs
    /// more entries, or more items tested always, than the cube allows.
    bool rasterise(const std::vector<Piece>& pieces, std::vector<uint8_t>& wide,
                   std::vector<CellItem>& pairs);
    /// The cells' lists from the pairs of items that are not wide.
    void fillCells(uint32_t cells, const std::vector<CellItem>& pairs,
                   const std::vector<uint8_t>& wide);
};
