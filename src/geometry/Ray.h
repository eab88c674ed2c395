#pragma once

#include "geometry/VectorT.h"

#include <cmath>

/// A half-line origin + t·direction. The direction is not necessarily of unit
/// length, so ray parameters count in lengths of it.
class Ray {
public:
    Vec3 origin;
    Vec3 direction;

    Ray() = default;
    Ray(const Vec3& o, const Vec3& d) : origin(o), direction(d) {}

    /// Mirror ray leaving `point`; the normal must be of unit length (either side).
    Ray reflectedRay(const Vec3& point, const Vec3& normal) const {
        return reflected(point, normalize(direction), normal);
    }
    /// reflectedRay of a ray whose normalised direction `d` is known already.
    static Ray reflected(const Vec3& point, const Vec3& d, const Vec3& normal) {
        return Ray(point, d - 2.0 * dot(d, normal) * normal);
    }

    /// Refraction into a medium of relative index `index`; `normal` faces the
    /// incoming ray. Returns false on total internal reflection and leaves `out` alone.
    bool refractedRay(const Vec3& point, const Vec3& normal, double index, Ray& out) const {
        return refracted(point, normalize(direction), normal, index, out);
    }
    /// refractedRay of a ray whose normalised direction `d` is known already.
    static bool refracted(const Vec3& point, const Vec3& d, const Vec3& normal, double index,
                          Ray& out) {
        const double eta = 1.0 / index;
        const double cosI = -dot(d, normal);
        const double k = 1.0 - eta * eta * (1.0 - cosI * cosI);
        if (k < 0.0)
            return false;
        out.origin = point;
        out.direction = eta * d + (eta * cosI - std::sqrt(k)) * normal;
        return true;
    }
};
