#pragma once

#include "geometry/VectorT.h"

struct ExplainedRay;

/// A point of a diagram's plane: u along the plane's first axis, v along its
/// second, in scene units.
struct DiagramPoint {
    double u = 0.0;
    double v = 0.0;
};

/// The part of a diagram's plane that is drawn.
struct DiagramBox {
    double u0 = 0.0, v0 = 0.0, u1 = 0.0, v1 = 0.0;

    bool contains(const DiagramPoint& p) const {
        return p.u >= u0 && p.u <= u1 && p.v >= v0 && p.v <= v1;
    }
};

/// The plane a ray tree is drawn in, as in the textbook figure: through the
/// primary ray's hit point, spanned by the primary direction and the hit's
/// normal, with the normal as the second axis (up in the drawing, so the
/// surface is level at the hit) and the first axis the direction the ray runs
/// along the surface. When the primary ray misses (the plane then passes
/// through the eye) or meets the surface head-on, the camera's up vector takes
/// the normal's place and the first axis is the primary direction.
class DiagramPlane {
public:
    /// The plane of the tree whose primary ray is `primary`; `up` is the
    /// camera's up vector (its image-up axis when that is parallel too).
    DiagramPlane(const ExplainedRay& primary, const Vec3& up, const Vec3& imageUp);

    const Vec3& origin() const { return origin_; }
    const Vec3& axisU() const { return u_; }
    const Vec3& axisV() const { return v_; }
    const Vec3& normal() const { return n_; }
    /// Whether the camera's up vector stands in for the hit's normal.
    bool usesCameraUp() const { return usesUp_; }

    /// The point's projection onto the plane.
    DiagramPoint project(const Vec3& p) const;
    /// A direction's projection onto the plane (no origin shift).
    DiagramPoint projectDirection(const Vec3& d) const;
    /// The signed distance of `p` from the plane.
    double offset(const Vec3& p) const { return dot(p - origin_, n_); }
    /// Whether the segment from `a` to `b` lies in the plane, to the rounding
    /// of the numbers that put it there (relative to its reach).
    bool contains(const Vec3& a, const Vec3& b) const;

private:
    Vec3 origin_;
    Vec3 u_, v_, n_;
    bool usesUp_ = false;
};
