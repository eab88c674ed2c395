// docs/pixel-explanation.md: the panel beside the preview, which draws the
// explained pixel's ray tree over the scene, turned so that the tree shows.

#include "docshots/Shot.h"
#include "docshots/ShotWindow.h"

#include <QStringList>

namespace {

/// The demo traced at 64 x 64 and depth 3, the pixel on the glass sphere
/// that docs/pixel-explanation.md works through explained, the view turned.
void explainTheGlassSphere(ShotWindow& w) {
    w.open(QStringLiteral("demo.xml"));
    w.setImageSize(64);
    w.setRecursionDepth(3);
    w.trace();
    w.clickPixel(38, 28);
    w.orbit(160, 40);
}

/// The preview above the traced image, the panel beside them.
QImage previewImageAndPanel(ShotWindow& w) {
    const QImage views = ShotWindow::arranged(
        {w.picture({QStringLiteral("glWidget")}), w.picture({QStringLiteral("raytracingArea")})},
        false);
    return ShotWindow::arranged({views, w.picture({QStringLiteral("explanationPanel")})}, true);
}

QImage panelAndTree(const QString& scenes) {
    ShotWindow w(scenes, {1280, 900});
    explainTheGlassSphere(w);
    return previewImageAndPanel(w);
}

/// A line of the panel chosen: the preview picks its segment out. The panel
/// is cut to the preview's height, which shows the chosen line.
QImage chosenShadowRay(const QString& scenes) {
    ShotWindow w(scenes, {1280, 900});
    explainTheGlassSphere(w);
    w.chooseExplanationLine(QStringLiteral("light 0"));
    const QImage preview = w.picture({QStringLiteral("glWidget")});
    const QImage panel =
        w.picture({QStringLiteral("explanationHeader"), QStringLiteral("explanationTree")});
    return ShotWindow::arranged({preview, panel.copy(0, 0, panel.width(), preview.height())}, true);
}

const Shot::Registration kPanel("pixel-explanation-panel",
                                "the explanation panel and the ray tree in the preview",
                                panelAndTree);
const Shot::Registration kChosen("pixel-explanation-chosen",
                                 "a line of the panel chosen, its segment picked out",
                                 chosenShadowRay);

} // namespace
