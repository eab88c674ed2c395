/*
 * Precomputes the edge vectors and dot products of a triangle from its corner values, so corners
 * moved afterwards need a new object.
 */
#include "scene/PreparedTriangle.h"

#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

PreparedTriangle::PreparedTriangle(const Vec3& a, const Vec3& b, const Vec3& c)
    : n(normalize(cross(b - a, c - a))), p0(a), e1(b - a), e2(c - a) {
    uu = dot(e1, e1);
    vv = dot(e2, e2);
    uv = dot(e1, e2);
    // Zero in exact arithmetic when the corners are collinear; edges (1, 0, 0) and (0, 2, 0) give
    // 0 - 1 * 4 = -4.
    d = uv * uv - uu * vv;
}

PreparedTriangle::PreparedTriangle(const Triangle& triangle)
    : PreparedTriangle(triangle.mesh->vertices[triangle.vertexIndices[0]],
                       triangle.mesh->vertices[triangle.vertexIndices[1]],
                       triangle.mesh->vertices[triangle.vertexIndices[2]]) {}
