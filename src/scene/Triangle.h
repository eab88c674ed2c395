#pragma once

#include "scene/PreparedTriangle.h"
#include "scene/Surface.h"

class TriangleSoup;

/// One triangle of a mesh: three indices into the mesh's shared vertex and normal
/// arrays. Material, selection, drawing and moves belong to the mesh as a whole.
class Triangle final : public Surface {
public:
    int vertexIndices[3];
    int normalIndices[3]; ///< -1: the corner has no vertex normal (then none has)
    int triangleIndex;    ///< position in mesh->triangles, key of the material lookup
    TriangleSoup* mesh;

    Triangle(TriangleSoup* mesh, const int* vertexIndices, const int* normalIndices,
             int triangleIndex);

    int getVertexIndex(unsigned i) const { return i <= 2 ? vertexIndices[i] : -1; }
    int getNormalIndex(unsigned i) const { return i <= 2 ? normalIndices[i] : -1; }

    AABBox getAABB() const override;
    void renderGL() const override;
    void translate(float x, float y, float z) override;
    void rotate(float, float, float) override {}
    void getTranslation(float* x, float* y, float* z) const override;
    void getRotation(int* x, int* y, int* z) const override;
    void setSelected(bool s) override;
    bool getSelected() const override;
    /// Plane-distance test with inclusive bounds and a barycentric tolerance of
    /// 0.001, so rays do not slip between triangles that share an edge (the
    /// test is PreparedTriangle's).
    bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const override;
    /// Fills ctx for the hit `hit` of `ray` found by the prepared test of this
    /// triangle, whose unit normal is `faceNormal`: what intersect writes.
    void record(const Ray& ray, const TriangleHit& hit, const Vec3& faceNormal,
                TracingContext& ctx) const;
};
