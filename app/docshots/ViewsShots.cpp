// docs/views.md: the structure display, the chosen accelerator's structure
// drawn over the preview with the line that says what is drawn.

#include "docshots/Shot.h"
#include "docshots/ShotWindow.h"

#include <QStringList>

namespace {

// Builds its own window, so the accelerator and depth chosen here don't carry over to the other
// picture.
QImage structureOverTheMeshes(const QString& scenes) {
    ShotWindow w(scenes, {1180, 780});
    w.open(QStringLiteral("mesh.xml"));
    w.chooseAccelerator(QStringLiteral("AABB-Tree"));
    w.showStructure(3);
    // With `across` false the preview goes above the controls, aligned left and 8 pixels apart by
    // default; each part keeps the default 6 pixel margin.
    return ShotWindow::arranged(
        {w.picture({QStringLiteral("glWidget")}), w.picture({QStringLiteral("viewControls")})},
        false);
}

QImage kdTreeOverTheMeshes(const QString& scenes) {
    ShotWindow w(scenes, {1180, 780});
    w.open(QStringLiteral("mesh.xml"));
    w.chooseAccelerator(QStringLiteral("KD-Tree"));
    w.showStructure(6);
    return ShotWindow::arranged(
        {w.picture({QStringLiteral("glWidget")}), w.picture({QStringLiteral("viewControls")})},
        false);
}

// Passes the function, not its picture: this constant is initialised at program start, when no
// QApplication exists yet for the window's widgets.
const Shot::Registration kTree("views-structure-aabb-tree",
                               "the hierarchy's boxes over the mesh scene, down to depth 3",
                               structureOverTheMeshes);
const Shot::Registration kKd("views-structure-kd-tree",
                             "the kd-tree's planes and cells over the mesh scene, to depth 6",
                             kdTreeOverTheMeshes);

} // namespace
