#pragma once

#include "geometry/VectorT.h"

#include <cstddef>
#include <string>
#include <vector>

class AABBTree;
class Accelerator;
class KDTree;
class LightBuffer;
class UniformGrid;

/// What a built acceleration structure looks like, read through the
/// structures' own read-only walks without changing anything: its size for
/// the table that compares accelerators, and its boxes, planes and cells for
/// the preview that draws it.
class StructureOutline {
public:
    enum class Kind { Loop, Hierarchy, KdTree, Grid, LightBuffer };

    /// An axis-aligned box: a hierarchy node's box (the root, the union of its
    /// children, at depth 0), a kd-tree leaf's cell that lists primitives, or
    /// an occupied grid cell (depth 0).
    struct Box {
        Vec3 lo, hi;
        int depth = 0;
    };
    /// A kd-tree split: the plane at lo[axis] (== hi[axis]) across its node's cell.
    struct Split {
        Vec3 lo, hi;
        int axis = 0;
        int depth = 0;
    };
    /// One face of a light buffer's direction cube: it looks along `axis`
    /// (`sign` +1 or -1), a direction d seen in it at (u, v) = (d_b, d_c) /
    /// |d_axis| with b, c the axes after it; the part [u0, u1] x [v0, v1] that
    /// primitives cover is split into nu x nv cells.
    struct CubeFace {
        int axis = 0;
        int sign = 1;
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        int nu = 0, nv = 0;
    };
    /// The cube of directions around one point light.
    struct Cube {
        Vec3 apex;
        std::vector<CubeFace> faces;
    };

    Kind kind = Kind::Loop;
    /// Nodes of the hierarchy (four-wide) or the kd-tree, cells of the grid,
    /// cells of the light buffer's cubes.
    std::size_t count = 0;
    std::size_t leaves = 0;        ///< kd-tree leaves
    std::size_t occupied = 0;      ///< kd-tree leaves or grid cells that list primitives
    int resolution[3] = {0, 0, 0}; ///< the grid's cells per axis
    /// The deepest level drawn: of the hierarchy's boxes (its nodes' leaf
    /// entries one below their node) or the kd-tree's nodes.
    int depth = 0;
    /// The kd-tree's root cell, which its splits divide (none for the others).
    std::vector<Box> cells;
    std::vector<Box> boxes;
    std::vector<Split> splits;
    std::vector<Cube> cubes;

    /// The outline of `accelerator` (none: the plain loop, nothing to show),
    /// as its entry of AcceleratorFactory outlines it. With `shapes` false
    /// only the counts are taken.
    static StructureOutline of(const Accelerator* accelerator, bool shapes = true);
    /// The outline of each structure, read through its own walks.
    static StructureOutline of(const AABBTree& tree, bool shapes);
    static StructureOutline of(const KDTree& tree, bool shapes);
    static StructureOutline of(const UniformGrid& grid, bool shapes);
    static StructureOutline of(const LightBuffer& buffer, bool shapes);

    /// The counts in a few words: "1234 nodes, depth 9", "40 x 40 x 12 cells,
    /// 310 occupied", ...; "-" for the plain loop. The depth is that of the
    /// deepest node, the root's 0, for the hierarchy and the kd-tree alike.
    std::string census() const;
};
