#pragma once

#include "scene/Surface.h"

/// What the surfaces that stand in for shapes without an exact preview share:
/// a centre that the position sliders set, no orientation, and a preview that
/// draws the surface's bounding box.
class PlaceholderSurface : public Surface {
public:
    Vec3 position;

    PlaceholderSurface(SurfaceKind kind, const Vec3& position)
        : Surface(kind), position(position) {}

    /// Draws the bounding box, white when selected, else in the material's colours.
    void renderGL() const override;
    /// Moves the centre to (x, y, z): an absolute position.
    void translate(float x, float y, float z) override { position = Vec3(x, y, z); }
    /// No orientation is kept: rotation has no effect.
    void rotate(float, float, float) override {}
    void getTranslation(float* x, float* y, float* z) const override;
    void getRotation(int* x, int* y, int* z) const override { *x = *y = *z = 0; }
};
