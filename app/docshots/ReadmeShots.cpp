// The front page's picture: the whole window after a trace of the demo, one
// pixel of the glass sphere explained, its ray tree drawn over the scene.

#include "docshots/Shot.h"
#include "docshots/ShotWindow.h"

namespace {

QImage windowWithAnExplainedPixel(const QString& scenes) {
    ShotWindow w(scenes, {1280, 820});
    w.open(QStringLiteral("demo.xml"));
    w.setImageSize(64);
    w.setRecursionDepth(3);
    w.trace();
    // On the glass sphere, where the tree has a reflected and a refracted
    // branch and shadow rays to both lights.
    w.clickPixel(38, 28);
    w.orbit(160, 40);
    return w.picture();
}

const Shot::Registration kWindow("readme-window", "the window with an explained pixel (README)",
                                 windowWithAnExplainedPixel);

} // namespace
