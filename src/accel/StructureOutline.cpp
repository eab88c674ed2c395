/*
 * Turns a built acceleration structure into a flat, drawable summary and a one-line text of its
 * size. Each public overload starts from a default outline and hands it to the helper for its
 * structure, which sets the kind, takes the counts and, when shapes are wanted, copies out boxes,
 * splits or cubes. Given just a base pointer, the factory's entry for its type picks the outlining
 * function. The counts do not depend on the shapes flag, so the census reads the same either way.
 */
#include "accel/StructureOutline.h"

#include "accel/AABBTree.h"
#include "accel/AcceleratorFactory.h"
#include "accel/KDTree.h"
#include "accel/LightBuffer.h"
#include "accel/UniformGrid.h"
#include "geometry/NumericConstants.h"

#include <algorithm>
#include <cstdio>

namespace {

// Boxes arrive as six numbers, low x, y, z then high x, y, z, so offset 0 reads the low corner and
// offset 3 the high one.
template <class Coordinate> Vec3 corner(const Coordinate* box, int offset) {
    return Vec3(double(box[offset]), double(box[offset + 1]), double(box[offset + 2]));
}

void outlineHierarchy(const WideBvh& bvh, bool shapes, StructureOutline& o) {
    o.kind = StructureOutline::Kind::Hierarchy;
    o.count = bvh.nodes().size();
    // Starts inverted, so the first child box replaces both corners whatever its coordinates.
    StructureOutline::Box root{Vec3(kFloatMax, kFloatMax, kFloatMax),
                               Vec3(-kFloatMax, -kFloatMax, -kFloatMax), 0};
    bvh.forEachChild([&](int depth, const float* box, uint32_t, uint32_t) {
        // Taken before the shapes test, since the census needs the depth even when no box is kept.
        o.depth = std::max(o.depth, depth);
        if (!shapes)
            return;
        const StructureOutline::Box b{corner(box, 0), corner(box, 3), depth};
        if (depth == 1)
            for (int a = 0; a < 3; ++a) {
                root.lo[a] = std::min(root.lo[a], b.lo[a]);
                root.hi[a] = std::max(root.hi[a], b.hi[a]);
            }
        o.boxes.push_back(b);
    });
    // The root node keeps no box of its own: it is the union of its children's.
    if (!o.boxes.empty())
        o.boxes.insert(o.boxes.begin(), root);
}

// All counts come from the tree's own statistics, so the walk is needed for shapes alone.
void outlineKdTree(const KDTree& tree, bool shapes, StructureOutline& o) {
    o.kind = StructureOutline::Kind::KdTree;
    const KDTree::Statistics& s = tree.statistics();
    o.count = s.interiorNodes + s.leaves;
    o.leaves = s.leaves;
    o.occupied = s.leaves - s.emptyLeaves;
    o.depth = s.depth;
    if (!shapes)
        return;
    tree.forEachNode([&](int depth, const double* cell, int axis, double split, uint32_t entries) {
        // Recorded before the leaf test, so a tree that is one single leaf still gets its root
        // cell.
        if (depth == 0)
            o.cells.push_back({corner(cell, 0), corner(cell, 3), 0});
        if (axis < 0) {
            // Empty leaves are the space the tree cut away: drawn, they would
            // hide the cells that hold something.
            if (entries)
                o.boxes.push_back({corner(cell, 0), corner(cell, 3), depth});
            return;
        }
        StructureOutline::Split p{corner(cell, 0), corner(cell, 3), axis, depth};
        // Flattens the copied cell onto the plane: a cell spanning 0 to 4 on the split axis, split
        // at 1, becomes 1 to 1 there and keeps its extent on the other two.
        p.lo[axis] = p.hi[axis] = split;
        o.splits.push_back(p);
    });
}

void outlineGrid(const UniformGrid& grid, bool shapes, StructureOutline& o) {
    o.kind = StructureOutline::Kind::Grid;
    const UniformGrid::Statistics& s = grid.statistics();
    o.count = 1;
    for (int a = 0; a < 3; ++a) {
        o.resolution[a] = s.resolution[a];
        // Multiplied as size_t because the product can outgrow an int: 2048 cells per axis already
        // make 2^33.
        o.count *= std::size_t(s.resolution[a]);
    }
    // The walk runs even without shapes, because it is what counts the occupied cells.
    grid.forEachOccupiedCell([&](const double* box, uint32_t) {
        ++o.occupied;
        if (shapes)
            o.boxes.push_back({corner(box, 0), corner(box, 3), 0});
    });
}

// Adds to the count face by face, so the outline passed in must be a fresh one.
void outlineLightBuffer(const LightBuffer& buffer, bool shapes, StructureOutline& o) {
    o.kind = StructureOutline::Kind::LightBuffer;
    buffer.forEachCube([&](const Vec3& apex, const LightCube& cube) {
        StructureOutline::Cube c{apex, {}};
        cube.forEachFace([&](int face, int nu, int nv, double u0, double u1, double v0, double v1) {
            o.count += std::size_t(nu) * std::size_t(nv);
            // Even face numbers look along the positive axis, odd ones along the negative: face 0
            // gives axis 0, sign 1, and face 5 gives axis 2, sign -1.
            c.faces.push_back({face / 2, face % 2 ? -1 : 1, u0, u1, v0, v1, nu, nv});
        });
        if (shapes)
            o.cubes.push_back(std::move(c));
    });
}

} // namespace

// A null accelerator, a type without an entry and an entry without an outline function all yield
// the default outline, of kind Loop.
StructureOutline StructureOutline::of(const Accelerator* accelerator, bool shapes) {
    const AcceleratorFactory::Entry* entry =
        accelerator ? AcceleratorFactory::of(accelerator->type()) : nullptr;
    return entry && entry->outline ? entry->outline(*accelerator, shapes) : StructureOutline();
}

StructureOutline StructureOutline::of(const AABBTree& tree, bool shapes) {
    StructureOutline o;
    outlineHierarchy(tree.hierarchy(), shapes, o);
    return o;
}

StructureOutline StructureOutline::of(const KDTree& tree, bool shapes) {
    StructureOutline o;
    outlineKdTree(tree, shapes, o);
    return o;
}

StructureOutline StructureOutline::of(const UniformGrid& grid, bool shapes) {
    StructureOutline o;
    outlineGrid(grid, shapes, o);
    return o;
}

StructureOutline StructureOutline::of(const LightBuffer& buffer, bool shapes) {
    StructureOutline o;
    outlineLightBuffer(buffer, shapes, o);
    return o;
}

std::string StructureOutline::census() const {
    // The preset dash is the answer for the plain loop, whose case writes nothing.
    char text[160] = "-";
    switch (kind) {
    case Kind::Loop:
        break;
    // Boxes down to level 10 print as depth 9; the clamp keeps a hierarchy without boxes at 0
    // instead of -1.
    case Kind::Hierarchy:
        // The census counts nodes, the root at depth 0, as the kd-tree's does;
        // `depth` counts levels of boxes, whose deepest are the leaf entries
        // of the deepest nodes, one level below them.
        std::snprintf(text, sizeof text, "%zu node%s, depth %d", count, count == 1 ? "" : "s",
                      std::max(depth - 1, 0));
        break;
    case Kind::KdTree:
        std::snprintf(text, sizeof text, "%zu node%s, %zu of %zu leaves full, depth %d", count,
                      count == 1 ? "" : "s", occupied, leaves, depth);
        break;
    case Kind::Grid:
        std::snprintf(text, sizeof text, "%d x %d x %d cells, %zu full", resolution[0],
                      resolution[1], resolution[2], occupied);
        break;
    case Kind::LightBuffer:
        std::snprintf(text, sizeof text, "%zu cube cells", count);
        break;
    }
    return text;
}
