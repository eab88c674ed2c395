#include "accel/KDTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "accel/NearestHit.h"
#include "scene/SurfaceList.h"

namespace {

// Surface area heuristic: expected cost of a cell is the traversal step plus
// the intersection tests weighted by the chance that a ray through the parent
// passes the child. A split with an empty side gets its tests discounted, so
// empty space is cut away early.
constexpr double kTraversalCost = 1.0;
constexpr double kIntersectionCost = 1.5;
constexpr double kEmptyBonus = 0.2;

// Large cells choose among bin boundaries (linear work per cell), small ones
// among every box face (a sort of at most this many entries), which keeps the
// build at O(N log N).
constexpr int kBins = 64;
constexpr size_t kExactLimit = 256;

// The walk keeps one pending cell per level, in a fixed array of this size.
constexpr int kMaxDepthCap = 60;

// Entries over all leaves may exceed the surface count by at most this factor;
// past it cells become leaves, so memory stays linear on any scene.
constexpr size_t kReferenceBudget = 12;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Ref {
    double lo[3];
    double hi[3];
    uint32_t id;
};

struct Cell {
    double lo[3];
    double hi[3];
};

struct Task {
    uint32_t node;
    Cell cell;
    std::vector<Ref> refs;
    int depth;
};

struct Split {
    int axis = -1;
    double position = 0.0;
    double cost = kInfinity;
};

/// The surface area heuristic over one cell, with extents scaled by the cell's
/// largest so that areas neither overflow nor vanish.
class SplitSearch {
public:
    SplitSearch(const Cell& cell, const std::vector<Ref>& refs) : cell_(cell), refs_(refs) {
        double largest = 0.0;
        for (int a = 0; a < 3; ++a)
            largest = std::max(largest, cell.hi[a] - cell.lo[a]);
        scale_ = 1.0 / largest;
        for (int a = 0; a < 3; ++a)
            extent_[a] = (cell.hi[a] - cell.lo[a]) * scale_;
        invArea_ = 1.0 / halfArea(extent_);
    }

    /// Whether the cell has an area to compare children with.
    bool usable() const { return std::isfinite(scale_) && std::isfinite(invArea_) && invArea_ > 0.0; }

    Split best() {
        for (int a = 0; a < 3; ++a) {
            if (!(cell_.hi[a] > cell_.lo[a]))
                continue;
            if (refs_.size() > kExactLimit)
                binned(a);
            else
                exact(a);
        }
        return best_;
    }

private:
    static double halfArea(const double* e) { return e[0] * e[1] + e[1] * e[2] + e[2] * e[0]; }

    void evaluate(int a, double position, size_t below, size_t above) {
        // Only planes strictly inside the cell make progress.
        if (!(position > cell_.lo[a] && position < cell_.hi[a]))
            return;
        double e[3] = {extent_[0], extent_[1], extent_[2]};
        e[a] = (position - cell_.lo[a]) * scale_;
        const double pBelow = halfArea(e) * invArea_;
        e[a] = (cell_.hi[a] - position) * scale_;
        const double pAbove = halfArea(e) * invArea_;
        const double bonus = (below == 0 || above == 0) ? 1.0 - kEmptyBonus : 1.0;
        const double cost = kTraversalCost + kIntersectionCost * bonus *
                                                 (pBelow * double(below) + pAbove * double(above));
        if (cost < best_.cost) {
            best_.axis = a;
            best_.position = position;
            best_.cost = cost;
        }
    }

    void binned(int a) {
        size_t starts[kBins] = {}, ends[kBins] = {};
        const double lo = cell_.lo[a], width = cell_.hi[a] - lo;
        const double toBin = kBins / width;
        auto bin = [&](double x) {
            const double f = std::floor((x - lo) * toBin);
            return f < 0.0 ? 0 : f >= kBins - 1 ? kBins - 1 : static_cast<int>(f);
        };
        for (const Ref& r : refs_) {
            ++starts[bin(r.lo[a])];
            ++ends[bin(r.hi[a])];
        }
        const size_t n = refs_.size();
        size_t below = 0, endedBelow = 0;
        for (int k = 1; k < kBins; ++k) {
            below += starts[k - 1];
            endedBelow += ends[k - 1];
            evaluate(a, lo + width * k / kBins, below, n - endedBelow);
        }
    }

    void exact(int a) {
        const size_t n = refs_.size();
        mins_.resize(n);
        maxs_.resize(n);
        for (size_t k = 0; k < n; ++k) {
            mins_[k] = refs_[k].lo[a];
            maxs_[k] = refs_[k].hi[a];
        }
        std::sort(mins_.begin(), mins_.end());
        std::sort(maxs_.begin(), maxs_.end());
        // At each face value v: entries below are those starting before v,
        // entries above those ending after it.
        size_t i = 0, j = 0;
        while (i < n || j < n) {
            const double v = (j >= n || (i < n && mins_[i] < maxs_[j])) ? mins_[i] : maxs_[j];
            size_t endedAtOrBefore = j;
            while (endedAtOrBefore < n && maxs_[endedAtOrBefore] <= v)
                ++endedAtOrBefore;
            evaluate(a, v, i, n - endedAtOrBefore);
            while (i < n && mins_[i] <= v)
                ++i;
            j = endedAtOrBefore;
        }
    }

    const Cell& cell_;
    const std::vector<Ref>& refs_;
    double scale_ = 0.0;
    double extent_[3] = {};
    double invArea_ = 0.0;
    Split best_;
    std::vector<double> mins_, maxs_;
};

} // namespace

KDTree::KDTree(const SurfaceList* list) : Accelerator(list), prepared_(*list) { build(); }

void KDTree::build() {
    const uint32_t count = prepared_.itemCount();
    if (count == 0)
        return;
    bounds_ = prepared_.bounds();

    const int maxDepth =
        std::min(kMaxDepthCap, static_cast<int>(8.0 + 1.3 * std::log2(double(count))));
    const size_t budget = kReferenceBudget * size_t(count);
    size_t references = count; // entries in finished leaves and pending cells

    Task root{0, {}, {}, 0};
    for (int a = 0; a < 3; ++a) {
        root.cell.lo[a] = bounds_.min[a];
        root.cell.hi[a] = bounds_.max[a];
    }
    root.refs.reserve(count);
    for (uint32_t id = 0; id < count; ++id) {
        const AABBox& b = prepared_.box(id);
        root.refs.push_back({{b.min[0], b.min[1], b.min[2]}, {b.max[0], b.max[1], b.max[2]}, id});
    }
    nodes_.push_back(Node{0.0, 0, kLeaf});

    // Depth first with an explicit stack, the child below the plane first, so
    // no degenerate scene can exhaust the call stack.
    std::vector<Task> work;
    work.push_back(std::move(root));
    while (!work.empty()) {
        Task task = std::move(work.back());
        work.pop_back();
        const size_t n = task.refs.size();

        Split split;
        if (n > 0 && task.depth < maxDepth) {
            SplitSearch search(task.cell, task.refs);
            if (search.usable())
                split = search.best();
        }
        const bool worthIt = split.axis >= 0 && split.cost < kIntersectionCost * double(n);

        std::vector<Ref> below, above;
        if (worthIt) {
            const int a = split.axis;
            const double s = split.position;
            for (const Ref& r : task.refs) {
                // A box lying in the plane goes below: a ray crossing the plane
                // visits both sides unless the best hit lies before it.
                if (r.lo[a] < s || r.hi[a] <= s) {
                    below.push_back(r);
                    below.back().hi[a] = std::min(r.hi[a], s);
                }
                if (r.hi[a] > s) {
                    above.push_back(r);
                    above.back().lo[a] = std::max(r.lo[a], s);
                }
            }
        }
        if (!worthIt || references + below.size() + above.size() - n > budget) {
            Node& leaf = nodes_[task.node];
            leaf.payload = static_cast<uint32_t>(refs_.size());
            leaf.info = (static_cast<uint32_t>(n) << 2) | kLeaf;
            for (const Ref& r : task.refs)
                refs_.push_back(r.id);
            ++stats_.leaves;
            if (n == 0)
                ++stats_.emptyLeaves;
            stats_.depth = std::max(stats_.depth, task.depth);
            continue;
        }
        references += below.size() + above.size() - n;
        task.refs = std::vector<Ref>(); // free before the children take their share

        const uint32_t first = static_cast<uint32_t>(nodes_.size());
        Node& node = nodes_[task.node];
        node.split = split.position;
        node.payload = first;
        node.info = static_cast<uint32_t>(split.axis);
        ++stats_.interiorNodes;
        nodes_.push_back(Node{0.0, 0, kLeaf});
        nodes_.push_back(Node{0.0, 0, kLeaf});

        Task lower{first, task.cell, std::move(below), task.depth + 1};
        Task upper{first + 1, task.cell, std::move(above), task.depth + 1};
        lower.cell.hi[split.axis] = split.position;
        upper.cell.lo[split.axis] = split.position;
        work.push_back(std::move(upper));
        work.push_back(std::move(lower));
    }
    stats_.references = refs_.size();
    nodes_.shrink_to_fit();
    refs_.shrink_to_fit();
}

bool KDTree::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    NearestHit hit(tmin, tmax, ctx);
    if (!prepared_.walkable(ray, tmin, tmax)) {
        prepared_.testAll(ray, hit);
        return hit.finish(ray);
    }
    prepared_.testUnbounded(ray, hit);
    if (nodes_.empty())
        return hit.finish(ray);

    // A direction component whose reciprocal is not finite moves the ray by
    // no measurable amount along that axis: the ray counts as parallel to it.
    double origin[3], inv[3];
    bool parallel[3], negative[3];
    double tnear = tmin, tfar = tmax;
    for (int a = 0; a < 3; ++a) {
        origin[a] = ray.origin[a];
        inv[a] = 1.0 / ray.direction[a];
        parallel[a] = !std::isfinite(inv[a]);
        negative[a] = ray.direction[a] < 0.0;
        if (parallel[a]) {
            if (origin[a] < bounds_.min[a] || origin[a] > bounds_.max[a])
                return hit.finish(ray);
            continue;
        }
        double t0 = (bounds_.min[a] - origin[a]) * inv[a];
        double t1 = (bounds_.max[a] - origin[a]) * inv[a];
        if (t0 > t1)
            std::swap(t0, t1);
        tnear = std::max(tnear, t0);
        tfar = std::min(tfar, t1);
    }

    struct Pending {
        uint32_t node;
        double tnear, tfar;
    };
    Pending stack[kMaxDepthCap + 1];
    int pending = 0;
    uint32_t current = 0;
    while (true) {
        // Cells are taken in order of entry; one entered beyond the best hit,
        // and every later one, cannot hold a better or tying hit.
        if (tnear <= tfar && tnear <= hit.bound()) {
            const Node* node = &nodes_[current];
            while (!node->isLeaf()) {
                const int a = node->axis();
                const double s = node->split;
                const uint32_t belowChild = node->payload, aboveChild = node->payload + 1;
                if (parallel[a]) {
                    if (origin[a] < s) {
                        node = &nodes_[belowChild];
                    } else if (origin[a] > s) {
                        node = &nodes_[aboveChild];
                    } else {
                        // The ray runs in the plane: both sides, same interval.
                        stack[pending++] = {aboveChild, tnear, tfar};
                        node = &nodes_[belowChild];
                    }
                    continue;
                }
                const double tsplit = (s - origin[a]) * inv[a];
                const uint32_t firstChild = negative[a] ? aboveChild : belowChild;
                const uint32_t secondChild = negative[a] ? belowChild : aboveChild;
                if (tsplit > tfar) {
                    node = &nodes_[firstChild];
                } else if (tsplit < tnear) {
                    node = &nodes_[secondChild];
                } else {
                    if (tsplit <= hit.bound())
                        stack[pending++] = {secondChild, tsplit, tfar};
                    tfar = tsplit;
                    node = &nodes_[firstChild];
                }
            }
            const uint32_t end = node->payload + node->count();
            for (uint32_t k = node->payload; k < end; ++k)
                prepared_.test(refs_[k], ray, tmin, hit);
        }
        if (pending == 0)
            break;
        --pending;
        current = stack[pending].node;
        tnear = stack[pending].tnear;
        tfar = stack[pending].tfar;
        if (tnear > hit.bound())
            break;
    }
    return hit.finish(ray);
}
