#pragma once

#include "accel/Accelerator.h"
#include "accel/PreparedScene.h"

#include <algorithm>
#include <cstdint>
#include <vector>

template <class Search> class TriangleBatch;

/// A kd-tree over the scene's surface boxes, split by the surface area
/// heuristic and walked front to back along the ray.
///
/// Splits are chosen from binned plane candidates in large cells and from
/// every box face in small ones; an empty child is favoured, so empty space is
/// cut away, and a triangle crossing a split is clipped to each side. A ray
/// walks the cells it crosses in order and stops once the best hit lies
/// before the next cell's entry; a cell entered exactly at the best hit is
/// still visited, as it may hold a surface that wins the tie. Surfaces without
/// a finite box are tested for every ray. The build uses no recursion and
/// memory linear in the number of surfaces.
class KDTree : public Accelerator {
public:
    /// Shape of the built tree, for tests and statistics.
    struct Statistics {
        size_t interiorNodes = 0;
        size_t leaves = 0;
        size_t emptyLeaves = 0;
        size_t references = 0; ///< surface entries over all leaves
        int depth = 0;         ///< deepest leaf, the root at 0
    };

    /// Surface area heuristic: the expected cost of a cell is the traversal
    /// step plus the intersection tests weighted by the chance that a ray
    /// through the parent passes the child. A split with an empty side gets
    /// its tests discounted, so empty space is cut away early. A step costs
    /// as much as two tests: at a third of that the tree goes on clipping
    /// triangles into ever smaller cells (5.4 entries per triangle of a mesh
    /// instead of 3.2) and takes twice as long to build, for the same trace.
    struct Costs {
        static constexpr double kTraversal = 3.0;
        static constexpr double kIntersection = 1.5;
        static constexpr double kEmptyBonus = 0.2;
    };

    explicit KDTree(const SurfaceList* list);

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                   RayCounters& counters) const override;
    bool occluded(const Ray& ray, double tmin, double tmax) const override;
    size_t memoryBytes() const override;

    const Statistics& statistics() const { return stats_; }

    /// Calls visit(depth, cell, axis, split, entries) for every node, depth
    /// first from the root at depth 0: cell is lo x, y, z, hi x, y, z; a leaf
    /// has axis -1 and lists `entries` primitives, an interior node splits its
    /// cell at `split` on `axis` (entries 0).
    template <class Visit> void forEachNode(Visit&& visit) const {
        struct Item {
            uint32_t node;
            int depth;
            double cell[6];
        };
        if (nodes_.empty())
            return;
        const AABBox& b = scene_.bounds();
        std::vector<Item> stack{
            {0, 0, {b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]}}};
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            const Node& n = nodes_[item.node];
            if (n.isLeaf()) {
                visit(item.depth, item.cell, -1, 0.0, n.count());
                continue;
            }
            visit(item.depth, item.cell, n.axis(), n.split, 0u);
            Item lower{n.payload, item.depth + 1, {}}, upper{n.payload + 1, item.depth + 1, {}};
            std::copy(item.cell, item.cell + 6, lower.cell);
            std::copy(item.cell, item.cell + 6, upper.cell);
            lower.cell[3 + n.axis()] = n.split;
            upper.cell[n.axis()] = n.split;
            stack.push_back(upper);
            stack.push_back(lower);
        }
    }

private:
    /// 16 bytes. An interior node's children are adjacent, the one below the
    /// plane first.
    struct Node {
        double split;     ///< interior: position of the plane on its axis
        uint32_t payload; ///< interior: index of the first child; leaf: first entry in refs_
        /// Low two bits: axis, or kLeaf; above them a leaf's entry count. So
        /// an interior node's info is its axis alone and a leaf's at least
        /// kLeaf, which spares the walk a mask at every step.
        uint32_t info;

        bool isLeaf() const { return info >= kLeaf; }
        int axis() const { return static_cast<int>(info & 3u); }
        uint32_t count() const { return info >> 2; }
    };
    static constexpr uint32_t kLeaf = 3;

    class Builder;
    void build();
    /// The walk of a Far ray (PreparedScene::Reach): every split plane, and so
    /// every cell, widened by `pad`; the triangles alone are offered.
    template <class Search> void walkFar(const Ray& ray, double pad, Search& hit) const;
    /// Offers `hit` every surface that may hold its answer, and finishes it.
    template <class Search> bool query(const Ray& ray, Search& hit) const;
    /// Offers `hit` the leaf's surfaces, its triangles four at a time.
    template <class Search>
    void testLeaf(const Node& leaf, const Ray& ray, TriangleBatch<Search>& batch,
                  Search& hit) const;

    PreparedScene scene_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> refs_; ///< primitive ids of the leaves, leaf after leaf
    Statistics stats_;
};
