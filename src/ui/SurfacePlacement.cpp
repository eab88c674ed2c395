/*
 * Copies out and writes back the fields that place a surface, picked by its kind. The function of
 * sets only the members that kind uses, and applyTo reads the kind again from the surface it is
 * given, as the placement does not record one. A placement must therefore go back to a surface of
 * the kind it came from.
 */
#include "ui/SurfacePlacement.h"

#include "scene/Checkerboard.h"
#include "scene/PlaceholderSurface.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <cstring>

namespace {

// Unlike a comparison of numbers, this tells 0.0 from -0.0 and finds a NaN equal to one with the
// same bits.
bool sameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

SurfacePlacement SurfacePlacement::of(const Surface& s) {
    SurfacePlacement p;
    switch (s.kind()) {
    case SurfaceKind::Sphere:
        p.point = static_cast<const Sphere&>(s).center;
        break;
    case SurfaceKind::Plane:
    case SurfaceKind::Checkerboard:
        p.point = static_cast<const Plane&>(s).pos;
        p.normal = static_cast<const Plane&>(s).normal;
        break;
    case SurfaceKind::Torus:
    case SurfaceKind::SuperEllipsoid:
    case SurfaceKind::SuperHyperboloid:
    case SurfaceKind::SuperToroid:
        p.point = static_cast<const PlaceholderSurface&>(s).position;
        break;
    case SurfaceKind::Triangle: {
        const TriangleSoup& mesh = *static_cast<const Triangle&>(s).mesh;
        // A copy, so later moves of the mesh leave it as it was; copies of the placement share it.
        p.vertices = std::make_shared<const std::vector<Vec3>>(mesh.vertices);
        break;
    }
    case SurfaceKind::List:
    case SurfaceKind::Custom:
        break; // nothing the window moves
    }
    return p;
}

void SurfacePlacement::applyTo(Surface& s) const {
    switch (s.kind()) {
    case SurfaceKind::Sphere:
        static_cast<Sphere&>(s).center = point;
        break;
    case SurfaceKind::Plane:
    case SurfaceKind::Checkerboard:
        static_cast<Plane&>(s).pos = point;
        static_cast<Plane&>(s).normal = normal;
        break;
    case SurfaceKind::Torus:
    case SurfaceKind::SuperEllipsoid:
    case SurfaceKind::SuperHyperboloid:
    case SurfaceKind::SuperToroid:
        static_cast<PlaceholderSurface&>(s).position = point;
        break;
    case SurfaceKind::Triangle: {
        TriangleSoup& mesh = *static_cast<Triangle&>(s).mesh;
        // Without vertices, or with another number of them, the mesh stays as it is.
        if (vertices && vertices->size() == mesh.vertices.size())
            mesh.vertices = *vertices;
        break;
    }
    case SurfaceKind::List:
    case SurfaceKind::Custom:
        break;
    }
}

bool SurfacePlacement::operator==(const SurfacePlacement& o) const {
    if (!sameBits(point, o.point) || !sameBits(normal, o.normal))
        return false;
    if (!vertices || !o.vertices)
        return !vertices && !o.vertices;
    // Copies of one placement share the list, which spares comparing every vertex.
    if (vertices == o.vertices)
        return true;
    return vertices->size() == o.vertices->size() &&
           std::memcmp(vertices->data(), o.vertices->data(), vertices->size() * sizeof(Vec3)) == 0;
}
