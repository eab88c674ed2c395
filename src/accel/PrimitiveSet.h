#pragma once

#include "accel/PreparedTriangle.h"
#include "geometry/AABBox.h"

#include <cstdint>
#include <vector>

class Surface;
class SurfaceList;

/// The container's surfaces sorted for a spatial index, each with the box the
/// index may cull it by.
///
/// A box is only a filter: a surface culled by it must have no hit in it that
/// the plain loop would report, rounding included. So every box is padded:
/// - a triangle accepts points up to 0.001 (barycentric) outside its corners and
///   places its hit point with rounding that grows with the coordinates of the
///   ray origin and of the triangle (a few units of 2^-53 of them);
/// - other surfaces solve quadratics or worse; a sphere seen from a distance L
///   can place a grazing hit up to about 4e-8 L off its surface. Their boxes get
///   a looser pad, both parts of which scale with what they cover.
/// The ray-dependent part of each pad is added per ray (see TraversalRay), with
/// the factors below.
///
/// Surfaces whose box cannot be trusted are tested for every ray instead
/// (triangles among them through the prepared test):
/// unbounded ones (the inverted all-space box of planes, any non-finite box or
/// one reaching FLT_MAX) and triangles so ill-conditioned (an angle at corner 0
/// below about 3e-5 radians) that rounding in their barycentric weights could
/// accept points far outside them. Triangles whose normal is exactly zero are left out: their
/// test rejects every ray.
class PrimitiveSet {
public:
    /// Ray-dependent pad per unit of |origin.x| + |origin.y| + |origin.z|.
    static constexpr double kTriangleRayPad = 64.0 * 0x1p-53;
    static constexpr double kObjectRayPad = 2e-7;

    explicit PrimitiveSet(const SurfaceList& list);

    /// Every surface of the list by position, for the tests and the ties.
    std::vector<const Surface*> surfaces;
    /// Positions of the surfaces tested for every ray, increasing, and the
    /// triangles among them, prepared.
    std::vector<uint32_t> unbounded;
    std::vector<PreparedTriangle> unboundedTriangles;
    std::vector<uint32_t> unboundedTriangleIndices;
    /// Positions of the triangles with a trustworthy box (plain Triangles, for
    /// the prepared test), and their boxes.
    std::vector<uint32_t> triangles;
    std::vector<AABBox> triangleBoxes;
    /// Positions of the other bounded surfaces, their boxes and whether each
    /// accepts hits on its bounds (triangles of a kind the fast test does not know).
    std::vector<uint32_t> objects;
    std::vector<AABBox> objectBoxes;
    std::vector<bool> objectInclusive;

    /// How far beyond the region its tolerance accepts (0.001 around the
    /// corners, barycentric) a bounded triangle's hit points can lie through
    /// rounding, except the ray-dependent part; `magnitude` bounds its coordinates.
    static double triangleRoundingPad(const PreparedTriangle& p, double magnitude);
    /// Whether the surface accepts hits on its interval bounds (triangles do).
    static bool inclusive(const Surface& s);
    /// `box` with each axis put in order (an inverted finite box, e.g. of a
    /// sphere of negative radius, becomes the box of its corners); false if it
    /// has no finite extent below FLT_MAX.
    static bool finiteBox(const AABBox& box, AABBox& out);
};
