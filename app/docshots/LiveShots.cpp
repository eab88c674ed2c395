// docs/using.md, "Change it and see": Live Trace following a material edited
// in the editors panel, its passes from coarse to fine, and the scene file
// edited beside the window and followed.

#include "docshots/Shot.h"
#include "docshots/ShotWindow.h"
#include "ui/LiveEditing.h"
#include "ui/LiveTraceController.h"
#include "ui/RaytracingArea.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace {

/// The demo's red sphere, the fourth object "Select next Object" reaches.
constexpr int kRedSphere = 4;
/// Its paint turned blue in the editors.
const QStringList kBlue = {QStringLiteral("0.08"), QStringLiteral("0.25"), QStringLiteral("0.8")};

/// The window with Live Trace on and the demo traced live at `side` pixels,
/// kept in proportion.
void liveDemo(ShotWindow& w, int side, const QString& scene = QStringLiteral("demo.xml")) {
    w.triggerAction("liveTraceAct");
    w.triggerViewEntry("keepAspectRatioAct");
    w.setImageSize(side);
    w.open(scene);
    w.waitForLiveTrace();
}

/// The whole window: the red sphere's diffuse colour made blue in the
/// editors panel, the image traced again by itself.
QImage materialEditedLive(const QString& scenes) {
    ShotWindow w(scenes, {1400, 860});
    liveDemo(w, 256);
    w.selectNextObject(kRedSphere);
    w.showPanel(QStringLiteral("editorsPanel"));
    w.editValue("diffuse", kBlue);
    w.waitForLiveTrace();
    return w.picture();
}

/// The image view after each pass of the live trace that the same edit
/// starts, left to right: a ray per 8 x 8 block, per 4 x 4, per 2 x 2, and
/// every pixel.
QImage passesCoarseToFine(const QString& scenes) {
    ShotWindow w(scenes, {900, 700});
    liveDemo(w, 96);
    w.selectNextObject(kRedSphere);
    w.showPanel(QStringLiteral("editorsPanel"));
    QList<QImage> passes;
    RaytracingArea& view = w.view();
    // Taken as each pass is shown, before the next one comes.
    const QMetaObject::Connection taking = QObject::connect(
        &w.main().live().liveTrace(), &LiveTraceController::passShown, [&](int, bool, double) {
            const QImage shown = view.grab().toImage();
            passes << shown.copy(view.imageRect())
                          .scaled(240, 240, Qt::KeepAspectRatio, Qt::FastTransformation);
        });
    w.editValue("diffuse", kBlue);
    w.waitForLiveTrace();
    QObject::disconnect(taking);
    if (passes.size() != 4) {
        std::fprintf(stderr, "docshots: the live trace showed %lld passes, not 4\n",
                     static_cast<long long>(passes.size()));
        std::exit(1);
    }
    return ShotWindow::arranged(passes, true);
}

/// The window after the scene file was edited beside it (the red sphere
/// moved forward and made larger in the file): read again, traced, and shown
/// in the Scene source panel.
QImage editedFileFollowed(const QString& scenes) {
    QTemporaryDir scratch;
    QFile demo(QDir(scenes).filePath(QStringLiteral("demo.xml")));
    if (!scratch.isValid() || !demo.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "docshots: cannot read the demo scene or make a scratch folder\n");
        std::exit(1);
    }
    const QString text = QString::fromUtf8(demo.readAll());
    const QString path = scratch.filePath(QStringLiteral("demo.xml"));
    const auto write = [&](const QString& contents) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(contents.toUtf8()) < 0) {
            std::fprintf(stderr, "docshots: cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    };
    write(text);
    ShotWindow w(scenes, {1400, 860});
    liveDemo(w, 256, path);
    w.showPanel(QStringLiteral("sceneSourcePanel"));
    const QString was = QStringLiteral("center=\"2.4 0.9 -0.8\" radius=\"0.9\"");
    if (!text.contains(was)) {
        std::fprintf(stderr, "docshots: the demo scene has no red sphere at 2.4 0.9 -0.8\n");
        std::exit(1);
    }
    QString edited = text;
    edited.replace(was, QStringLiteral("center=\"1.9 1.1 1.6\" radius=\"1.1\""));
    QSignalSpy read(&w.view(), &RaytracingArea::sceneFileRead);
    write(edited);
    if (!read.wait(10000)) {
        std::fprintf(stderr, "docshots: the edited scene file was not read again\n");
        std::exit(1);
    }
    w.waitForLiveTrace();
    return w.picture();
}

/// The whole window after the live edit was saved with Save Scene As, the
/// status bar saying where. The scene goes to $DOCSHOTS_SAVED_SCENE (a
/// scratch folder without it) and the traced image beside it (its name with
/// .png added), so that the script can render the saved file with rtrender
/// and compare the two.
QImage editSaved(const QString& scenes) {
    QTemporaryDir scratch;
    QString path = qEnvironmentVariable("DOCSHOTS_SAVED_SCENE");
    if (path.isEmpty())
        path = scratch.filePath(QStringLiteral("saved.xml"));
    ShotWindow w(scenes, {1400, 860});
    liveDemo(w, 256);
    w.selectNextObject(kRedSphere);
    w.showPanel(QStringLiteral("editorsPanel"));
    w.editValue("diffuse", kBlue);
    w.waitForLiveTrace();
    if (!w.view().saveScene(path) || !w.view().currentImage().save(path + QStringLiteral(".png"))) {
        std::fprintf(stderr, "docshots: cannot save the scene or its image at %s\n",
                     qPrintable(path));
        std::exit(1);
    }
    return w.picture();
}

const Shot::Registration kEdited("using-live-editing",
                                 "Live Trace: the red sphere's paint made blue in the editors",
                                 materialEditedLive);
const Shot::Registration kPasses("using-live-passes",
                                 "Live Trace's passes after an edit, coarse to fine",
                                 passesCoarseToFine);
const Shot::Registration kFollowed("using-live-followed",
                                   "the scene file edited beside the window, read again and traced",
                                   editedFileFollowed);
const Shot::Registration kSaved("using-live-saved",
                                "the live edit saved with Save Scene As, for rtrender", editSaved);

} // namespace
