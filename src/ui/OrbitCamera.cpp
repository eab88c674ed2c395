#include "ui/OrbitCamera.h"

#include <cmath>
#include <numbers>

namespace {

/// v turned by `radians` about the unit vector k (Rodrigues' formula).
Vec3 turned(const Vec3& v, const Vec3& k, double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return v * c + cross(k, v) * s + k * (dot(k, v) * (1.0 - c));
}

} // namespace

void OrbitCamera::start(const Vec3& eye, const Vec3& centre, const Vec3& up, const Vec3& pivot) {
    eye_ = eye;
    centre_ = centre;
    up_ = up;
    pivot_ = pivot;
}

void OrbitCamera::rotate(const Vec3& axis, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    eye_ = pivot_ + turned(eye_ - pivot_, axis, radians);
    centre_ = pivot_ + turned(centre_ - pivot_, axis, radians);
    up_ = turned(up_, axis, radians);
}

void OrbitCamera::turn(double yaw, double pitch) {
    const Vec3 forward = normalize(centre_ - eye_);
    const Vec3 right = normalize(cross(forward, up_));
    // Right-handed turns: about up, positive carries the eye towards `right`;
    // about right, negative carries it towards up.
    if (length(up_) > 0.0)
        rotate(normalize(up_), yaw);
    if (length(right) > 0.0)
        rotate(right, -pitch);
}

void OrbitCamera::zoom(double factor) {
    eye_ = pivot_ + (eye_ - pivot_) * factor;
    centre_ = pivot_ + (centre_ - pivot_) * factor;
}
