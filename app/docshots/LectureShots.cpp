// docs/pixel-explanation.md: the lecture, stepped to its third step, and the
// scene's source beside the picture with the glass pixel's elements marked.

#include "docshots/Shot.h"
#include "docshots/ShotWindow.h"

#include <QStringList>

namespace {

/// The worked example's pixel explained, the view turned so that the tree
/// shows, then Home and Page Down twice: the primary ray, its first shadow
/// ray and its second one.
QImage thirdStep(const QString& scenes) {
    ShotWindow w(scenes, {1280, 900});
    w.open(QStringLiteral("demo.xml"));
    w.setImageSize(64);
    w.setRecursionDepth(3);
    w.trace();
    w.clickPixel(38, 28);
    w.orbit(160, 40);
    w.pressKey(Qt::Key_Home);
    w.pressKey(Qt::Key_PageDown);
    w.pressKey(Qt::Key_PageDown);
    const QImage preview = w.picture({QStringLiteral("glWidget")});
    const QImage panel = w.picture({QStringLiteral("explanationPanel")});
    return ShotWindow::arranged({preview, panel}, true);
}

/// The glass pixel clicked with the scene source shown: the sphere's element
/// and its material's marked.
QImage sourceBesideThePicture(const QString& scenes) {
    ShotWindow w(scenes, {1400, 900});
    w.open(QStringLiteral("demo.xml"));
    w.showPanel(QStringLiteral("sceneSourcePanel"));
    w.setImageSize(64);
    w.setRecursionDepth(3);
    w.trace();
    w.clickPixel(38, 28);
    return ShotWindow::arranged({w.picture({QStringLiteral("sceneSourcePanel")}),
                                 w.picture({QStringLiteral("raytracingArea")})},
                                true);
}

const Shot::Registration kStep("pixel-explanation-step3",
                               "the lecture at its third step: the panel and the preview",
                               thirdStep);
const Shot::Registration kSource("pixel-explanation-source",
                                 "the scene source with the clicked pixel's elements marked",
                                 sourceBesideThePicture);

} // namespace
