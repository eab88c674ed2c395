#pragma once

#include "geometry/VectorT.h"

#include <cstdint>

class Shader;

/// What the false-colour views know of one pixel: its primary hit as the
/// tracer found it, how many rays its tree holds and what its queries cost.
struct PixelFacts {
    bool hit = false; ///< the primary ray hit a surface; the fields below tell the hit
    /// The normal the hit reported and the shader was given: the surface's own
    /// orientation, not turned towards the ray, and of the length the surface
    /// gives it (a checkerboard's need not be 1).
    Vec3 normal;
    double distance = 0.0;          ///< from the eye to the hit, in scene units
    std::uint32_t listPosition = 0; ///< the hit surface's place in the container's list
    const Shader* shader = nullptr;
    /// Rays traced for the pixel: the primary ray and every reflected and
    /// refracted ray below it (shadow rays are not part of the tree).
    std::uint32_t rays = 0;
    /// Nodes (or cells) visited plus primitives tested over every query of
    /// the pixel, shadow rays included; counted only for the cost view.
    std::uint64_t cost = 0;
};
