#pragma once

#include "scene/Plane.h"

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

    /// Blocks of the axes the preview spans each way from `pos`: it shows the
    /// traced pattern over the 200 x 200 blocks pos + s (pos1 - pos) + t (pos2 - pos),
    /// -100 <= s, t <= 100 (the axes' parts in the plane, should the board have
    /// been turned), and nothing beyond.
    static constexpr double kPreviewBlocks = 100.0;

    /// Whether the preview draws anything: the pattern needs densities above 0
    /// and two axes that span the plane.
    bool hasPreview() const;
    /// The preview's blocks in block coordinates (s, t), shared by every board.
    static const PreviewGrid& previewBlocks();

private:
    /// The axes' parts in the plane (the board may have been turned away from
    /// them), the unit normal, and the pattern's metric G = (d_i . d_j') that
    /// turns block coordinates into square indices.
    struct PreviewFrame {
        Vec3 axis1, axis2, normal;
        double g11 = 0.0, g12 = 0.0, g22 = 0.0;
    };
    bool previewFrame(PreviewFrame& frame) const;
};
