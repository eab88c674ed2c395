/*
 * Traces one pixel with a recorder listening, then gathers the recorded rays, the final colour and
 * the limits used into one value.
 */
#include "render/PixelExplanation.h"

#include "render/ExplanationRecorder.h"
#include "render/Raytracer.h"

PixelExplanation PixelExplanation::record(const Raytracer& tracer, SurfaceList& scene,
                                          const std::vector<Shader*>& materials,
                                          AcceleratorType accelerator, int column, int row,
                                          int width, int height, unsigned depth,
                                          std::size_t maxRays) {
    ExplanationRecorder recorder(scene, materials, maxRays);
    const Color3 c =
        tracer.tracePixel(&scene, accelerator, column, row, width, height, depth, recorder);
    PixelExplanation e;
    e.column = column;
    e.row = row;
    e.depth = depth;
    // The samples form a square grid: 3 per side make 9 rays.
    e.samples = tracer.samplesPerSide() * tracer.samplesPerSide();
    // The very conversion the render applies to the pixel's colour (the mean
    // of its samples).
    e.rgb8 = {Raytracer::toByte(c.r), Raytracer::toByte(c.g), Raytracer::toByte(c.b)};
    // Taken only after tracePixel() has returned, when the recorder has seen the whole pixel.
    e.ray = recorder.takeTree();
    e.maxRays = maxRays;
    e.omittedRays = recorder.omittedRays();
    return e;
}
