/*
 * Copies a triangle's corner from its mesh and derives the edges, unit normal and edge products,
 * so moved vertices need a fresh prepare.
 */
#include "accel/PreparedTriangle.h"

#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

void PreparedTriangle::prepare(const Triangle& triangle) {
    const auto& v = triangle.mesh->vertices;
    p0 = v[triangle.vertexIndices[0]];
    e1 = v[triangle.vertexIndices[1]] - p0;
    e2 = v[triangle.vertexIndices[2]] - p0;
    n = normalize(cross(e1, e2));
    uu = dot(e1, e1);
    vv = dot(e2, e2);
    uv = dot(e1, e2);
    d = uv * uv - uu * vv;
}
