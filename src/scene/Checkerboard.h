#pragma once

#include "scene/Plane.h"

#include <vector>

/// An infinite plane painted with two materials in squares. The axes pos1 - pos
/// and pos2 - pos fix the pattern's directions and square sizes; the normal is
/// their cross product as it comes (not of unit length in general).
class Checkerboard : public Plane {
public:
    Vec3 pos1;
    Vec3 pos2;
    int xRaster;
    int yRaster;
    int activeShader = 1;
    const Shader* shader2 = nullptr;

    Checkerboard(const Vec3& pos, const Vec3& pos1, const Vec3& pos2, int xRaster, int yRaster);

    /// The first material while activeShader is 1 (always, in practice), else the second.
    const Shader* getShader() const override;
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    void renderGL() const override;
    virtual void setShader2(const Shader* s) { shader2 = s; }

    /// Material of the square containing the plane point `hit` (shared with tests).
    const Shader* materialAt(const Vec3& hit) const;

    /// Squares per side of the preview's field of traced squares, centred on `pos`;
    /// the rest of the plane is drawn as four large quads in the mean material.
    static constexpr int kPreviewSquares = 64;

    /// The preview's quads in world coordinates, four corners of three floats
    /// each: squares of the first material, of the second, and the surround.
    struct PreviewGeometry {
        std::vector<float> first, second, surround;
    };
    /// Builds the preview field: squares (k, l) of the traced pattern, cell (0, 0)
    /// starting at `pos`, k and l in [-kPreviewSquares / 2, kPreviewSquares / 2).
    /// Empty when the pattern has no area (zero normal, parallel axes, densities
    /// of 0 or below).
    PreviewGeometry buildPreviewGeometry() const;

private:
    // The preview geometry of the last drawing and what it was built from, so a
    // repaint re-sends two vertex arrays instead of recomputing every square.
    struct PreviewCache {
        bool valid = false;
        Vec3 pos, normal, pos1, pos2;
        int xRaster = 0, yRaster = 0;
        PreviewGeometry geometry;
    };
    mutable PreviewCache cache_;
};
