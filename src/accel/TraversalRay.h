#pragma once

#include <cmath>

#include "accel/Bvh.h"
#include "geometry/Ray.h"

/// A ray set up for conservative slab tests against node boxes.
///
/// Every box is widened by `pad` = factor * (|origin.x| + |origin.y| +
/// |origin.z|), the part of the rounding slop that depends on the ray, by moving
/// the origin instead of the planes: the near plane is tested from an origin
/// shifted towards it, the far plane from one shifted away. That also absorbs
/// the rounding of the slab arithmetic itself, so a surface whose hit lies in
/// its padded box is never culled.
///
/// A direction component of zero (either sign) gives an infinite reciprocal: the
/// slab of that axis then keeps the ray for all t when the origin lies in it and
/// drops it otherwise; a 0 * inf in between yields NaN, which the comparisons
/// ignore. Rays the index cannot reason about (a coordinate that is not finite,
/// a component so small that its reciprocal overflows, a zero direction) are
/// not `usable` and go to the plain loop.
class TraversalRay {
public:
    TraversalRay(const Ray& ray, double padFactor) {
        const Vec3& o = ray.origin;
        const Vec3& d = ray.direction;
        usable = true;
        bool moving = false;
        for (int a = 0; a < 3; ++a)
            if (!std::isfinite(o[a]) || !std::isfinite(d[a]))
                usable = false;
        const double pad = padFactor * (std::fabs(o[0]) + std::fabs(o[1]) + std::fabs(o[2]));
        for (int a = 0; a < 3; ++a) {
            inv[a] = 1.0 / d[a];
            if (d[a] != 0.0) {
                moving = true;
                if (!std::isfinite(inv[a]))
                    usable = false;
            }
            if (std::signbit(inv[a])) {
                nearPlane[a] = 3 + a;
                farPlane[a] = a;
                nearOrigin[a] = o[a] - pad;
                farOrigin[a] = o[a] + pad;
            } else {
                nearPlane[a] = a;
                farPlane[a] = 3 + a;
                nearOrigin[a] = o[a] + pad;
                farOrigin[a] = o[a] - pad;
            }
        }
        if (!moving || !std::isfinite(pad))
            usable = false;
    }

    /// Whether the ray meets the node's box within [t0, t1]; `entry` then holds
    /// the parameter where it enters (t0 if already inside).
    bool enters(const BvhNode& node, double t0, double t1, double& entry) const {
        for (int a = 0; a < 3; ++a) {
            const double nearT = (node.bounds[nearPlane[a]] - nearOrigin[a]) * inv[a];
            const double farT = (node.bounds[farPlane[a]] - farOrigin[a]) * inv[a];
            t0 = nearT > t0 ? nearT : t0;
            t1 = farT < t1 ? farT : t1;
        }
        entry = t0;
        return t0 <= t1;
    }

    bool usable;

private:
    double inv[3];
    double nearOrigin[3];
    double farOrigin[3];
    int nearPlane[3];
    int farPlane[3];
};
