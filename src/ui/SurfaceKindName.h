#pragma once

#include "scene/SurfaceKind.h"

#include <QCoreApplication>
#include <QString>

class Surface;

/// The name a user knows a kind of surface by ("Sphere", "Triangle mesh",
/// ...), for the status bar. A triangle stands for its whole mesh, as
/// selection and moves do.
class SurfaceKindName {
    Q_DECLARE_TR_FUNCTIONS(SurfaceKindName)

public:
    /// "Surface" for the container and for surfaces of no named kind.
    static QString of(SurfaceKind kind);
    static QString of(const Surface& surface);
};
