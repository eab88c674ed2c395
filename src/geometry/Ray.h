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

    /// What a mirror ray is made of: the unit direction d and d·N.
    struct Mirror {
        Vec3 d;
        double dDotN;
    };
    Mirror mirror(const Vec3& normal) const { return mirrorOf(normalize(direction), normal); }
    /// mirror() of a ray whose normalised direction `d` is known already.
    static Mirror mirrorOf(const Vec3& d, const Vec3& normal) { return {d, dot(d, normal)}; }

    /// Mirror ray leaving `point`; the normal must be of unit length (either side).
    Ray reflectedRay(const Vec3& point, const Vec3& normal) const {
        return reflected(point, normalize(direction), normal);
    }
    /// reflectedRay of a ray whose normalised direction `d` is known already.
    static Ray reflected(const Vec3& point, const Vec3& d, const Vec3& normal) {
        const Mirror m = mirrorOf(d, normal);
        return Ray(point, m.d - 2.0 * m.dDotN * normal);
    }

    /// What a refracted ray is made of, in Snell's law for a unit direction d
    /// and a normal N that faces it: the relative index eta, the cosine of
    /// incidence cosI = -d·N, and k = 1 - eta^2 (1 - cosI^2), the squared
    /// cosine of the transmitted ray, which is negative when the ray is
    /// totally reflected.
    struct Refraction {
        Vec3 d;
        double eta;
        double cosI;
        double k;
        /// The cosine of the transmitted ray, sqrt(k); not a number when k < 0.
        double cosT() const { return std::sqrt(k); }
    };
    Refraction refraction(const Vec3& normal, double index) const {
        return refractionOf(normalize(direction), normal, index);
    }
    /// refraction() of a ray whose normalised direction `d` is known already.
    static Refraction refractionOf(const Vec3& d, const Vec3& normal, double index) {
        const double eta = 1.0 / index;
        const double cosI = -dot(d, normal);
        return {d, eta, cosI, 1.0 - eta * eta * (1.0 - cosI * cosI)};
    }

    /// Refraction into a medium of relative index `index`; `normal` faces the
    /// incoming ray. Returns false on total internal reflection and leaves `out` alone.
    bool refractedRay(const Vec3& point, const Vec3& normal, double index, Ray& out) const {
        return refracted(point, normalize(direction), normal, index, out);
    }
    /// refractedRay of a ray whose normalised direction `d` is known already.
    static bool refracted(const Vec3& point, const Vec3& d, const Vec3& normal, double index,
                          Ray& out) {
        const Refraction f = refractionOf(d, normal, index);
        if (f.k < 0.0)
            return false;
        out.origin = point;
        out.direction = f.eta * f.d + (f.eta * f.cosI - f.cosT()) * normal;
        return true;
    }
};
