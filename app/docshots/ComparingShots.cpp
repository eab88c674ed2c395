// docs/comparing.md: the student's loop in the window. The made-up student's
// image is the one of the document's commands, made in the window itself:
// the demo scene with the glass sphere's index of refraction read as 1.33
// instead of 1.5, traced and saved, then the demo traced as it is and
// compared with that image.

#include "docshots/Shot.h"
#include "docshots/ShotWindow.h"
#include "render/ImageComparison.h"
#include "ui/RaytracingArea.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSide = 200;

/// The window at `size` with the demo traced at kSide pixels and the
/// student's image of it loaded as the reference, kept in proportion.
struct ComparedDemo {
    QTemporaryDir scratch;
    ShotWindow w;

    ComparedDemo(const QString& scenes, const QSize& size) : w(scenes, size) {
        QFile demo(QDir(scenes).filePath(QStringLiteral("demo.xml")));
        if (!scratch.isValid() || !demo.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "docshots: cannot read the demo scene or make a scratch folder\n");
            std::exit(1);
        }
        QString text = QString::fromUtf8(demo.readAll());
        const QString answer = QStringLiteral("refractiveIndex=\"1.5\"");
        if (!text.contains(answer)) {
            std::fprintf(stderr, "docshots: the demo scene has no glass of index 1.5\n");
            std::exit(1);
        }
        text.replace(answer, QStringLiteral("refractiveIndex=\"1.33\""));
        const QString studentScene = scratch.filePath(QStringLiteral("student.xml"));
        QFile out(studentScene);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0) {
            std::fprintf(stderr, "docshots: cannot write the student's scene\n");
            std::exit(1);
        }
        out.close();

        w.triggerViewEntry("keepAspectRatioAct");
        w.setImageSize(kSide);
        w.open(studentScene);
        w.trace();
        const QString studentImage = scratch.filePath(QStringLiteral("student.png"));
        w.saveImage(studentImage);
        w.open(QStringLiteral("demo.xml"));
        w.trace();
        w.compareWith(studentImage);
    }

    /// The pixel that differs most, first in reading order among equals.
    ImageComparison::Pixel worst() {
        const RaytracingArea& view = w.view();
        const ImageComparison c =
            ImageComparison::of(view.currentImage(), view.reference().image(), 1);
        if (c.worst.empty()) {
            std::fprintf(stderr, "docshots: the student's image equals the answer\n");
            std::exit(1);
        }
        return c.worst.front();
    }
};

/// The whole window: the difference with its legend, the worst pixel
/// explained with both colours in the panel's header, the figures and the
/// colours under the mouse in the status bar.
QImage differenceAndWorstPixel(const QString& scenes) {
    ComparedDemo d(scenes, {1400, 860});
    const ImageComparison::Pixel p = d.worst();
    d.w.clickPixel(p.column, p.row);
    return d.w.picture();
}

/// The image as the view shows it now, without the bars beside it.
QImage shownImage(ShotWindow& w) {
    const QImage view = w.picture({QStringLiteral("raytracingArea")}, 0);
    return view.copy(w.view().imageRect());
}

/// The image view in each of its four ways, left to right: traced, the
/// reference, the difference and the swipe.
QImage fourModes(const QString& scenes) {
    ComparedDemo d(scenes, {1400, 1000});
    QList<QImage> parts;
    for (const char* mode : {"compareTracedAct", "compareReferenceAct", "compareDifferenceAct"}) {
        d.w.triggerViewEntry(mode);
        parts << shownImage(d.w);
    }
    // The divider through the glass sphere, whose colours differ.
    d.w.triggerViewEntry("compareSwipeAct");
    d.w.dragDivider(kSide * 11 / 20);
    parts << shownImage(d.w);
    return ShotWindow::arranged(parts, true);
}

const Shot::Registration kWindow("comparing-window",
                                 "the difference from the student's image, the worst pixel "
                                 "explained with both colours",
                                 differenceAndWorstPixel);
const Shot::Registration kModes("comparing-window-modes",
                                "the traced image, the reference, the difference, the swipe",
                                fourModes);

} // namespace
