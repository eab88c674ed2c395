/*
 * Holds a mesh's shared geometry, edits it in place, draws it and finds the material of each
 * triangle. Triangles are appended first and then handed to a scene list, which changes who
 * deletes them. Moves and scalings rewrite the vertices themselves, so no transform is kept beside
 * them. Material lookup and drawing both walk the runs in order and depend on their being sorted
 * by first triangle.
 */
#include "scene/TriangleSoup.h"

#include "scene/PreviewMaterial.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"

#include <GL/gl.h>

TriangleSoup::TriangleSoup() = default;

TriangleSoup::~TriangleSoup() {
    if (!trianglesHandedOver_)
        for (Triangle* t : triangles)
            delete t;
}

void TriangleSoup::addTrianglesToScene(SurfaceList* list) {
    // From here the destructor leaves the triangles alone, yet the mesh keeps its pointers and
    // still reads them when drawing. Triangles appended later would not be in the list, so the
    // mesh should be complete before this call.
    trianglesHandedOver_ = true;
    // Room for all at once: a million triangles would otherwise move the
    // list's pointers some twenty times over.
    list->surfaces.reserve(list->surfaces.size() + triangles.size());
    for (Triangle* t : triangles)
        list->addSurface(t);
}

Triangle* TriangleSoup::addTriangle(const int* vertexIndices, const int* normalIndices) {
    // The size before the push is the new triangle's own position, which getShader later takes as
    // its key.
    auto* t = new Triangle(this, vertexIndices, normalIndices, static_cast<int>(triangles.size()));
    triangles.push_back(t);
    return t;
}

Shader* TriangleSoup::getShader(int k) const {
    if (materials.empty() || k < materials[0].firstTriangle)
        return defaultShader;
    Shader* s = nullptr;
    for (const ActMaterial& run : materials) {
        // Sorted runs allow the early stop. With runs starting at 2 and 5, triangle 1 gets the
        // default, 4 the first run's shader and 5 the second's.
        if (run.firstTriangle > k)
            break;
        s = run.shader;
    }
    return s;
}

void TriangleSoup::computeBoundingBox() {
    if (boundingBoxValid)
        return;
    for (const Vec3& v : vertices)
        boundingBox.extendBy(v);
    boundingBoxValid = true;
}

void TriangleSoup::scale(const Vec3& s) {
    for (Vec3& v : vertices)
        v = Vec3(v[0] * s[0], v[1] * s[1], v[2] * s[2]);
    computeBoundingBox();
}

void TriangleSoup::translate(const Vec3& d) {
    for (Vec3& v : vertices)
        v += d;
    computeBoundingBox();
}

void TriangleSoup::translateRelative(const Vec3& p) {
    // The argument is a total offset, not a step: 1 and then 3 along an axis moves the vertices by
    // 1 and then by 2.
    translate(p - lastTranslation);
    lastTranslation = p;
}

void TriangleSoup::moveTo(const Vec3& p) {
    computeBoundingBox();
    translate(p - (boundingBox.min + boundingBox.max) * 0.5);
}

// A zero extent cannot be scaled to 1; that axis keeps its size rather than
// turning every coordinate into infinity or NaN.
static double unitFactor(double extent) {
    return extent > 0.0 ? 1.0 / extent : 1.0;
}

void TriangleSoup::unitizeMax() {
    computeBoundingBox();
    const Vec3 e = boundingBox.max - boundingBox.min;
    double m = e[0];
    if (e[1] > m)
        m = e[1];
    if (e[2] > m)
        m = e[2];
    // One factor for all axes keeps the proportions: extents 4, 2 and 1 give 0.25. Scaling is
    // about the origin, so an off-centre mesh also shifts.
    const double k = unitFactor(m);
    scale(Vec3(k, k, k));
}

void TriangleSoup::unitize() {
    computeBoundingBox();
    const Vec3 e = boundingBox.max - boundingBox.min;
    scale(Vec3(unitFactor(e[0]), unitFactor(e[1]), unitFactor(e[2])));
}

void TriangleSoup::renderGL() const {
    if (drawn)
        return;
    drawn = true;
    glPushMatrix();
    shadePreviewGL(selected, defaultShader);
    glBegin(GL_TRIANGLES);
    size_t run = 0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Triangle* tri = triangles[i];
        // Of several runs starting here the last wins, as in getShader.
        const Shader* runShader = nullptr;
        // The cursor only moves forward, so drawing passes over the runs once instead of searching
        // them for each triangle.
        while (run < materials.size() && materials[run].firstTriangle <= static_cast<int>(i)) {
            if (materials[run].firstTriangle == static_cast<int>(i))
                runShader = materials[run].shader;
            ++run;
        }
        // Where no run starts, the previous material stays in force; a selected mesh keeps its
        // selection colour throughout.
        if (!selected && runShader)
            runShader->shadeGL();
        const Vec3& p0 = vertices[tri->vertexIndices[0]];
        const Vec3& p1 = vertices[tri->vertexIndices[1]];
        const Vec3& p2 = vertices[tri->vertexIndices[2]];
        const bool hasNormals = tri->normalIndices[0] != -1;
        const Vec3 face = normalize(cross(p1 - p0, p2 - p0));
        const Vec3* corners[3] = {&p0, &p1, &p2};
        for (int j = 0; j < 3; ++j) {
            const Vec3& n = hasNormals ? normals[tri->normalIndices[j]] : face;
            glNormal3f(float(n[0]), float(n[1]), float(n[2]));
            const Vec3& p = *corners[j];
            glVertex3f(float(p[0]), float(p[1]), float(p[2]));
        }
    }
    glEnd();
    glPopMatrix();
}
