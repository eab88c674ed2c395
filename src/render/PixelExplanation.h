#pragma once

#include "render/ExplainedRay.h"
#include "render/ExplanationRecorder.h"
#include "scene/AcceleratorType.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

class Raytracer;
class Shader;
class SurfaceList;

/// Why one pixel of a render has its colour: the tree of rays the tracer
/// followed for it, recorded by the tracer's own code as it traced them
/// (ExplanationRecorder through Raytracer::tracePixel), and the 8-bit value
/// the render writes for it.
struct PixelExplanation {
    int column = 0; ///< I, counted from the left
    int row = 0;    ///< J, counted from the top
    unsigned depth = 0;
    /// Rays per pixel the render averaged (supersampling): the tree is that of
    /// the first sample, rgb8 the value of the whole pixel, their mean.
    int samples = 1;
    std::array<int, 3> rgb8{0, 0, 0};
    /// The primary ray (of the first sample); none when the depth is 0 (the
    /// pixel is black).
    std::optional<ExplainedRay> ray;
    /// The most rays the tree was to hold, and how many past them were
    /// traced without a node (ExplainedRay::omittedRays says where).
    std::size_t maxRays = ExplanationRecorder::kDefaultMaxRays;
    std::size_t omittedRays = 0;

    /// Traces pixel (column, row) of a width x height render of `scene` with
    /// `accelerator` at `depth` and the tracer's samples, as the render traced
    /// it (the camera window is the one the render fitted), and keeps what the
    /// tracer did for its first sample: at most `maxRays` of its rays, the
    /// first ones traced.
    static PixelExplanation record(const Raytracer& tracer, SurfaceList& scene,
                                   const std::vector<Shader*>& materials,
                                   AcceleratorType accelerator, int column, int row, int width,
                                   int height, unsigned depth,
                                   std::size_t maxRays = ExplanationRecorder::kDefaultMaxRays);
};
