// The four-wide tests of the hierarchy, written once over a set of lane types
// L (ScalarLanes<4>, Sse2Lanes, Avx2Lanes), as WideKernels describes them.
//
// No include guard, and everything in an anonymous namespace: the file is
// included once per instruction set, after that set's lane types (and for
// AVX2 inside its target region), so that the tests inline into the walk
// compiled for the same set and no copy is shared between sets. Its only
// include is the triangle test's body, which it compiles for the same set;
// WideKernels.h and the lane types come before it.

namespace {

#include "scene/PreparedTest.h"

template <class L> struct LaneKernels {
    static_assert(L::kWidth == 4, "a node has four children and a block four triangles");
    using D = typename L::Double;
    using F = typename L::Float;

    static int boxes(const WideNode& node, const BoxRay& ray, double t0, double t1, double* entry) {
        D lo(t0), hi(t1);
        for (int a = 0; a < 3; ++a) {
            const D nearOrigin(ray.nearOrigin[a]), farOrigin(ray.farOrigin[a]), inv(ray.inv[a]);
            const D nearPlane(F::load(node.bounds[ray.nearRow[a]]));
            const D farPlane(F::load(node.bounds[ray.farRow[a]]));
            lo = max((nearPlane - nearOrigin) * inv, lo);
            hi = min((farPlane - farOrigin) * inv, hi);
        }
        lo.store(entry);
        return bits(lo <= hi);
    }

    /// The fields of a block's four triangles, a lane each; the edges' dot
    /// products and d worked out as PreparedTriangle's constructor does
    /// (dot() sums from zero in index order), so to the same bits.
    struct BlockFields {
        const TriangleBlock& b;
        D uu_, vv_, uv_, d_;

        static D dot(const double (&x)[3][4], const double (&y)[3][4]) {
            D s(0.0);
            for (int a = 0; a < 3; ++a)
                s = s + D::load(x[a]) * D::load(y[a]);
            return s;
        }
        explicit BlockFields(const TriangleBlock& block)
            : b(block), uu_(dot(block.e1, block.e1)), vv_(dot(block.e2, block.e2)),
              uv_(dot(block.e1, block.e2)), d_(uv_ * uv_ - uu_ * vv_) {}

        D n(int a) const { return D::load(b.n[a]); }
        D p0(int a) const { return D::load(b.p0[a]); }
        D e1(int a) const { return D::load(b.e1[a]); }
        D e2(int a) const { return D::load(b.e2[a]); }
        D uu() const { return uu_; }
        D vv() const { return vv_; }
        D uv() const { return uv_; }
        D d() const { return d_; }
    };

    /// The fields of four prepared triangles wherever they lie, a lane each:
    /// a triangle's sixteen doubles are four rows of four, turned into lanes
    /// by Double::columns (n x y z, p0 x | p0 y z, e1 x y | e1 z, e2 x y z |
    /// uu vv uv d).
    struct GatheredFields {
        D g[16];
        explicit GatheredFields(const PreparedTriangle* const* t) {
            for (int q = 0; q < 4; ++q) {
                const double* rows[4];
                for (int k = 0; k < 4; ++k)
                    rows[k] = t[k]->fields() + 4 * q;
                D::columns(rows, g + 4 * q);
            }
        }
        D n(int a) const { return g[a]; }
        D p0(int a) const { return g[3 + a]; }
        D e1(int a) const { return g[6 + a]; }
        D e2(int a) const { return g[9 + a]; }
        D uu() const { return g[12]; }
        D vv() const { return g[13]; }
        D uv() const { return g[14]; }
        D d() const { return g[15]; }
    };

    static int triangles(const TriangleBlock& block, const Ray& ray, double tmin, double tmax,
                         TriangleHit* hits) {
        return test(BlockFields{block}, ray, tmin, tmax, hits);
    }

    static int gathered(const PreparedTriangle* const* t, const Ray& ray, double tmin, double tmax,
                        TriangleHit* hits) {
        return test(GatheredFields(t), ray, tmin, tmax, hits);
    }

    template <class Fields>
    static int test(const Fields& fields, const Ray& ray, double tmin, double tmax,
                    TriangleHit* hits) {
        D t, beta, gamma;
        const int mask = preparedTest(fields, ray, tmin, tmax, t, beta, gamma);
        if (mask) {
            double ts[4], bs[4], gs[4];
            t.store(ts);
            beta.store(bs);
            gamma.store(gs);
            for (int k = 0; k < 4; ++k)
                hits[k] = {ts[k], bs[k], gs[k]};
        }
        return mask;
    }
};

} // namespace
