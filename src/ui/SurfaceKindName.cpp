/*
 * Gives the translated name for a kind of surface; the overload for a surface only asks it for its
 * kind.
 */
#include "ui/SurfaceKindName.h"

#include "scene/Surface.h"

QString SurfaceKindName::of(SurfaceKind kind) {
    switch (kind) {
    case SurfaceKind::Sphere:
        return tr("Sphere");
    case SurfaceKind::Plane:
        return tr("Plane");
    case SurfaceKind::Checkerboard:
        return tr("Checkerboard");
    case SurfaceKind::Triangle:
        return tr("Triangle mesh");
    case SurfaceKind::Torus:
        return tr("Torus");
    case SurfaceKind::SuperEllipsoid:
        return tr("Super-ellipsoid");
    case SurfaceKind::SuperHyperboloid:
        return tr("Super-hyperboloid");
    case SurfaceKind::SuperToroid:
        return tr("Super-toroid");
    // The container and custom surfaces leave the switch for the general name, as would a value
    // without a case.
    case SurfaceKind::List:
    case SurfaceKind::Custom:
        break;
    }
    return tr("Surface");
}

QString SurfaceKindName::of(const Surface& surface) {
    return of(surface.kind());
}
