// docs/views.md: each kind of legend as the window shows it under its picture:
// a colour bar with numbers, swatches with names, the key to the structure's
// levels, and the cost of two accelerators on one shared scale.

#include "docshots/Shot.h"
#include "docshots/ShotWindow.h"

#include <QStringList>

namespace {

/// The demo traced in `view` at 96 pixels, the image and its legend.
QImage imageWithLegend(const QString& scenes, const QString& view) {
    ShotWindow w(scenes, {1180, 780});
    w.open(QStringLiteral("demo.xml"));
    w.setImageSize(96);
    w.setRecursionDepth(5);
    w.chooseView(view);
    w.triggerViewEntry("keepAspectRatioAct");
    w.trace();
    return w.picture({QStringLiteral("raytracingArea"), QStringLiteral("imageLegend")});
}

QImage depthLegend(const QString& scenes) {
    return imageWithLegend(scenes, QStringLiteral("Depth"));
}

QImage surfaceLegend(const QString& scenes) {
    return imageWithLegend(scenes, QStringLiteral("Surface"));
}

QImage materialLegend(const QString& scenes) {
    return imageWithLegend(scenes, QStringLiteral("Material"));
}

QImage structureKey(const QString& scenes) {
    ShotWindow w(scenes, {1180, 780});
    w.open(QStringLiteral("mesh.xml"));
    w.chooseAccelerator(QStringLiteral("AABB-Tree"));
    w.showStructure(3);
    return w.picture({QStringLiteral("glWidget"), QStringLiteral("structureKey")});
}

/// The mesh scene's cost under two structures, both on the scale 0 to 60.
QImage costOnASharedScale(const QString& scenes) {
    ShotWindow w(scenes, {1180, 780});
    w.open(QStringLiteral("mesh.xml"));
    w.setImageSize(120);
    w.chooseView(QStringLiteral("Cost"));
    w.setCostScale(QStringLiteral("60"));
    w.triggerViewEntry("keepAspectRatioAct");
    QList<QImage> parts;
    for (const QString& accel : {QStringLiteral("AABB-Tree"), QStringLiteral("Grid")}) {
        w.chooseAccelerator(accel);
        w.trace();
        parts << w.picture({QStringLiteral("raytracingArea"), QStringLiteral("imageLegend")});
    }
    return ShotWindow::arranged(parts, true);
}

const Shot::Registration kDepth("views-legend-depth", "the depth view's colour bar in the window",
                                depthLegend);
const Shot::Registration kSurface("views-legend-surface",
                                  "the surface view's swatches in the window", surfaceLegend);
const Shot::Registration kMaterial("views-legend-material",
                                   "the material view's swatches in the window", materialLegend);
const Shot::Registration kStructure("views-legend-structure",
                                    "the key to the hierarchy's levels under the preview",
                                    structureKey);
const Shot::Registration kCost("views-cost-shared-scale",
                               "the mesh scene's cost, AABB-Tree and Grid on one scale (0 to 60)",
                               costOnASharedScale);

} // namespace
