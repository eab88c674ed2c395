#pragma once

#include "geometry/NumericConstants.h"
#include "geometry/Ray.h"
#include "geometry/VectorT.h"

/// Axis-aligned box. The empty box is inverted (min at +kFloatMax, max at -kFloatMax),
/// which is also what unbounded surfaces report: growing any box by it covers all space.
class AABBox {
public:
    Vec3 min{kFloatMax, kFloatMax, kFloatMax};
    Vec3 max{-kFloatMax, -kFloatMax, -kFloatMax};

    AABBox() = default;
    AABBox(const Vec3& lo, const Vec3& hi) : min(lo), max(hi) {}

    /// Grows each axis independently; no emptiness test, on purpose (see above).
    void extendBy(const Vec3& p) {
        for (int a = 0; a < 3; ++a) {
            if (p[a] < min[a])
                min[a] = p[a];
            if (p[a] > max[a])
                max[a] = p[a];
        }
    }
    /// Grows by both corners as points, first min then max.
    void extendBy(const AABBox& b) {
        extendBy(b.min);
        extendBy(b.max);
    }

    /// Conservative slab test of the whole line of `r`: no comparison with zero or
    /// with a parameter interval. An axis whose direction component is zero or NaN
    /// never excludes the ray; the final comparison is strict.
    bool intersect(const Ray& r) const {
        double nearT = -kFloatMax;
        double farT = kFloatMax;
        for (int a = 0; a < 3; ++a) {
            const double d = r.direction[a];
            double n, f;
            if (d > 0) {
                n = (min[a] - r.origin[a]) / d;
                f = (max[a] - r.origin[a]) / d;
            } else if (d < 0) {
                n = (max[a] - r.origin[a]) / d;
                f = (min[a] - r.origin[a]) / d;
            } else {
                n = -kFloatMax;
                f = kFloatMax;
            }
            if (a == 0 || n > nearT)
                nearT = n;
            if (a == 0 || f < farT)
                farT = f;
        }
        return farT > nearT;
    }

    /// Draws the box as six filled quads in the current OpenGL state.
    void renderGL() const;
};
