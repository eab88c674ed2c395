#pragma once

#include "geometry/VectorT.h"

/// A viewpoint the mouse moves about a fixed point, the pivot: it starts as a
/// camera stands (eye, look-at point, up) and turns or zooms as one rigid
/// body about the pivot, so the start shows exactly the camera's picture and
/// the pivot stays where it is on screen while the view turns.
class OrbitCamera {
public:
    void start(const Vec3& eye, const Vec3& centre, const Vec3& up, const Vec3& pivot);

    /// Turns by `yaw` degrees about the up axis through the pivot (positive:
    /// the viewer moves to the right) and by `pitch` degrees about the view's
    /// horizontal axis (positive: the viewer moves up).
    void turn(double yaw, double pitch);
    /// Moves the viewer towards the pivot (factor below 1) or away from it.
    void zoom(double factor);

    const Vec3& eye() const { return eye_; }
    const Vec3& centre() const { return centre_; }
    const Vec3& up() const { return up_; }
    const Vec3& pivot() const { return pivot_; }
    /// Distance from the eye to the pivot.
    double distance() const { return length(eye_ - pivot_); }

private:
    /// Turns the whole viewpoint by `degrees` about the unit `axis` through
    /// the pivot.
    void rotate(const Vec3& axis, double degrees);

    Vec3 eye_{0.0, 0.0, 1.0};
    Vec3 centre_{0.0, 0.0, 0.0};
    Vec3 up_{0.0, 1.0, 0.0};
    Vec3 pivot_{0.0, 0.0, 0.0};
};
