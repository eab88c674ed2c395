/*
 * Lets one face of a shared mesh act as a surface of its own. Corners, normals and material are
 * looked up in the mesh by index at each call, so a change to the mesh shows at once. Moves,
 * selection and drawing are forwarded and affect every triangle of that mesh. A ray query goes
 * through intersect, which leaves ctx untouched on a miss and lets record fill it on a hit.
 */
#include "scene/Triangle.h"

#include "scene/TriangleSoup.h"

#include <iostream>

Triangle::Triangle(TriangleSoup* m, const int* vi, const int* ni, int index)
    : Surface(SurfaceKind::Triangle), triangleIndex(index), mesh(m) {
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
    // Each triangle of a mesh may get this call; the flag lets only the first one draw.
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
    // Offsets passed to translate count from the moment of selection, so the remembered one
    // restarts at zero.
    if (s)
        mesh->lastTranslation = Vec3(0.0, 0.0, 0.0);
}

bool Triangle::getSelected() const {
    return mesh->selected;
}

bool Triangle::intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const {
    const PreparedTriangle prepared(*this);
    TriangleHit hit;
    if (!prepared.hit(ray, tmin, tmax, hit))
        return false;
    record(ray, hit, prepared.n, ctx);
    return true;
}

void Triangle::record(const Ray& ray, const TriangleHit& hit, const Vec3& faceNormal,
                      TracingContext& ctx) const {
    ctx.t = hit.t;
    ctx.hitPoint = ray.origin + hit.t * ray.direction;
    // Either normal is divided by its length once more, as the formula asks
    // (for the face normal that moves it by rounding only).
    if (normalIndices[0] == -1) {
        ctx.normal = normalize(faceNormal);
    } else {
        const Vec3& n0 = mesh->normals[normalIndices[0]];
        const Vec3& n1 = mesh->normals[normalIndices[1]];
        const Vec3& n2 = mesh->normals[normalIndices[2]];
        // The weights sum to 1: beta 0.25 and gamma 0.25 leave 0.5 for the first corner.
        ctx.normal = normalize(n0 * (1.0 - hit.beta - hit.gamma) + n1 * hit.beta + n2 * hit.gamma);
    }
    ctx.shader = mesh->getShader(triangleIndex);
}
