/*
 * Checks the camera's ray directions and the shader's colours against values worked out by hand.
 * The camera tests vary the window, focal length and image size passed to generateRay. The shader
 * tests fill a TracingContext with normal, light and view directions, then compare the result of
 * shade. Most comparisons are exact, so a reordered floating-point formula may fail them.
 */
#include "render/PhongShader.h"
#include "render/PinholeCamera.h"
#include "scene/TracingContext.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(PinholeCamera, DefaultBasisLooksDownNegativeZ) {
    PinholeCamera cam;
    EXPECT_EQ(cam.u, Vec3(1, 0, 0));
    EXPECT_EQ(cam.v, Vec3(0, 1, 0));
    EXPECT_EQ(cam.w, Vec3(0, 0, -1));
}

TEST(PinholeCamera, SamplesUseWidthMinusOneDivisors) {
    PinholeCamera cam;
    cam.focalLength = 2;
    // 3 x 3: a = -1 + 2 (i + 0.5) / 2, b = 1 - 2 (j + 0.5) / 2.
    struct Case {
        int i, j;
        double a, b;
    } cases[] = {{0, 0, -0.5, 0.5}, {1, 1, 0.5, -0.5}, {2, 2, 1.5, -1.5}, {2, 0, 1.5, 0.5}};
    for (const Case& c : cases) {
        // For pixel 2, 2 the formula gives a = -1 + 2 * 2.5 / 2 = 1.5, beyond the window edge at
        // 1. The direction is not normalized: its z stays at minus the focal length.
        const Ray r = cam.generateRay(c.i, c.j, 3, 3);
        EXPECT_EQ(r.origin, Vec3(0, 0, 0));
        EXPECT_EQ(r.direction, Vec3(c.a, c.b, -2)) << c.i << "," << c.j;
    }
}

TEST(PinholeCamera, OnePixelAxisSamplesTheWindowCentre) {
    PinholeCamera cam;
    cam.window[0] = -1;
    cam.window[2] = 3;
    // Width minus one would be a zero divisor here, so the sample is the middle of the window: (-1
    // + 3) / 2 = 1.
    const Ray r = cam.generateRay(0, 0, 1, 1);
    EXPECT_EQ(r.direction, Vec3(1, 0, -1));
    const Ray wide = cam.generateRay(0, 0, 5, 1);
    EXPECT_EQ(wide.direction[1], 0.0);
}

namespace {
TracingContext context(const Vec3& n, const Vec3& l, const Vec3& v) {
    TracingContext ctx;
    ctx.normal = n;
    ctx.lightDir = l;
    ctx.viewDir = v;
    // Each channel differs, so mixed-up channels show in the result.
    ctx.lightColor = Color3(1, 0.5, 2);
    return ctx;
}
} // namespace

TEST(PhongShader, BlinnPhongTerms) {
    // The ambient colour is nonzero but appears in none of the expected sums, since shade leaves
    // it out.
    const PhongShader m(Color3(0.1, 0.1, 0.1), Color3(0.5, 0.5, 0.5), Color3(), 1,
                        Color3(0.25, 0.5, 1), 2);
    const Vec3 n(0, 0, 1);
    // Light and viewer along the normal: N.L = 1, N.H = 1.
    EXPECT_EQ(m.shade(context(n, n, n)), Color3((0.5 + 0.25) * 1, (0.5 + 0.5) * 0.5, 1.5 * 2));
    // Light behind the surface: nothing at all.
    EXPECT_EQ(m.shade(context(n, Vec3(0, 0, -1), n)), Color3());
    // Light in the tangent plane: no diffuse, but the specular term remains.
    const Vec3 l(1, 0, 0);
    const double nh = normalize(l + n)[2];
    // N.H is about 0.707, so its square is about 0.5 and the red result about 0.25.
    const double s = std::pow(nh, 2.0);
    EXPECT_EQ(m.shade(context(n, l, n)), Color3(s * 0.5 * 1, s * 0.5 * 0.5, s * 0.5 * 2));
}

TEST(PhongShader, ZeroShininessGivesTheFullSpecularColour) {
    const PhongShader m(Color3(), Color3(0.5, 0.25, 1), Color3(), 1, Color3(), 0);
    const Vec3 n(0, 0, 1);
    // The half vector is off the normal, but any power of zero is 1, so the highlight does not
    // fall off.
    const Color3 c = m.shade(context(n, normalize(Vec3(1, 0, 1)), normalize(Vec3(-1, 0.2, 1))));
    EXPECT_EQ(c, Color3(0.5 * 1, 0.25 * 0.5, 1 * 2));
}

TEST(PhongShader, NegativeNDotHIsNotClamped) {
    // Viewer behind the surface: N.H < 0; an odd exponent keeps the sign.
    const PhongShader m(Color3(), Color3(1, 1, 1), Color3(), 1, Color3(), 3);
    const Vec3 n(0, 0, 1);
    // N.L is about 0.1, just enough to pass the test for a light behind the surface. N.H is about
    // -0.67, and its cube about -0.3.
    const TracingContext ctx = context(n, normalize(Vec3(1, 0, 0.1)), Vec3(0, 0, -1));
    EXPECT_LT(m.shade(ctx).r, 0.0);
}

TEST(PhongShader, DefaultMaterialIsBlackAndNotRefracting) {
    const PhongShader m;
    EXPECT_EQ(m.ambient, Color3());
    EXPECT_EQ(m.specular, Color3());
    EXPECT_EQ(m.refractive, Color3());
    EXPECT_EQ(m.diffuse, Color3());
    EXPECT_EQ(m.refractiveIndex, 1.0);
    EXPECT_EQ(m.shininess, 0.0);
    EXPECT_EQ(m.shadeAmbient(Color3(2, 2, 2)), Color3());
}
