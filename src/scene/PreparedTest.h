// The prepared triangle test, written once over the lane types (src/simd):
// one triangle per lane, the ray the same in all. Every form runs the very
// operations of the one-triangle test, in the same order, so all of them give
// the same t and weights to the last bit.
//
// No include guard and no includes: the file is included once per instruction
// set, into a namespace of that set's own (PreparedTriangle.h for the form of
// one triangle, accel/LaneKernels.h for the four-wide forms, after the AVX2
// target pragma for that one), so that no copy compiled for one processor is
// shared with code for another. Ray and PreparedTriangle come before it.

/// Bit k of the result tells whether the ray meets lane k's triangle with
/// tmin <= t <= tmax; t, beta and gamma then hold the hit in that lane.
/// `f` reads the triangles' fields as D, by the names of PreparedTriangle's.
///
/// A lane is rejected when the ray runs nearly parallel to its plane, when t
/// lies outside the interval, and when a weight lies beyond the triangle by
/// more than the tolerance; the acceptance is written so that NaN weights
/// (a degenerate triangle: zero normal, zero d) reject.
template <class D, class Fields>
int preparedTest(const Fields& f, const Ray& ray, double tmin, double tmax, D& t, D& beta,
                 D& gamma) {
    // One triangle stops at its first rejection. Four lanes seldom all fail
    // at once, and the walk measured no faster with the branches (shadow rays
    // in AVX2 a few per cent slower), so they run the test through.
    constexpr bool kStopEarly = D::kLanes == 1;
    // Dot products summed from zero in index order, as dot() sums them.
    D den(0.0);
    for (int a = 0; a < 3; ++a)
        den = den + f.n(a) * D(ray.direction[a]);
    auto rejected = abs(den) < D(PreparedTriangle::kParallel);
    if (kStopEarly && all(rejected))
        return 0;
    D num(0.0);
    for (int a = 0; a < 3; ++a)
        num = num + f.n(a) * (f.p0(a) - D(ray.origin[a]));
    t = num / den;
    rejected = rejected | (t < D(tmin)) | (t > D(tmax));
    if (kStopEarly && all(rejected))
        return 0;
    D wu(0.0), wv(0.0);
    for (int a = 0; a < 3; ++a) {
        const D x = D(ray.origin[a]) + t * D(ray.direction[a]);
        const D w = x - f.p0(a);
        wu = wu + w * f.e1(a);
        wv = wv + w * f.e2(a);
    }
    beta = (f.uv() * wv - f.vv() * wu) / f.d();
    gamma = (f.uv() * wu - f.uu() * wv) / f.d();
    const D low(PreparedTriangle::kLowestWeight), high(PreparedTriangle::kHighestWeight);
    const auto accepted = (beta >= low) & (beta <= high) & (gamma >= low) & (beta + gamma <= high);
    return bits(andNot(accepted, rejected));
}
