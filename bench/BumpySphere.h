#pragma once

#include "geometry/NumericConstants.h"
#include "scene/TriangleSoup.h"

#include <cmath>

/// A closed bumpy sphere of 2 * rings * segments triangles: a mesh with
/// concave parts, so shadow rays are blocked by the mesh itself.
inline TriangleSoup* bumpySphere(int rings, int segments) {
    auto* mesh = new TriangleSoup();
    for (int j = 0; j <= rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const double theta = kPi * j / rings, phi = 2 * kPi * i / segments;
            const double r = 1.0 + 0.15 * std::sin(5 * theta) * std::cos(7 * phi);
            // Exact poles: the triangles there collapse to zero area and drop out
            // instead of becoming slivers whose normal is rounding noise.
            const double s = j == 0 || j == rings ? 0.0 : std::sin(theta);
            const double c = j == 0 ? 1.0 : (j == rings ? -1.0 : std::cos(theta));
            mesh->vertices.push_back(Vec3(r * s * std::cos(phi), r * c, r * s * std::sin(phi)));
        }
    const int none[3] = {-1, -1, -1};
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const int a = j * segments + i, b = j * segments + (i + 1) % segments;
            const int c = a + segments, d = b + segments;
            const int t1[3] = {a, b, d}, t2[3] = {a, d, c};
            mesh->addTriangle(t1, none);
            mesh->addTriangle(t2, none);
        }
    return mesh;
}
