/*
 * Renders one scene with the accelerators the factory lists, in its order, and turns what the
 * tracer reports into rows and then into a text table. measure() renders twice per accelerator,
 * first with cost counting off for the times and memory, then with it on for the query counters,
 * and builds the structure once more to describe it. The first entry's image is kept as the
 * reference that later rows are compared with.
 */
#include "AcceleratorComparison.h"

#include "accel/AcceleratorFactory.h"
#include "accel/StructureOutline.h"
#include "render/Raytracer.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <chrono>
#include <cstdio>

namespace {

QImage render(Raytracer& tracer, SurfaceList& scene, int width, int height, unsigned depth,
              AcceleratorType type, RenderProgress& progress, double* wallMs) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The image is allocated and filled before the clock starts, so wallMs covers the tracer's
    // call alone, accelerator build included.
    const auto start = std::chrono::steady_clock::now();
    tracer.render(&scene, depth, &image, RENDER_TIMED, type, &progress);
    *wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return image;
}

// 1023 stays "1023 B", while 1536 gives "1.5 KiB".
std::string bytes(std::size_t n) {
    char text[32];
    if (n < 1024)
        std::snprintf(text, sizeof text, "%zu B", n);
    else if (n < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KiB", double(n) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", double(n) / (1024.0 * 1024.0));
    return text;
}

} // namespace

std::vector<AcceleratorComparison::Row>
AcceleratorComparison::measure(Raytracer& tracer, SurfaceList& scene, int width, int height,
                               unsigned depth, RenderProgress& progress) {
    std::vector<Row> rows;
    QImage reference;
    tracer.setView({});
    // The plain loop comes first: its image is the reference.
    for (const AcceleratorFactory::Entry& entry : AcceleratorFactory::entries()) {
        const AcceleratorType type = entry.type;
        Row row;
        row.name = entry.name;
        row.type = type;
        double wallMs = 0.0;
        tracer.setCountCosts(false);
        const QImage timed = render(tracer, scene, width, height, depth, type, progress, &wallMs);
        const RenderStats timedStats = tracer.lastStats();
        row.buildMs = timedStats.acceleratorBuildMs;
        // Worked out before the counting render, which overwrites wallMs.
        row.traceMs = wallMs - timedStats.acceleratorBuildMs;
        row.memoryBytes = timedStats.acceleratorBytes;

        tracer.setCountCosts(true);
        const QImage counted = render(tracer, scene, width, height, depth, type, progress, &wallMs);
        // Switched off again so that the tracer goes back to the caller not counting.
        tracer.setCountCosts(false);
        const RenderStats& s = tracer.lastStats();
        RayCounters all;
        for (const RayCounters* c : {&s.primaryCost, &s.secondaryCost, &s.shadowCost})
            all += *c;
        row.queries = all.queries;
        // A run without queries divides by 1, which keeps the means from becoming NaN.
        const double n = all.queries ? double(all.queries) : 1.0;
        row.nodesPerQuery = double(all.nodesVisited) / n;
        row.primitivesPerQuery = double(all.primitivesTested) / n;

        // The render drops its structure; one more build, as the render
        // builds it, is there to be counted.
        tracer.prepareScene(&scene, type);
        row.structure = StructureOutline::of(scene.accelerator.get(), false).census();
        scene.clearAccelerator();

        // The first row is compared with its own timed image, so its flag tells whether counting
        // changed the picture.
        if (rows.empty())
            reference = timed;
        row.sameImage = timed == reference && counted == reference;
        rows.push_back(row);
    }
    return rows;
}

std::string AcceleratorComparison::table(const std::vector<Row>& rows) {
    std::string text;
    char line[256];
    // The widths match those of the row format below; change both together or the columns drift
    // apart.
    std::snprintf(line, sizeof line, "%-11s %10s %10s %10s %10s %10s %-9s %s\n", "accelerator",
                  "build ms", "memory", "nodes/ray", "tests/ray", "trace ms", "image", "structure");
    text += line;
    for (const Row& r : rows) {
        std::snprintf(line, sizeof line, "%-11s %10.3f %10s %10.2f %10.2f %10.3f %-9s %s\n", r.name,
                      r.buildMs, bytes(r.memoryBytes).c_str(), r.nodesPerQuery,
                      r.primitivesPerQuery, r.traceMs,
                      r.type == NO_ACCELERATION ? "reference"
                      : r.sameImage             ? "same"
                                                : "DIFFERS",
                      r.structure.c_str());
        text += line;
    }
    return text;
}
