#pragma once

#include "scene/AcceleratorType.h"

#include <cstddef>
#include <string>
#include <vector>

class RenderProgress;
class Raytracer;
class SurfaceList;

/// rtrender --compare-accels: every accelerator on one scene, side by side.
/// Each is measured by the tracer's own render: once as an ordinary render
/// (build and trace time, memory), once counting what its queries cost (the
/// counters of --stats), and its structure's size read from it once built.
class AcceleratorComparison {
public:
    struct Row {
        const char* name = "";
        AcceleratorType type = NO_ACCELERATION;
        double buildMs = 0.0;
        double traceMs = 0.0; ///< the render's wall time without the build
        std::size_t memoryBytes = 0;
        std::string structure; ///< StructureOutline::census()
        std::size_t queries = 0;
        double nodesPerQuery = 0.0;
        double primitivesPerQuery = 0.0;
        /// Both renders gave the plain loop's image, byte for byte.
        bool sameImage = false;
    };

    /// Renders `scene` width x height at `depth` with every accelerator, the
    /// plain loop first; `progress` is told of each render.
    static std::vector<Row> measure(Raytracer& tracer, SurfaceList& scene, int width, int height,
                                    unsigned depth, RenderProgress& progress);

    /// The rows as one table, a line each under a line of headings.
    static std::string table(const std::vector<Row>& rows);
};
