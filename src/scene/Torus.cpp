#include "scene/Torus.h"

#include "geometry/NumericConstants.h"
#include "scene/PreviewMaterial.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

namespace {

/// c[0] + c[1] s + ... + c[deg] s^deg by Horner's rule.
double evaluate(const double* c, int deg, double s) {
    double v = c[deg];
    for (int i = deg - 1; i >= 0; --i)
        v = v * s + c[i];
    return v;
}

/// The root of a polynomial that is monotone on [lo, hi] and changes sign there
/// (flo, fhi of opposite signs, neither zero): Newton steps from the middle,
/// kept inside a shrinking bracket and replaced by bisection whenever they
/// would leave it, so it always converges and ends with Newton's accuracy.
double monotoneRoot(const double* c, const double* dc, int deg, double lo, double hi, double flo) {
    double x = 0.5 * (lo + hi);
    for (int iter = 0; iter < 200; ++iter) {
        const double fx = evaluate(c, deg, x);
        if (fx == 0.0)
            return x;
        if ((fx < 0.0) == (flo < 0.0)) {
            lo = x;
            flo = fx;
        } else {
            hi = x;
        }
        const double dfx = evaluate(dc, deg - 1, x);
        double next = dfx != 0.0 ? x - fx / dfx : lo;
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi);
        // Done when the step or the bracket is down to rounding of the argument.
        const double tiny = 4e-16 * (1.0 + std::fabs(next));
        if (std::fabs(next - x) <= tiny || hi - lo <= tiny)
            return next;
        x = next;
    }
    return x;
}

/// Writes the real roots of the degree-`deg` polynomial c (deg <= 4) that lie
/// in [lo, hi] to `out` in increasing order and returns their number. The
/// roots of the derivative split the interval into pieces on which c is
/// monotone; each piece holds a root exactly when c changes sign over it, so no
/// crossing is missed however close two roots are. A tangency without a sign
/// change (a grazing ray within rounding) counts only if c is exactly zero there.
int rootsIn(const double* c, int deg, double lo, double hi, double* out) {
    if (deg == 1) {
        if (c[1] == 0.0)
            return 0;
        const double r = -c[0] / c[1];
        if (!(r >= lo && r <= hi))
            return 0;
        out[0] = r;
        return 1;
    }
    double dc[4] = {};
    for (int i = 1; i <= deg; ++i)
        dc[i - 1] = i * c[i];
    double breaks[6];
    breaks[0] = lo;
    const int critical = rootsIn(dc, deg - 1, lo, hi, breaks + 1);
    breaks[critical + 1] = hi;
    int n = 0;
    double fa = evaluate(c, deg, lo);
    for (int i = 0; i <= critical; ++i) {
        const double a = breaks[i], b = breaks[i + 1];
        const double fb = evaluate(c, deg, b);
        if (fa == 0.0) {
            if (n == 0 || out[n - 1] != a)
                out[n++] = a;
        } else if (fb != 0.0 && (fa < 0.0) != (fb < 0.0)) {
            out[n++] = monotoneRoot(c, dc, deg, a, b, fa);
        }
        fa = fb;
    }
    if (fa == 0.0 && (n == 0 || out[n - 1] != hi))
        out[n++] = hi;
    return n;
}

} // namespace

bool Torus::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    // Solve in the torus's own units: centred at the origin, lengths divided by
    // the outer radius, unit direction, parameter counted from the ray's point
    // nearest the centre. The quartic's coefficients then stay of order one
    // wherever the ray starts and however long its direction is.
    const double len = length(ray.direction);
    const double outer = std::fabs(a) + std::fabs(c);
    if (!(len > 0.0) || !std::isfinite(len) || !(outer > 0.0) || !std::isfinite(outer))
        return false;
    const double toLocal = 1.0 / outer;
    const Vec3 u = ray.direction * (1.0 / len);
    Vec3 o = (ray.origin - position) * toLocal;
    const double shift = -dot(o, u);
    o += shift * u;
    // t = (s + shift) * outer / len
    const double sPerT = len * toLocal;
    // The search always covers the whole part of the ray inside the box, whatever
    // tmax is: the roots found, to the last bit, then do not depend on the bound,
    // so a caller that passes a tighter bound (the nearest hit so far) only
    // filters them. Spatial indices rely on that to match the in-order loop.
    double lo = tmin * sPerT - shift;
    double hi = kInfinity;

    // Only the part of the ray inside the box that getAABB reports can hit (so
    // nothing leaks out of it, also when a negative radius makes that box
    // smaller than the ring); the margin of 1e-9 keeps rounding in the slab test
    // from cutting off a root that lies on the box face, as the top and bottom of
    // the tube do.
    const double margin = 1e-9;
    const double ring = std::fabs(c + a) * toLocal + margin;
    const double half[3] = {ring, std::fabs(c) * toLocal + margin, ring};
    for (int i = 0; i < 3; ++i) {
        if (u[i] != 0.0) {
            double t1 = (-half[i] - o[i]) / u[i];
            double t2 = (half[i] - o[i]) / u[i];
            if (t1 > t2)
                std::swap(t1, t2);
            lo = std::max(lo, t1);
            hi = std::min(hi, t2);
        } else if (std::fabs(o[i]) > half[i]) {
            return false;
        }
    }
    if (!(lo < hi))
        return false;

    // f(s) = (|q|^2 + A^2 - C^2)^2 - 4 A^2 (qx^2 + qz^2) with q = o + s u:
    // negative inside the tube, positive outside.
    const double A2 = (a * toLocal) * (a * toLocal);
    const double C2 = (c * toLocal) * (c * toLocal);
    const double uu = dot(u, u);
    const double n = dot(o, u);
    const double k = dot(o, o) + A2 - C2;
    const double coeff[5] = {
        k * k - 4.0 * A2 * (o[0] * o[0] + o[2] * o[2]),
        4.0 * n * k - 8.0 * A2 * (o[0] * u[0] + o[2] * u[2]),
        4.0 * n * n + 2.0 * uu * k - 4.0 * A2 * (u[0] * u[0] + u[2] * u[2]),
        4.0 * uu * n,
        uu * uu,
    };
    double roots[4];
    const int count = rootsIn(coeff, 4, lo, hi, roots);
    for (int i = 0; i < count; ++i) {
        const double t = (roots[i] + shift) / sPerT;
        if (!(tmin < t && t < tmax))
            continue;
        const Vec3 q = o + roots[i] * u;
        const double w = dot(q, q) + A2 - C2;
        const Vec3 gradient(4.0 * w * q[0] - 8.0 * A2 * q[0], 4.0 * w * q[1],
                            4.0 * w * q[2] - 8.0 * A2 * q[2]);
        ctx.t = t;
        ctx.hitPoint = ray.origin + t * ray.direction;
        ctx.normal = normalize(gradient);
        ctx.shader = getShader();
        return true;
    }
    return false;
}

AABBox Torus::getAABB() const {
    const Vec3 h(c + a, c, c + a);
    return AABBox(position - h, position + h);
}

void Torus::renderGL() const {
    // Steps around the ring and around the tube: smooth at preview sizes.
    constexpr int kRing = 64, kTube = 32;
    if (preview_.positions.empty() || preview_.a != a || preview_.c != c) {
        preview_ = PreviewMesh{a, c, {}, {}};
        const double ring = std::fabs(a), tube = std::fabs(c);
        auto corner = [&](int i, int j) {
            const double theta = 2.0 * kPi * i / kRing, phi = 2.0 * kPi * j / kTube;
            const Vec3 out(std::cos(phi) * std::cos(theta), std::sin(phi),
                           std::cos(phi) * std::sin(theta));
            const Vec3 centre(ring * std::cos(theta), 0.0, ring * std::sin(theta));
            const Vec3 p = centre + tube * out;
            preview_.positions.insert(preview_.positions.end(),
                                      {float(p[0]), float(p[1]), float(p[2])});
            preview_.normals.insert(preview_.normals.end(),
                                    {float(out[0]), float(out[1]), float(out[2])});
        };
        // Along the tube first, then along the ring: counter-clockwise seen
        // from outside, as back-face culling wants.
        for (int i = 0; i < kRing; ++i)
            for (int j = 0; j < kTube; ++j) {
                corner(i, j);
                corner(i, j + 1);
                corner(i + 1, j + 1);
                corner(i + 1, j);
            }
    }
    glPushMatrix();
    shadePreviewGL(selected, shader);
    glTranslatef(float(position[0]), float(position[1]), float(position[2]));
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, preview_.positions.data());
    glNormalPointer(GL_FLOAT, 0, preview_.normals.data());
    glDrawArrays(GL_QUADS, 0, GLsizei(preview_.positions.size() / 3));
    glPopClientAttrib();
    glPopMatrix();
}
