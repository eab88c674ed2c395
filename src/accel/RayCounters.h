#pragma once

#include <cstdint>

/// What the queries of one kind of ray cost inside a structure: how many
/// queries, and over all of them the nodes (or cells) visited, the boxes
/// tested against the ray and the primitives tested. Filled only by the
/// counting instantiation of a query; the ordinary one has no counters at all.
struct RayCounters {
    std::uint64_t queries = 0;
    std::uint64_t nodesVisited = 0;
    std::uint64_t boxesTested = 0;
    std::uint64_t primitivesTested = 0;

    RayCounters& operator+=(const RayCounters& o) {
        queries += o.queries;
        nodesVisited += o.nodesVisited;
        boxesTested += o.boxesTested;
        primitivesTested += o.primitivesTested;
        return *this;
    }
};
