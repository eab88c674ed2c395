// The hierarchy's walk exists in every form of the kernels; each must offer
// the search the same primitives in the same order, so the answers, and even
// the counts of nodes, boxes and primitives, are the same in all of them.

#include "accel/WideBvh.h"

#include "accel/AABBTree.h"
#include "accel/AcceleratorHarness.h"
#include "accel/HitSearch.h"
#include "accel/WideKernels.h"

#include <gtest/gtest.h>
#include <string>

using namespace accel_check;

namespace {

struct Walked {
    Outcome outcome;
    RayCounters counters;
};

// Runs one form's walk straight on the hierarchy: the search is handed the context and counters
// inside the result, the walk feeds it, and finish then says whether there was a hit, so it must
// come after the walk.
template <HitQuery kQuery> Walked walk(const WideBvh& bvh, SimdForm form, const Query& q) {
    Walked w;
    w.outcome.ctx = sentinelContext();
    w.outcome.ctx.t = q.tmax;
    HitSearch<kQuery, true> search(bvh.scene(), q.tmin, q.tmax, w.outcome.ctx, &w.counters);
    bvh.walk(form, q.ray, search);
    w.outcome.hit = search.finish(q.ray);
    return w;
}

std::string counts(const RayCounters& c) {
    return std::to_string(c.nodesVisited) + " nodes, " + std::to_string(c.boxesTested) +
           " boxes, " + std::to_string(c.primitivesTested) + " primitives";
}

// Takes the scalar walk as the reference for each query and returns how many query and form pairs
// differ from it; where no other form runs, that is 0.
template <HitQuery kQuery>
int disagreements(const WideBvh& bvh, const std::vector<Query>& queries) {
    int bad = 0;
    for (const Query& q : queries) {
        if (!bvh.scene().walkable(q.ray, q.tmin, q.tmax))
            continue;
        const Walked want = walk<kQuery>(bvh, SimdForm::Scalar, q);
        for (SimdForm form : kSimdForms) {
            // Scalar would only be compared with itself, and a form this processor cannot run must
            // not be called.
            if (form == SimdForm::Scalar || !WideKernels::runs(form))
                continue;
            const Walked got = walk<kQuery>(bvh, form, q);
            std::string d = difference(want.outcome, got.outcome);
            // Unequal counts alone make the text non-empty, so equal hits reached by different
            // work still fail.
            if (counts(want.counters) != counts(got.counters))
                d += " " + counts(want.counters) + " vs " + counts(got.counters);
            // The short circuit raises the count only on a difference: eight differences return 8
            // but print five messages.
            if (!d.empty() && ++bad <= 5)
                ADD_FAILURE() << simdFormName(form) << ", " << describe(q) << ":" << d;
        }
    }
    return bad;
}

} // namespace

TEST(WideBvh, EveryFormOfTheWalkGivesTheSameAnswersWithTheSameWork) {
    for (uint64_t seed : {4u, 9u, 31u}) {
        RandomScene scene(seed, 4);
        const AABBTree tree(&scene.list);
        const std::vector<Query> queries = scene.queries(3000);
        EXPECT_EQ(disagreements<HitQuery::Nearest>(tree.hierarchy(), queries), 0)
            << "seed " << seed;
        EXPECT_EQ(disagreements<HitQuery::Any>(tree.hierarchy(), queries), 0) << "seed " << seed;
    }
}
