/*
 * Finds the name by trying a dynamic_cast to one concrete class after another; the first that
 * matches decides, so a class derived from another one tested here must come before its base.
 */
#include "ui/SurfaceKind.h"

#include "scene/Checkerboard.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/SuperEllipsoid.h"
#include "scene/SuperHyperboloid.h"
#include "scene/SuperToroid.h"
#include "scene/Torus.h"
#include "scene/Triangle.h"

QString SurfaceKind::name(const Surface& s) {
    // Checkerboard before Plane: a board is also a plane.
    if (dynamic_cast<const Sphere*>(&s))
        return tr("Sphere");
    if (dynamic_cast<const Checkerboard*>(&s))
        return tr("Checkerboard");
    if (dynamic_cast<const Plane*>(&s))
        return tr("Plane");
    if (dynamic_cast<const Triangle*>(&s))
        return tr("Triangle mesh");
    if (dynamic_cast<const Torus*>(&s))
        return tr("Torus");
    if (dynamic_cast<const SuperEllipsoid*>(&s))
        return tr("Super-ellipsoid");
    if (dynamic_cast<const SuperHyperboloid*>(&s))
        return tr("Super-hyperboloid");
    if (dynamic_cast<const SuperToroid*>(&s))
        return tr("Super-toroid");
    // Reached when no cast matches: a new kind of surface shows this general name until it gets
    // its own test above.
    return tr("Surface");
}
