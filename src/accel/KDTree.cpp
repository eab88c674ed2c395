#include "accel/KDTree.h"

#include "accel/FloatRounding.h"
#include "accel/HitSearch.h"
#include "accel/TriangleBatch.h"
#include "geometry/NumericConstants.h"
#include "scene/SurfaceList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using Costs = KDTree::Costs;

// Large cells choose among bin boundaries (linear work per cell), small ones
// among every box face (a sort of at most this many entries), which keeps the
// build at O(N log N). Most cells are small, and sorting them on every axis
// was a third of the build; beyond a few entries the bins find as good a plane.
constexpr int kBins = 32;
constexpr size_t kExactLimit = 6;

// An empty child earns the bonus only when it cuts away at least this share
// of its cell along the axis: thinner empty slabs cost a node and save little.
constexpr double kEmptyShare = 0.1;

// The walk keeps one pending cell per level, in a fixed array of this size.
constexpr int kMaxDepthCap = 60;

// Nodes and leaf entries together may number at most this many per surface,
// so memory stays linear on any scene. Each cell passes its allowance on to its
// children in proportion to their entries, less the two nodes a split adds; a
// split that would need more than its cell's allowance is not made.
constexpr double kMemoryBudget = 16.0;
constexpr double kNodesPerSplit = 2.0;

// Depth limit 8 + 1.3 log2 N, pbrt's rule for its kd-tree: room below a
// balanced tree's depth for cutting away empty space, and a bound that stops
// a degenerate scene from splitting on; at most kMaxDepthCap.
constexpr double kDepthBase = 8.0;
constexpr double kDepthPerDoubling = 1.3;

// The pool's first room, in refs per surface: it holds the refs of every
// cell pending at once, and clipped triangles join both sides of a split.
constexpr size_t kPoolPerSurface = 4;

/// A primitive filed in a cell: its box there, rounded outwards to floats
/// (28 bytes: the build moves these around on every level).
struct Ref {
    float lo[3];
    float hi[3];
    uint32_t id;
};

struct Cell {
    double lo[3];
    double hi[3];
};

/// A cell waiting to be split; its refs are pool[begin, end) of the build's
/// one pool of refs, which grows and shrinks as a stack with the tasks.
struct Task {
    uint32_t node;
    Cell cell;
    size_t begin;
    size_t end;
    int depth;
    double allowance; ///< nodes below it plus entries of its leaves, at most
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
    SplitSearch(const Cell& cell, const Ref* refs, size_t count, std::vector<double>& mins,
                std::vector<double>& maxs)
        : cell_(cell), refs_(refs), count_(count), mins_(mins), maxs_(maxs) {
        double largest = 0.0;
        for (int a = 0; a < 3; ++a)
            largest = std::max(largest, cell.hi[a] - cell.lo[a]);
        scale_ = 1.0 / largest;
        for (int a = 0; a < 3; ++a)
            extent_[a] = (cell.hi[a] - cell.lo[a]) * scale_;
        invArea_ = 1.0 / halfArea(extent_);
        for (int a = 0; a < 3; ++a) {
            const double b = extent_[(a + 1) % 3], c = extent_[(a + 2) % 3];
            sides_[a] = b + c;
            across_[a] = b * c;
        }
    }

    /// Whether the cell has an area to compare children with.
    bool usable() const {
        return std::isfinite(scale_) && std::isfinite(invArea_) && invArea_ > 0.0;
    }

    /// Large cells are binned along their longest axis only (a third of the
    /// work, and the longest axis is where the heuristic finds its split in
    /// most cells); the others are tried only when it offers no split. Small
    /// cells try every box face on every axis.
    Split best() {
        if (count_ > kExactLimit) {
            int longest = 0;
            for (int a = 1; a < 3; ++a)
                if (cell_.hi[a] - cell_.lo[a] > cell_.hi[longest] - cell_.lo[longest])
                    longest = a;
            if (cell_.hi[longest] > cell_.lo[longest])
                binned(longest);
            if (best_.axis < 0 || !(best_.cost < Costs::kIntersection * double(count_)))
                for (int a = 0; a < 3; ++a)
                    if (a != longest && cell_.hi[a] > cell_.lo[a])
                        binned(a);
            return best_;
        }
        for (int a = 0; a < 3; ++a)
            if (cell_.hi[a] > cell_.lo[a])
                exact(a);
        return best_;
    }

private:
    static double halfArea(const double* e) { return e[0] * e[1] + e[1] * e[2] + e[2] * e[0]; }

    void evaluate(int a, double position, size_t below, size_t above) {
        // Only planes strictly inside the cell make progress.
        if (!(position > cell_.lo[a] && position < cell_.hi[a]))
            return;
        const double lower = (position - cell_.lo[a]) * scale_;
        const double upper = (cell_.hi[a] - position) * scale_;
        const double extent = cell_.hi[a] - cell_.lo[a];
        const bool emptyCut = (below == 0 && position - cell_.lo[a] >= kEmptyShare * extent) ||
                              (above == 0 && cell_.hi[a] - position >= kEmptyShare * extent);
        const double bonus = emptyCut ? 1.0 - Costs::kEmptyBonus : 1.0;
        // Half the surface area of a child is linear in its extent along a.
        const double pBelow = (lower * sides_[a] + across_[a]) * invArea_;
        const double pAbove = (upper * sides_[a] + across_[a]) * invArea_;
        const double cost =
            Costs::kTraversal +
            Costs::kIntersection * bonus * (pBelow * double(below) + pAbove * double(above));
        if (cost < best_.cost) {
            best_.axis = a;
            best_.position = position;
            best_.cost = cost;
        }
    }

    void binned(int a) {
        // About two bins per entry up to kBins: more candidates than entries
        // would only repeat the same counts.
        const int bins = int(std::clamp<size_t>(2 * count_, 8, kBins));
        size_t starts[kBins] = {}, ends[kBins] = {};
        const double lo = cell_.lo[a], width = cell_.hi[a] - lo;
        const double toBin = bins / width;
        // Clamped first, so truncation is the floor; NaN goes to bin 0.
        auto bin = [&](double x) {
            const double f = (x - lo) * toBin;
            return !(f > 0.0) ? 0 : f >= bins - 1 ? bins - 1 : static_cast<int>(f);
        };
        for (const Ref* r = refs_; r != refs_ + count_; ++r) {
            ++starts[bin(r->lo[a])];
            ++ends[bin(r->hi[a])];
        }
        const size_t n = count_;
        size_t below = 0, endedBelow = 0;
        for (int k = 1; k < bins; ++k) {
            below += starts[k - 1];
            endedBelow += ends[k - 1];
            evaluate(a, lo + width * k / bins, below, n - endedBelow);
        }
    }

    void exact(int a) {
        const size_t n = count_;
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
    const Ref* refs_;
    size_t count_;
    double scale_ = 0.0;
    double extent_[3] = {};
    double invArea_ = 0.0;
    double sides_[3] = {};  ///< per axis: sum of the other two extents
    double across_[3] = {}; ///< per axis: product of the other two extents
    Split best_;
    std::vector<double>& mins_; ///< scratch, reused from cell to cell
    std::vector<double>& maxs_;
};

/// Shrinks `ref`, the box of its triangle's padded region within the parent
/// cell, to the part of that region on one side of the split: the bare
/// triangle is clipped to the half-space `side` (0 below, 1 above) of the
/// plane at `plane` on `axis` widened by the padding, and the bounds of what is
/// left, widened again, are cut to the ref's box and to the child `cell`. (A
/// point of the region in the child lies in the half-space, so its triangle
/// point lies in the widened one; and it lies in the ref's box already.) False
/// if nothing is left.
bool clipTriangle(const PreparedTriangle& t, const double* pad, int axis, double plane, int side,
                  const Cell& cell, Ref& ref) {
    const double corners[3][3] = {{t.p0[0], t.p0[1], t.p0[2]},
                                  {t.p0[0] + t.e1[0], t.p0[1] + t.e1[1], t.p0[2] + t.e1[2]},
                                  {t.p0[0] + t.e2[0], t.p0[1] + t.e2[1], t.p0[2] + t.e2[2]}};
    const double limit = side == 0 ? plane + pad[axis] : plane - pad[axis];
    auto inside = [&](const double* p) { return side == 0 ? p[axis] <= limit : p[axis] >= limit; };
    double lo[3] = {kInfinity, kInfinity, kInfinity}, hi[3] = {-kInfinity, -kInfinity, -kInfinity};
    auto take = [&](const double* p) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    };
    int kept = 0;
    for (int i = 0; i < 3; ++i) {
        const double* p = corners[i];
        const double* q = corners[(i + 1) % 3];
        if (inside(p)) {
            take(p);
            ++kept;
        }
        if (inside(p) != inside(q)) {
            const double f = (limit - p[axis]) / (q[axis] - p[axis]);
            double x[3];
            for (int b = 0; b < 3; ++b)
                x[b] = p[b] + (q[b] - p[b]) * f;
            x[axis] = limit;
            take(x);
            ++kept;
        }
    }
    if (kept == 0)
        return false;
    for (int a = 0; a < 3; ++a) {
        ref.lo[a] = std::max(ref.lo[a], floatBelow(std::max(cell.lo[a], lo[a] - pad[a])));
        ref.hi[a] = std::min(ref.hi[a], floatAbove(std::min(cell.hi[a], hi[a] + pad[a])));
        if (ref.lo[a] > ref.hi[a])
            return false;
    }
    return true;
}

} // namespace

KDTree::KDTree(const SurfaceList* list) : Accelerator(list, KD_TREE), scene_(*list) {
    setListBox(scene_.listBox());
    build();
}

/// The build, depth first with an explicit stack, the child below the plane
/// first, so no degenerate scene can exhaust the call stack. A popped task's
/// refs are the last ones in the pool: everything after them belonged to cells
/// that are done.
class KDTree::Builder {
public:
    explicit Builder(KDTree& tree) : tree_(tree), scene_(tree.scene_) {}

    void run() {
        const uint32_t count = scene_.primitiveCount();
        if (count == 0)
            return;
        maxDepth_ =
            std::min(kMaxDepthCap,
                     static_cast<int>(kDepthBase + kDepthPerDoubling * std::log2(double(count))));
        fileAll(count);
        while (!work_.empty()) {
            const Task task = work_.back();
            work_.pop_back();
            pool_.resize(task.end);
            buildCell(task);
        }
        tree_.stats_.references = tree_.refs_.size();
        tree_.nodes_.shrink_to_fit();
        tree_.refs_.shrink_to_fit();
    }

private:
    /// Every primitive's box into the pool, the root cell over all of them,
    /// and the triangles' padding.
    void fileAll(uint32_t count) {
        pool_.reserve(size_t(count) * kPoolPerSurface);
        for (uint32_t id = 0; id < count; ++id) {
            const AABBox& b = scene_.box(id);
            pool_.push_back({{floatBelow(b.min[0]), floatBelow(b.min[1]), floatBelow(b.min[2])},
                             {floatAbove(b.max[0]), floatAbove(b.max[1]), floatAbove(b.max[2])},
                             id});
        }
        const AABBox& bounds = scene_.bounds();
        Task root{0, {}, 0, count, 0, kMemoryBudget * double(count)};
        for (int a = 0; a < 3; ++a) {
            root.cell.lo[a] = bounds.min[a];
            root.cell.hi[a] = bounds.max[a];
        }
        tree_.nodes_.push_back(Node{0.0, 0, kLeaf});
        pads_.resize(count);
        for (uint32_t id = 0; id < count; ++id)
            if (id < scene_.triangleCount())
                scene_.padding(id, pads_[id].data());
        work_.push_back(root);
    }

    /// Splits the task's cell where the heuristic says it pays and the
    /// allowance holds, or makes it a leaf.
    void buildCell(const Task& task) {
        const Ref* refs = pool_.data() + task.begin;
        const size_t n = task.end - task.begin;
        Split split;
        if (n > 0 && task.depth < maxDepth_) {
            SplitSearch search(task.cell, refs, n, mins_, maxs_);
            if (search.usable())
                split = search.best();
        }
        const bool worthIt = split.axis >= 0 && split.cost < Costs::kIntersection * double(n);
        below_.clear();
        above_.clear();
        if (worthIt)
            divide(task.cell, split, refs, n);
        const double entries = double(below_.size() + above_.size());
        if (!worthIt || entries + kNodesPerSplit > task.allowance)
            makeLeaf(task, refs, n);
        else
            makeInterior(task, split, entries);
    }

    /// The refs of a cell into below_ and above_, each cut to its side.
    void divide(const Cell& cell, const Split& split, const Ref* refs, size_t n) {
        const int a = split.axis;
        const double s = split.position;
        Cell lowerCell = cell, upperCell = cell;
        lowerCell.hi[a] = s;
        upperCell.lo[a] = s;
        for (const Ref* r = refs; r != refs + n; ++r) {
            // A box lying in the plane goes below: a ray crossing the plane
            // visits both sides unless the best hit lies before it.
            const bool lower = r->lo[a] < s || r->hi[a] <= s;
            const bool upper = r->hi[a] > s;
            const PreparedTriangle* t = lower && upper && r->id < scene_.triangleCount()
                                            ? &scene_.triangle(r->id)
                                            : nullptr;
            if (t) {
                // A triangle crossing the plane is clipped to each side, so
                // it joins only the sides its padded region reaches.
                const double* pad = pads_[r->id].data();
                Ref part = *r;
                if (clipTriangle(*t, pad, a, s, 0, lowerCell, part))
                    below_.push_back(part);
                part = *r;
                if (clipTriangle(*t, pad, a, s, 1, upperCell, part))
                    above_.push_back(part);
                continue;
            }
            if (lower) {
                below_.push_back(*r);
                below_.back().hi[a] = std::min(r->hi[a], floatAbove(s));
            }
            if (upper) {
                above_.push_back(*r);
                above_.back().lo[a] = std::max(r->lo[a], floatBelow(s));
            }
        }
    }

    void makeLeaf(const Task& task, const Ref* refs, size_t n) {
        Node& leaf = tree_.nodes_[task.node];
        leaf.payload = static_cast<uint32_t>(tree_.refs_.size());
        leaf.info = (static_cast<uint32_t>(n) << 2) | kLeaf;
        for (const Ref* r = refs; r != refs + n; ++r)
            tree_.refs_.push_back(r->id);
        Statistics& stats = tree_.stats_;
        ++stats.leaves;
        if (n == 0)
            ++stats.emptyLeaves;
        stats.depth = std::max(stats.depth, task.depth);
    }

    /// The task's node splits at `split`; its children's refs (the upper
    /// child's, then the lower's, which is taken first) join the pool.
    void makeInterior(const Task& task, const Split& split, double entries) {
        std::vector<Node>& nodes = tree_.nodes_;
        const uint32_t first = static_cast<uint32_t>(nodes.size());
        Node& node = nodes[task.node];
        node.split = split.position;
        node.payload = first;
        node.info = static_cast<uint32_t>(split.axis);
        ++tree_.stats_.interiorNodes;
        nodes.push_back(Node{0.0, 0, kLeaf});
        nodes.push_back(Node{0.0, 0, kLeaf});

        const double share = (task.allowance - kNodesPerSplit) / entries;
        const size_t upperAt = pool_.size();
        pool_.insert(pool_.end(), above_.begin(), above_.end());
        const size_t lowerAt = pool_.size();
        pool_.insert(pool_.end(), below_.begin(), below_.end());
        Task upper{first + 1, task.cell,      upperAt,
                   lowerAt,   task.depth + 1, share * double(above_.size())};
        Task lower{first,        task.cell,      lowerAt,
                   pool_.size(), task.depth + 1, share * double(below_.size())};
        lower.cell.hi[split.axis] = split.position;
        upper.cell.lo[split.axis] = split.position;
        work_.push_back(upper);
        work_.push_back(lower);
    }

    KDTree& tree_;
    const PreparedScene& scene_;
    int maxDepth_ = 0;
    std::vector<Ref> pool_;
    std::vector<std::array<double, 3>> pads_;
    std::vector<Task> work_;
    std::vector<Ref> below_, above_; ///< scratch, reused from cell to cell
    std::vector<double> mins_, maxs_;
};

void KDTree::build() {
    Builder(*this).run();
}

template <class Search> bool KDTree::query(const Ray& ray, Search& hit) const {
    const double tmin = hit.tmin(), tmax = hit.bound();
    const PreparedScene::Reach reach =
        scene_.small() ? PreparedScene::Reach::Plain : scene_.reach(ray, tmin, tmax);
    if (reach == PreparedScene::Reach::Plain) {
        scene_.testAll(ray, hit);
        return hit.finish(ray);
    }
    scene_.testUnbounded(ray, hit);
    if (hit.done())
        return hit.finish(ray);
    if (reach == PreparedScene::Reach::Far) {
        scene_.testObjects(ray, hit);
        if (!hit.done())
            walkFar(ray, scene_.farPad(ray), hit);
        return hit.finish(ray);
    }
    double inv[3], tnear, tfar;
    if (nodes_.empty() || !scene_.clip(ray, tmin, tmax, inv, tnear, tfar))
        return hit.finish(ray);
    const Vec3& origin = ray.origin;
    // Bit a is 1 when the ray meets the lower child of a split on axis a
    // first. The step's next node hangs on it, and a shift of a register
    // reaches it sooner than a load from an array indexed by the axis would.
    uint32_t lowerFirst = 0;
    for (int a = 0; a < 3; ++a)
        lowerFirst |= (std::signbit(ray.direction[a]) ? 0u : 1u) << a;

    struct Pending {
        uint32_t node;
        double tnear, tfar;
    };
    Pending stack[kMaxDepthCap + 1];
    int pending = 0;
    uint32_t current = 0;
    TriangleBatch<Search> batch(scene_, ray, hit);
    while (true) {
        // Cells are taken in order of entry; one entered beyond the best hit,
        // and every later one, cannot hold a better or tying hit.
        if (tnear <= tfar && tnear <= hit.bound()) {
            const Node* node = &nodes_[current];
            hit.tally.node();
            while (!node->isLeaf()) {
                hit.tally.node();
                const uint32_t a = node->info; // an interior node's info is its axis alone
                const double tsplit = (node->split - origin[a]) * inv[a];
                const uint32_t second = (lowerFirst >> a) & 1u;
                const uint32_t firstChild = node->payload + (second ^ 1u);
                const uint32_t secondChild = node->payload + second;
                if (tsplit > tfar) {
                    node = &nodes_[firstChild];
                } else if (tsplit < tnear) {
                    node = &nodes_[secondChild];
                } else if (tsplit == tsplit) {
                    if (tsplit <= hit.bound())
                        stack[pending++] = {secondChild, tsplit, tfar};
                    tfar = tsplit;
                    node = &nodes_[firstChild];
                } else {
                    // The ray runs in the plane: both sides, same interval.
                    stack[pending++] = {secondChild, tnear, tfar};
                    node = &nodes_[firstChild];
                }
            }
            testLeaf(*node, ray, batch, hit);
            if (hit.done())
                break;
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

template <class Search>
void KDTree::testLeaf(const Node& leaf, const Ray& ray, TriangleBatch<Search>& batch,
                      Search& hit) const {
    const uint32_t end = leaf.payload + leaf.count();
    for (uint32_t k = leaf.payload; k < end && !hit.done(); ++k) {
        const uint32_t id = refs_[k];
        if (id < scene_.triangleCount())
            batch.add(id);
        else
            scene_.test(id, ray, hit);
    }
    batch.flush();
}

template <class Search> void KDTree::walkFar(const Ray& ray, double pad, Search& hit) const {
    double inv[3], tnear, tfar;
    if (nodes_.empty() || !scene_.clip(ray, hit.tmin(), hit.bound(), inv, tnear, tfar, pad))
        return;
    const Vec3& origin = ray.origin;
    struct Pending {
        uint32_t node;
        double tnear, tfar;
    };
    Pending stack[kMaxDepthCap + 1];
    int pending = 0;
    uint32_t current = 0;
    TriangleBatch<Search> batch(scene_, ray, hit);
    for (;;) {
        if (tnear <= tfar && tnear <= hit.bound()) {
            const Node* node = &nodes_[current];
            hit.tally.node();
            while (!node->isLeaf()) {
                hit.tally.node();
                const int a = node->axis();
                // Where the ray lies within the pad of each side of the plane.
                double lower[2] = {tnear, tfar}, upper[2] = {tnear, tfar};
                bool inLower = true, inUpper = true;
                if (!std::isfinite(inv[a])) {
                    inLower = origin[a] <= node->split + pad;
                    inUpper = origin[a] >= node->split - pad;
                } else {
                    const double tl = (node->split + pad - origin[a]) * inv[a];
                    const double tu = (node->split - pad - origin[a]) * inv[a];
                    const int up = inv[a] > 0.0 ? 1 : 0, down = 1 - up;
                    lower[up] = up ? std::min(tfar, tl) : std::max(tnear, tl);
                    upper[down] = down ? std::min(tfar, tu) : std::max(tnear, tu);
                    inLower = lower[0] <= lower[1];
                    inUpper = upper[0] <= upper[1];
                }
                // The side the ray meets first is walked first; the other waits.
                const bool lowerFirst = !std::signbit(ray.direction[a]);
                const uint32_t firstChild = node->payload + (lowerFirst ? 0u : 1u);
                const uint32_t secondChild = node->payload + (lowerFirst ? 1u : 0u);
                const bool inFirst = lowerFirst ? inLower : inUpper;
                const bool inSecond = lowerFirst ? inUpper : inLower;
                const double* first = lowerFirst ? lower : upper;
                const double* second = lowerFirst ? upper : lower;
                if (inFirst && inSecond && second[0] <= hit.bound())
                    stack[pending++] = {secondChild, second[0], second[1]};
                if (!inFirst && !inSecond) {
                    node = nullptr;
                    break;
                }
                const double* range = inFirst ? first : second;
                tnear = range[0];
                tfar = range[1];
                node = &nodes_[inFirst ? firstChild : secondChild];
            }
            if (node) {
                const uint32_t end = node->payload + node->count();
                for (uint32_t k = node->payload; k < end && !hit.done(); ++k)
                    if (refs_[k] < scene_.triangleCount()) // the others were tested
                        batch.add(refs_[k]);
                batch.flush();
                if (hit.done())
                    return;
            }
        }
        // The sides' intervals overlap, so the cells waiting are not in order
        // of entry: each one is judged by its own.
        if (pending == 0)
            return;
        --pending;
        current = stack[pending].node;
        tnear = stack[pending].tnear;
        tfar = stack[pending].tfar;
    }
}

bool KDTree::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    if (scene_.small())
        return surfaceList->intersectAll(ray, tmin, ctx);
    NearestHit<false> hit(scene_, tmin, tmax, ctx);
    return query(ray, hit);
}

bool KDTree::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx,
                       RayCounters& counters) const {
    NearestHit<true> hit(scene_, tmin, tmax, ctx, &counters);
    return query(ray, hit);
}

bool KDTree::occluded(const Ray& ray, double tmin, double tmax) const {
    if (scene_.small())
        return surfaceList->occludedAll(ray, tmin, tmax);
    TracingContext ctx;
    AnyHit<false> hit(scene_, tmin, tmax, ctx);
    return query(ray, hit);
}

size_t KDTree::memoryBytes() const {
    return sizeof(*this) + scene_.memoryBytes() + nodes_.capacity() * sizeof(Node) +
           refs_.capacity() * sizeof(uint32_t);
}
