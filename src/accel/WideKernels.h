#pragma once

#include "geometry/Ray.h"
#include "scene/PreparedTriangle.h"
#include "simd/SimdForm.h"

#include <cstdint>

/// One node of a four-wide hierarchy, two cache lines: the boxes of its four
/// children side by side, bounds[plane][child] with the planes lo x, y, z, hi
/// x, y, z, as floats rounded outwards, and what each child is (`child` and
/// `info`, read by WideBvh). An unused child has a box no ray enters. Rows are
/// loaded aligned; WideBvh keeps its nodes on cache lines (AlignedArray), but
/// 16 bytes is all a node needs anywhere (and all operator new gives without
/// its over-aligned path).
struct alignas(16) WideNode {
    float bounds[6][4];
    uint32_t child[4];
    uint32_t info[4];
};
static_assert(sizeof(WideNode) == 128, "two cache lines per node");

/// Four prepared triangles side by side, field by field, so that one pass of
/// the prepared test serves all four; lane k of every array is triangle k. An
/// unused lane is all zeros: its normal is zero and it rejects every ray.
///
/// The edges' dot products (uu, vv, uv) and d are not kept: the test works
/// them out from the edges, by the very operations that made them, so they
/// come out the same to the bit, and a block is six cache lines instead of
/// eight (a million triangles' blocks 105 MB instead of 140).
struct alignas(64) TriangleBlock {
    double n[3][4];
    double p0[3][4];
    double e1[3][4];
    double e2[3][4];

    void set(int lane, const PreparedTriangle& t);
    PreparedTriangle get(int lane) const;
};
static_assert(sizeof(TriangleBlock) == 384, "six cache lines per block");

/// A ray set up once per query for the box tests: its origin, the reciprocals
/// of its direction, and per axis which plane row of a node it meets first.
/// With a pad (a Far ray, PreparedScene::farPad) every box is tested as if
/// widened by it on every side: instead of each plane, the origin it is met
/// from moves by the pad (nearOrigin, farOrigin). Without a pad both are the
/// origin itself, to the bit.
struct BoxRay {
    double origin[3];
    double inv[3];
    int nearRow[3];
    int farRow[3];
    double nearOrigin[3];
    double farOrigin[3];
    double pad;

    explicit BoxRay(const Ray& ray, double pad = 0.0);
};

/// The four-wide tests of the hierarchy, written once over the lane types
/// (LaneKernels.h) and compiled in three forms that give the same answers bit
/// for bit: plain C++, SSE2 (the default target on x86-64) and AVX2 (chosen at
/// run time when the processor has it). All run the very operations of the
/// one-triangle test (PreparedTriangle::hit, the same body) and of the slab
/// test of one box, in the same order, in double precision, without fused
/// multiply-adds.
///
/// boxes(): bit k tells whether the ray meets child k's box within [t0, t1];
/// entry[k] is where it enters (t0 if already inside). A direction component
/// of zero (either sign) gives an infinite reciprocal: the slab of that axis
/// then keeps the ray for all t when the origin lies in it and drops it
/// otherwise; a 0 * inf in between yields NaN, which max and min pass over
/// (they return their second operand then), so it excludes nothing.
///
/// triangles(): bit k tells whether the prepared test of lane k accepts the ray
/// with tmin <= t <= tmax; hits[k] then holds what it found. gathered(): the
/// same for four prepared triangles wherever they lie (a lane not in use
/// points to a triangle of zeros, which rejects every ray), for the
/// structures that keep the scene's prepared tests rather than blocks.
///
/// These entry points choose the form per call, for tests and benchmarks; the
/// walk has the tests of its own form inlined (WideBvhWalk.h).
class WideKernels {
public:
    /// Whether this build has the form and the processor runs it. AVX2 can be
    /// refused with the environment variable RT_NO_AVX2 (read once).
    static bool runs(SimdForm form);
    /// The fastest form that runs: what the hierarchy's walk uses.
    static SimdForm fastest();

    /// The form must run.
    static int boxes(SimdForm form, const WideNode& node, const BoxRay& ray, double t0, double t1,
                     double* entry);
    static int triangles(SimdForm form, const TriangleBlock& block, const Ray& ray, double tmin,
                         double tmax, TriangleHit* hits);
    static int gathered(SimdForm form, const PreparedTriangle* const* triangles, const Ray& ray,
                        double tmin, double tmax, TriangleHit* hits);

private:
    /// The AVX2 forms (WideKernelsAvx2.cpp).
    static int boxesAvx2(const WideNode& node, const BoxRay& ray, double t0, double t1,
                         double* entry);
    static int trianglesAvx2(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                             TriangleHit* hits);
    static int gatheredAvx2(const PreparedTriangle* const* triangles, const Ray& ray, double tmin,
                            double tmax, TriangleHit* hits);
};
