// docs/using.md: presentation mode, the window as a class sees it on a
// projector, with a pixel of the glass sphere explained.

#include "docshots/Shot.h"
#include "docshots/ShotWindow.h"

namespace {

QImage presentationWithAGlassPixel(const QString& scenes) {
    ShotWindow w(scenes, {1280, 820});
    w.open(QStringLiteral("demo.xml"));
    w.setImageSize(64);
    w.setRecursionDepth(3);
    w.triggerViewEntry("keepAspectRatioAct");
    w.trace();
    // On the glass sphere: a reflected and a refracted branch, shadow rays
    // to both lights.
    w.clickPixel(38, 28);
    w.chooseExplanationLine(QStringLiteral("refracted ray (depth 2)"));
    w.triggerViewEntry("presentationAct");
    w.orbit(160, 40);
    return w.picture();
}

const Shot::Registration kPresentation("using-presentation",
                                       "presentation mode, full screen, a glass pixel explained",
                                       presentationWithAGlassPixel);

} // namespace
