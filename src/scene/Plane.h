#pragma once

#include "scene/Surface.h"

class PreviewGrid;

/// Infinite two-sided plane through `pos` with unit `normal`. Its box is the
/// inverted all-space box, so any box grown by it covers all space.
class Plane : public Surface {
public:
    Vec3 normal;
    Vec3 pos;

    /// `normal` becomes the given vector scaled to unit length (zero stays zero).
    Plane(const Vec3& pos, const Vec3& normal) : Plane(SurfaceKind::Plane, pos, normal) {}

    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    AABBox getAABB() const override { return AABBox(); }
    void renderGL() const override;
    void translate(float x, float y, float z) override { pos = Vec3(x, y, z); }
    /// Absolute orientation from (0, 1, 0) by the x and z angles in degrees; y is ignored.
    void rotate(float x, float y, float z) override;
    void getTranslation(float* x, float* y, float* z) const override;
    /// 90 degrees minus the angles of the normal to the z and x axes, truncated.
    void getRotation(int* x, int* y, int* z) const override;

    void constructONB(const Vec3& n, Vec3& u, Vec3& v, Vec3& w) const;

    /// In-plane unit axes a, b of the preview with a x n = b (n the unit normal);
    /// a is (1, 0, 0) for the normal (0, 1, 0). False for a zero normal, which
    /// has no plane to draw.
    bool previewAxes(Vec3& a, Vec3& n, Vec3& b) const;
    /// The preview's square in the frame of applyFrameGL, shared by every plane.
    static const PreviewGrid& previewSquare();

protected:
    /// For the kinds that are planes too.
    Plane(SurfaceKind kind, const Vec3& pos, const Vec3& normal);

    /// The plane test: on a hit strictly inside (tmin, tmax), writes t, the hit
    /// point and the normal, the record but for the material.
    bool hitPlane(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const;
    /// Multiplies the modelview matrix by the frame whose x, y, z axes are b, a
    /// and the unit normal, with its origin at `pos`: the frame's plane z = 0 is
    /// the traced plane for every orientation, and its z axis the normal. False
    /// (nothing applied) for a zero normal.
    bool applyFrameGL() const;
};
