#pragma once

#include <QCoreApplication>
#include <QString>

class Surface;

/// The name a user knows a surface by ("Sphere", "Triangle mesh", ...), for the
/// status bar. A triangle stands for its whole mesh, as selection and moves do.
class SurfaceKind {
    Q_DECLARE_TR_FUNCTIONS(SurfaceKind)

public:
    static QString name(const Surface& surface);
};
