#include "scene/Triangle.h"

#include "scene/TriangleSoup.h"

#include <cmath>
#include <iostream>

Triangle::Triangle(TriangleSoup* m, const int* vi, const int* ni, int index)
    : triangleIndex(index), mesh(m) {
    for (int i = 0; i < 3; ++i) {
        vertexIndices[i] = vi[i];
        normalIndices[i] = ni[i];
    }
    if (!mesh)
        std::cerr << "invalid mesh-reference";
}

AABBox Triangle::getAABB() const {
    AABBox box;
    for (int i = 0; i < 3; ++i)
        box.extendBy(mesh->vertices[vertexIndices[i]]);
    return box;
}

void Triangle::renderGL() const {
    if (!mesh->drawn)
        mesh->renderGL();
}

void Triangle::translate(float x, float y, float z) {
    mesh->translateRelative(Vec3(x, y, z));
}

void Triangle::getTranslation(float* x, float* y, float* z) const {
    *x = *y = *z = 0.0f;
}

void Triangle::getRotation(int* x, int* y, int* z) const {
    *x = *y = *z = 0;
}

void Triangle::setSelected(bool s) {
    mesh->selected = s;
    if (s)
        mesh->lastTranslation = Vec3(0.0, 0.0, 0.0);
}

bool Triangle::getSelected() const {
    return mesh->selected;
}

bool Triangle::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    const Vec3& p0 = mesh->vertices[vertexIndices[0]];
    const Vec3& p1 = mesh->vertices[vertexIndices[1]];
    const Vec3& p2 = mesh->vertices[vertexIndices[2]];
    const Vec3 e1 = p1 - p0;
    const Vec3 e2 = p2 - p0;
    const Vec3 n = normalize(cross(e1, e2));

    const double den = dot(n, ray.direction);
    if (std::fabs(den) < 1e-10)
        return false;
    const double t = dot(n, p0 - ray.origin) / den;
    if (t < tmin || t > tmax)
        return false;

    const Vec3 x = ray.origin + t * ray.direction;
    const Vec3 w = x - p0;
    const double uu = dot(e1, e1), vv = dot(e2, e2), uv = dot(e1, e2);
    const double wu = dot(w, e1), wv = dot(w, e2);
    const double d = uv * uv - uu * vv;
    const double beta = (uv * wv - vv * wu) / d;
    const double gamma = (uv * wu - uu * wv) / d;
    // Written as negated acceptance so that NaN weights (a degenerate triangle) reject.
    if (!(beta >= -0.001 && beta <= 1.001 && gamma >= -0.001 && beta + gamma <= 1.001))
        return false;

    ctx.t = t;
    ctx.hitPoint = x;
    if (normalIndices[0] == -1) {
        ctx.normal = n;
    } else {
        const Vec3& n0 = mesh->normals[normalIndices[0]];
        const Vec3& n1 = mesh->normals[normalIndices[1]];
        const Vec3& n2 = mesh->normals[normalIndices[2]];
        ctx.normal = normalize(n0 * (1.0 - beta - gamma) + n1 * beta + n2 * gamma);
    }
    ctx.shader = mesh->getShader(triangleIndex);
    return true;
}
