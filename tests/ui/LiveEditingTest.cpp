#include "ui/LiveEditing.h"

#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "io/SceneWriter.h"
#include "render/PhongShader.h"
#include "render/SceneDocument.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/SurfaceList.h"
#include "ui/EditHistory.h"
#include "ui/EditorsPanel.h"
#include "ui/GLWidget.h"
#include "ui/LegendStrip.h"
#include "ui/LegendWidget.h"
#include "ui/LiveTraceController.h"
#include "ui/MainWindow.h"
#include "ui/MessagesPanel.h"
#include "ui/NumberFields.h"
#include "ui/RaytracingArea.h"
#include "ui/ReferenceView.h"
#include "ui/SceneFileWatcher.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <functional>

namespace {

/// Two spheres on a plane under a point light: a red one to edit, a grey one
/// that shares no material with it.
QString twoSpheres(const char* redCentre = "-0.6 0 0") {
    using namespace testscenes;
    return scene("0 0.5 5",
                 diffuseMaterial(0, "0.8 0.1 0.1") + diffuseMaterial(1, "0.5 0.5 0.5") +
                     diffuseMaterial(2, "0.3 0.6 0.3"),
                 sphere(redCentre, 0.5, 0) + sphere("0.7 0 0", 0.5, 1) +
                     plane("0 -0.5 0", "0 1 0", 2),
                 QStringLiteral("<light type=\"pointLight\" position=\"3 4 4\" color=\"9 9 9\"/>"));
}

bool writeText(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

/// The scene as the writer puts it: camera, materials, surfaces and lights,
/// every value to the bit a float can hold.
std::string state(RaytracingArea* view) {
    return SceneWriter::write(view->document(), "/state.xml").text;
}

/// What a legend says: its title, its ticks' and its swatches' labels.
QStringList legendWords(const Legend& legend) {
    QStringList words{QString::fromStdString(legend.title)};
    if (legend.bar)
        for (const Legend::Tick& t : legend.bar->ticks)
            words << QString::fromStdString(t.label);
    for (const Legend::Swatch& s : legend.swatches)
        words << QString::fromStdString(s.label);
    return words;
}

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class LiveEditingTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    struct Window {
        MainWindow main;
        RaytracingArea* view = main.view();
        GLWidget* preview = main.preview();
        LiveEditing& live = main.live();
        EditorsPanel* editors = live.editors();
        QUndoStack& steps = live.history().stack();
        QStatusBar* status = main.statusBar();
        QSlider* slider(const char* name) { return main.findChild<QSlider*>(QLatin1String(name)); }
    };

    QString file(const QString& name, const QString& text) {
        const QString path = dir.filePath(name);
        return writeText(path, text) ? path : QString();
    }

    bool open(Window& w, const QString& path, int side = 32) {
        w.main.show();
        if (!QTest::qWaitForWindowExposed(&w.main))
            return false;
        w.view->updateImageSize(side);
        w.main.openSceneFile(path);
        return w.view->scene()->surfaces.size() == 3;
    }

    /// Waits until the live trace has shown its last pass of the scene as it
    /// stands; false when it does not come.
    static bool finalPass(Window& w) {
        return QTest::qWaitFor(
            [&] { return !w.live.liveTrace().isTracing() && w.view->imageIsCurrent(); }, 10000);
    }

    /// The image a trace of the window gives, the view left as it was.
    static QImage traced(Window& w) {
        MessageBoxCloser closer;
        w.view->render();
        const QImage image = w.view->currentImage().copy();
        return image;
    }

private slots:
    void initTestCase() {
        if (!openGLAvailable())
            QSKIP("no OpenGL here");
        QVERIFY(dir.isValid());
    }

    void init() { forgetWindowSettings(); }

    // Live Trace sits in the Action menu with Ctrl+L, is off at a fresh
    // start, and is remembered.
    void liveTraceIsOffAtFirstAndRemembered() {
        {
            Window w;
            QAction* act = w.live.liveTraceAction();
            QVERIFY(act->isCheckable());
            QVERIFY(!act->isChecked());
            QVERIFY(!w.live.liveTrace().isOn());
            QCOMPARE(act->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
            QCOMPARE(w.live.saveSceneAction()->shortcut(),
                     QKeySequence(QStringLiteral("Ctrl+Shift+S")));
            QCOMPARE(w.live.undoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
            QCOMPARE(w.live.redoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
            QVERIFY(w.editors->isHidden());
            act->setChecked(true);
            w.main.close();
        }
        Window again;
        QVERIFY(again.live.liveTraceAction()->isChecked());
        QVERIFY(again.live.liveTrace().isOn());
    }

    // With Live Trace on, opening traces the scene by itself: coarse passes
    // first, the last the very image a trace gives, whose pixels can be
    // explained; no progress dialog, no overview of the preview.
    void liveTraceEndsWithTheTracedImageForEveryAccelerator() {
        const QString path = file(QStringLiteral("live.xml"), twoSpheres());
        Window w;
        w.live.liveTraceAction()->setChecked(true);
        QSignalSpy passes(&w.live.liveTrace(), &LiveTraceController::passShown);
        QSignalSpy overview(w.view, &RaytracingArea::startRaytracingGL);
        QSignalSpy reset(w.view, &RaytracingArea::resetGL);
        QVERIFY(open(w, path, 40));
        QVERIFY(finalPass(w));
        QVERIFY(passes.size() >= 1);
        QCOMPARE(passes.last().at(1).toBool(), true);
        for (int k = 1; k < passes.size(); ++k)
            QVERIFY(passes[k].at(0).toInt() > passes[k - 1].at(0).toInt());
        QCOMPARE(overview.size(), 0);
        QCOMPARE(reset.size(), 0);
        QVERIFY(w.view->explainPixel(20, 20));
        for (const char* accel :
             {"No Acceleration", "Grid", "KD-Tree", "AABB-Tree", "Lightbuffer"}) {
            w.view->setAccelerator(QLatin1String(accel));
            QVERIFY2(finalPass(w), accel);
            const QImage live = w.view->currentImage().copy();
            QVERIFY2(traced(w) == live, accel);
        }
    }

    // Every view's last pass is the trace's image too, the cost view's at
    // the scale chosen for it as well as at its own.
    void liveTraceEndsWithTheTracedImageInEveryView() {
        const QString path = file(QStringLiteral("views.xml"), twoSpheres());
        Window w;
        w.live.liveTraceAction()->setChecked(true);
        QVERIFY(open(w, path, 40));
        for (const RenderView v : kRenderViews) {
            w.view->setRenderView(v);
            QVERIFY2(finalPass(w), renderViewName(v));
            const QImage live = w.view->currentImage().copy();
            QVERIFY2(traced(w) == live, renderViewName(v));
        }
        QCOMPARE(w.view->renderView(), RenderView::Cost);
        const QImage ownScale = w.view->currentImage().copy();
        for (const double top : {1.0, 40.0}) {
            w.view->setCostScale(top);
            QVERIFY(!w.view->imageIsCurrent());
            QVERIFY(finalPass(w));
            const QImage live = w.view->currentImage().copy();
            QVERIFY(live != ownScale);
            QVERIFY(traced(w) == live);
        }
    }

    // A slider's move traces again; the move returns at once, while the
    // trace goes on behind the window, and the end is the moved scene's image.
    void sliderMoveTracesAgainBehindTheWindow() {
        const QString path = file(QStringLiteral("slider.xml"), twoSpheres());
        Window w;
        w.live.liveTraceAction()->setChecked(true);
        QVERIFY(open(w, path, 256));
        w.view->updateRecursionDepth(30);
        QVERIFY(finalPass(w));
        w.preview->selectNextObject(); // the red sphere
        for (int v = 5; v <= 40; v += 5) {
            w.slider("xSlider")->setValue(v);
            // Returned before its trace is done: a 256 x 256 image to depth 30.
            QVERIFY(w.live.liveTrace().isWorking());
            QVERIFY(!w.view->imageIsCurrent());
        }
        QVERIFY(finalPass(w));
        const QImage live = w.view->currentImage().copy();
        QVERIFY(traced(w) == live);
    }

    // The live trace's last pass brings what a trace's image brings: the
    // legend of a false-colour view, and the comparison with a reference
    // image made again against it.
    void lastPassBringsItsLegendAndComparison() {
        const QString path = file(QStringLiteral("legend.xml"), twoSpheres());
        Window w;
        w.live.liveTraceAction()->setChecked(true);
        auto* strip = w.main.findChild<LegendStrip*>(QStringLiteral("legendStrip"));
        QVERIFY(strip);
        w.view->setRenderView(RenderView::Cost);
        QVERIFY(open(w, path, 40));
        QVERIFY(finalPass(w));
        const QStringList live = legendWords(strip->imageLegend()->legend());
        QVERIFY(!strip->imageLegend()->legend().isEmpty());
        traced(w);
        QCOMPARE(live, legendWords(strip->imageLegend()->legend()));

        w.view->setRenderView(RenderView::Shaded);
        QVERIFY(finalPass(w));
        const QString referencePath = dir.filePath(QStringLiteral("legend-reference.png"));
        QVERIFY(w.view->currentImage().save(referencePath));
        QVERIFY(w.view->reference().load(referencePath, w.view->currentImage()).isEmpty());
        QVERIFY(w.view->reference().figuresText().contains(QLatin1String("equal")));
        w.preview->selectNextObject();
        w.slider("xSlider")->setValue(30);
        QVERIFY(finalPass(w));
        ReferenceView fresh;
        QVERIFY(fresh.load(referencePath, w.view->currentImage()).isEmpty());
        QVERIFY(!fresh.figuresText().contains(QLatin1String("equal")));
        QCOMPARE(w.view->reference().figuresText(), fresh.figuresText());
    }

    // A trace made while the live trace was under way is the image: the live
    // trace it stopped does not start again over it.
    void traceOverALiveTraceIsNotTracedAgain() {
        const QString path = file(QStringLiteral("over.xml"), twoSpheres());
        Window w;
        w.live.liveTraceAction()->setChecked(true);
        QVERIFY(open(w, path, 256));
        w.view->updateRecursionDepth(30);
        QVERIFY(finalPass(w));
        w.preview->selectNextObject();
        w.slider("xSlider")->setValue(12);
        QVERIFY(QTest::qWaitFor([&] { return w.live.liveTrace().isTracing(); }, 5000));
        // Too small for the trace to take a frame.
        w.view->updateImageSize(8);
        QSignalSpy passes(&w.live.liveTrace(), &LiveTraceController::passShown);
        const QImage image = traced(w);
        QVERIFY(w.view->imageIsCurrent());
        QTest::qWait(300);
        QVERIFY(!w.live.liveTrace().isWorking());
        QCOMPARE(passes.size(), 0);
        QVERIFY(w.view->currentImage() == image);
    }

    // Without Live Trace a change leaves the image as it is, and says so in
    // the status bar and when the image is clicked.
    void withoutLiveTraceTheImageIsSaidOutOfDate() {
        const QString path = file(QStringLiteral("plain.xml"), twoSpheres());
        Window w;
        QVERIFY(open(w, path));
        traced(w);
        const QImage before = w.view->currentImage().copy();
        w.preview->selectNextObject();
        w.slider("ySlider")->setValue(20);
        QCOMPARE(w.status->currentMessage(), RaytracingArea::outOfDateText());
        // A passing message (a menu entry's tip, say) does not take it away.
        w.status->showMessage(QStringLiteral("a tip"));
        w.status->clearMessage();
        QCOMPARE(w.status->currentMessage(), RaytracingArea::outOfDateText());
        QVERIFY(w.view->currentImage() == before);
        QVERIFY(!w.view->explainPixel(5, 5));
        QCOMPARE(w.status->currentMessage(), RaytracingArea::outOfDateText());
        traced(w);
        QVERIFY(w.status->currentMessage() != RaytracingArea::outOfDateText());
        w.status->showMessage(QStringLiteral("a tip"));
        w.status->clearMessage();
        QCOMPARE(w.status->currentMessage(), QStringLiteral("Ready"));
        QVERIFY(w.view->explainPixel(5, 5));
    }

    // Each kind of edit is one step that undo takes back and redo makes
    // again, to the bit: a slider's drag, an editor's position, rotation,
    // material, camera and light, and the preview's view as camera.
    void undoAndRedoEveryKindOfEdit() {
        const QString path =
            file(QStringLiteral("undo.xml"),
                 testscenes::scene("0 0.5 5",
                                   testscenes::diffuseMaterial(0, "0.8 0.1 0.1") +
                                       testscenes::diffuseMaterial(1, "0.5 0.5 0.5"),
                                   testscenes::sphere("0 0 0", 0.5, 0) +
                                       testscenes::plane("0 -0.5 0", "0 1 0", 1),
                                   QStringLiteral("<light type=\"pointLight\" "
                                                  "position=\"3 4 4\" "
                                                  "color=\"9 9 9\"/>")));
        Window w;
        w.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.main));
        w.main.openSceneFile(path);
        w.editors->show();
        // Lights are numbered from 0, as the explanation and the check number them.
        auto* list = w.editors->findChild<QListWidget*>(QStringLiteral("editorsList"));
        QVERIFY(list);
        QCOMPARE(list->item(list->count() - 1)->text(), QStringLiteral("Light 0: point light"));
        auto take = [&](const char* name, const QStringList& texts) {
            NumberFields* f = w.editors->fields(name);
            for (int k = 0; k < texts.size(); ++k)
                f->field(k)->setText(texts[k]);
            QTest::keyClick(f->field(0), Qt::Key_Return);
        };
        struct Edit {
            const char* what;
            std::function<void()> make;
        };
        const Edit edits[] = {
            {"a slider's drag",
             [&] {
                 QSlider* x = w.slider("xSlider");
                 emit x->sliderPressed();
                 for (int v = 3; v <= 30; v += 3)
                     x->setValue(v);
                 emit x->sliderReleased();
             }},
            {"position",
             [&] {
                 take("position", {"0.25", "0.5", "-1"});
             }},
            {"material",
             [&] {
                 take("diffuse", {"0.1", "0.2", "0.9"});
             }},
            {"shininess", [&] { take("shininess", {"42"}); }},
            {"camera",
             [&] {
                 w.editors->choosePage(1);
                 take("focalLength", {"2.5"});
             }},
            {"light",
             [&] {
                 w.editors->choosePage(2);
                 take("lightColour", {"1", "2", "3"});
             }},
            {"view as camera",
             [&] { w.editors->takeCamera(Vec3(3, 2, 4), Vec3(0, 0, 0), Vec3(0, 1, 0)); }},
            {"plane turned",
             [&] {
                 w.preview->selectNextObject();
                 w.editors->choosePage(0);
                 take("rotation", {"30", "200"});
             }},
        };
        w.preview->selectNextObject(); // the sphere
        for (const Edit& e : edits) {
            const std::string before = state(w.view);
            const int steps = w.steps.count();
            e.make();
            const std::string after = state(w.view);
            QVERIFY2(after != before, e.what);
            QVERIFY2(w.steps.count() == steps + 1, e.what);
            w.live.undoAction()->trigger();
            QVERIFY2(state(w.view) == before, e.what);
            w.live.redoAction()->trigger();
            QVERIFY2(state(w.view) == after, e.what);
        }
        // An open forgets every step: they were of the old scene's objects.
        w.main.openSceneFile(path);
        QCOMPARE(w.steps.count(), 0);
    }

    // What the scene file could not hold, or the tracer cannot use, is
    // refused with the reason beside the field, and nothing changes.
    void editorsRefuseBadValues() {
        const QString path = file(QStringLiteral("refuse.xml"), twoSpheres());
        Window w;
        QVERIFY(open(w, path));
        w.editors->show();
        w.preview->selectNextObject();
        struct Case {
            const char* field;
            QStringList texts;
            const char* reason;
        } const cases[] = {
            {"shininess", {"-1"}, "the Phong exponent must be 0 or more"},
            {"shininess", {"nan"}, "'nan' is not a number"},
            {"refractiveIndex", {"0"}, "an index of refraction must be above 0"},
            {"diffuse", {"0.5", "-0.5", "0"}, "each must be 0 or more"},
            {"position", {"1", "two", "3"}, "'two' is not a number"},
            {"position", {"1e39", "0", "0"}, "beyond the numbers a scene file holds"},
            {"focalLength", {"0"}, "it must be above 0"},
            {"cameraUp", {"0", "-0.5", "-5"}, "up must not point along the viewing direction"},
        };
        for (const Case& c : cases) {
            const std::string before = state(w.view);
            NumberFields* f = w.editors->fields(c.field);
            QVERIFY2(f, c.field);
            for (int k = 0; k < c.texts.size(); ++k)
                f->field(k)->setText(c.texts[k]);
            QTest::keyClick(f->field(0), Qt::Key_Return);
            QVERIFY2(f->reason().contains(QLatin1String(c.reason)), qPrintable(f->reason()));
            QVERIFY2(state(w.view) == before, c.field);
            QCOMPARE(w.steps.count(), 0);
        }
    }

    // A material that other surfaces share says so; the shared one changes
    // them all.
    void sharedMaterialIsSaidSo() {
        using namespace testscenes;
        const QString path = file(QStringLiteral("shared.xml"),
                                  scene("0 0 5", diffuseMaterial(0, "0.8 0.1 0.1"),
                                        sphere("-0.6 0 0", 0.5, 0) + sphere("0.6 0 0", 0.5, 0) +
                                            sphere("0 0.8 0", 0.3, 0)));
        Window w;
        w.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.main));
        w.main.openSceneFile(path);
        w.editors->show();
        w.preview->selectNextObject();
        auto* note = w.editors->findChild<QLabel*>(QStringLiteral("materialNote"));
        QVERIFY(note->text().contains(QLatin1String("2 other surfaces share this material")));
    }

    // "Use This View as Camera": the view turned with the mouse becomes the
    // camera, from which the image is then traced.
    void previewViewBecomesTheCamera() {
        const QString path = file(QStringLiteral("view.xml"), twoSpheres());
        Window w;
        QVERIFY(open(w, path, 20));
        traced(w);
        QVERIFY(w.view->explainPixel(8, 10));
        const QPoint from(w.preview->width() / 2, w.preview->height() / 2);
        sendMouse(w.preview, QEvent::MouseButtonPress, from, Qt::LeftButton);
        sendMouse(w.preview, QEvent::MouseMove, from + QPoint(90, 20), Qt::LeftButton);
        sendMouse(w.preview, QEvent::MouseButtonRelease, from + QPoint(90, 20), Qt::NoButton);
        QVERIFY(w.preview->orbiting());
        int taken = 0;
        Vec3 eye;
        connect(w.preview, &GLWidget::viewTakenAsCamera, this,
                [&](const Vec3& at, const Vec3&, const Vec3&) {
                    ++taken;
                    eye = at;
                });
        // The context menu is modal: its entry is chosen once it shows.
        QTimer::singleShot(100, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction* use = menu->findChild<QAction*>(QStringLiteral("useViewAsCameraAct"));
            QVERIFY(use && use->isEnabled());
            QCOMPARE(use->text(), QStringLiteral("Use This View as Camera"));
            use->trigger();
            menu->close();
        });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, from, w.preview->mapToGlobal(from));
        QApplication::sendEvent(w.preview, &menu);
        QCOMPARE(taken, 1);
        QVERIFY(w.view->tracer()->camera.position == eye);
        QVERIFY(!(eye == Vec3(0, 0.5, 5)));
        QCOMPARE(w.steps.count(), 1);
        QCOMPARE(w.status->currentMessage(), RaytracingArea::outOfDateText());
    }

    // Save Scene As writes the scene as it stands, which renders as the
    // window traced it; a path that cannot be written is said so and the
    // scene stays, with its file.
    void saveSceneAsWritesTheSceneAsItStands() {
        const QString path = file(QStringLiteral("save.xml"), twoSpheres());
        Window w;
        QVERIFY(open(w, path));
        w.preview->selectNextObject();
        w.slider("zSlider")->setValue(25);
        const QImage moved = traced(w);
        const QString saved = dir.filePath(QStringLiteral("saved.xml"));
        QSignalSpy said(w.view, &RaytracingArea::sceneSaved);
        QVERIFY(w.view->saveScene(saved));
        QCOMPARE(said.size(), 1);
        QCOMPARE(w.view->sceneFile(), QFileInfo(saved).absoluteFilePath());
        QVERIFY(w.live.history().isClean());
        Window again;
        QVERIFY(open(again, saved));
        QVERIFY(traced(again) == moved);

        MessageBoxCloser closer;
        QVERIFY(!w.view->saveScene(dir.filePath(QStringLiteral("none/such/folder.xml"))));
        QCOMPARE(closer.seen().size(), 1);
        QCOMPARE(closer.seen()[0].title, QStringLiteral("Save Scene As"));
        QCOMPARE(closer.seen()[0].text, QStringLiteral("The scene file could not be saved."));
        QVERIFY(!closer.seen()[0].informativeText.isEmpty());
        QCOMPARE(w.view->sceneFile(), QFileInfo(saved).absoluteFilePath());
        QCOMPARE(w.view->scene()->surfaces.size(), std::size_t(3));

        // The action asks with its own dialog's caption and filter.
        QTimer::singleShot(200, [] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Scene As"));
            QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Scene Files (*.xml)")});
            dialog->reject();
        });
        w.live.saveSceneAction()->trigger();
    }

    // With Live Trace on the scene file is followed: written in place or
    // replaced by a rename, it is read again and traced; a file that does not
    // parse leaves the scene as it was and says why; the window's own save
    // reads nothing again; edits made in the window are not dropped without
    // asking; a file that vanished is followed once it is back.
    void sceneFileIsFollowedOnDisk() {
        const QString path = file(QStringLiteral("watched.xml"), twoSpheres());
        Window w;
        w.live.liveTraceAction()->setChecked(true);
        QVERIFY(open(w, path));
        QVERIFY(finalPass(w));
        QSignalSpy reads(w.view, &RaytracingArea::sceneFileRead);
        auto redAt = [&] {
            return static_cast<const Sphere&>(*w.view->scene()->surfaces[0]).center[0];
        };

        QVERIFY(writeText(path, twoSpheres("-0.9 0 0"))); // in place
        QVERIFY(QTest::qWaitFor([&] { return reads.size() == 1; }, 5000));
        QCOMPARE(redAt(), double(-0.9f));
        QVERIFY(finalPass(w));

        const QString temp = dir.filePath(QStringLiteral("watched.xml.new"));
        QVERIFY(writeText(temp, twoSpheres("-1.1 0 0")));
        QVERIFY(std::rename(QFile::encodeName(temp).constData(),
                            QFile::encodeName(path).constData()) == 0); // as editors save
        QVERIFY(QTest::qWaitFor([&] { return reads.size() == 2; }, 5000));
        QCOMPARE(redAt(), double(-1.1f));

        QVERIFY(writeText(path, QStringLiteral("<scene><camera")));
        auto* messages = w.main.findChild<MessagesPanel*>();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return messages->lines().join(QLatin1Char('\n')).contains(QLatin1String("Error"));
            },
            5000));
        QCOMPARE(reads.size(), 2);
        QCOMPARE(w.view->scene()->surfaces.size(), std::size_t(3));

        QVERIFY(QFile::remove(path));
        QTest::qWait(2 * SceneFileWatcher::kSettleMs);
        QVERIFY(writeText(path, twoSpheres("-0.4 0 0")));
        QVERIFY(QTest::qWaitFor([&] { return reads.size() == 3; }, 5000));
        QCOMPARE(redAt(), double(-0.4f));

        QVERIFY(w.view->saveScene(path));
        QTest::qWait(4 * SceneFileWatcher::kSettleMs);
        QCOMPARE(reads.size(), 3);

        // An edit in the window, then the file changes: the window asks.
        w.preview->selectNextObject();
        w.slider("xSlider")->setValue(10);
        {
            MessageBoxCloser keep; // answers No
            QVERIFY(writeText(path, twoSpheres("-0.2 0 0")));
            QVERIFY(QTest::qWaitFor([&] { return keep.seen().size() == 1; }, 5000));
            QCOMPARE(keep.seen()[0].title, QStringLiteral("Scene File Changed"));
        }
        QCOMPARE(reads.size(), 3);
        {
            QTimer answer;
            connect(&answer, &QTimer::timeout, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->button(QMessageBox::Yes)->click();
            });
            answer.start(10);
            QVERIFY(writeText(path, twoSpheres("-0.3 0 0")));
            QVERIFY(QTest::qWaitFor([&] { return reads.size() == 4; }, 5000));
        }
        QCOMPARE(redAt(), double(-0.3f));
    }

    // A mesh file and its material library are followed too.
    void meshAndLibraryAreFollowed() {
        using namespace testscenes;
        QVERIFY(writeText(dir.filePath(QStringLiteral("tri.mtl")),
                          QStringLiteral("newmtl paint\nKd 0.2 0.4 0.6\n")));
        QVERIFY(writeText(dir.filePath(QStringLiteral("tri.obj")),
                          QStringLiteral("mtllib tri.mtl\nv -1 -1 0\nv 1 -1 0\nv 0 1 0\n"
                                         "usemtl paint\nf 1 2 3\n")));
        const QString path =
            file(QStringLiteral("mesh.xml"),
                 scene("0 0 5", diffuseMaterial(0, "0.5 0.5 0.5"),
                       QStringLiteral("<surface type=\"meshfile\"><meshfile filename=\"tri.obj\" "
                                      "unitize=\"0\" scale=\"1 1 1\" position=\"0 0 0\" "
                                      "materialId=\"0\"/></surface>"),
                       QStringLiteral("<light type=\"pointLight\" position=\"0 0 5\" color=\"9 9 "
                                      "9\"/>")));
        Window w;
        w.live.liveTraceAction()->setChecked(true);
        w.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.main));
        w.main.openSceneFile(path);
        QCOMPARE(w.live.watcher().files().size(), 3);
        QSignalSpy reads(w.view, &RaytracingArea::sceneFileRead);
        auto libraryRed = [&] {
            const auto& table = w.view->document().materials();
            return static_cast<const PhongShader&>(*table.back()).diffuse.r;
        };
        QVERIFY(writeText(dir.filePath(QStringLiteral("tri.mtl")),
                          QStringLiteral("newmtl paint\nKd 0.9 0.4 0.6\n")));
        QVERIFY(QTest::qWaitFor([&] { return reads.size() == 1; }, 5000));
        QCOMPARE(libraryRed(), double(0.9f));
        QVERIFY(writeText(dir.filePath(QStringLiteral("tri.obj")),
                          QStringLiteral("mtllib tri.mtl\nv -1 -1 0\nv 1 -1 0\nv 0 1 0\n"
                                         "v 0 -2 0\nusemtl paint\nf 1 2 3\nf 1 4 2\n")));
        QVERIFY(QTest::qWaitFor([&] { return reads.size() == 2; }, 5000));
        QCOMPARE(w.view->scene()->surfaces.size(), std::size_t(2));
        QVERIFY(finalPass(w));
    }
};

RT_UI_TEST_MAIN(LiveEditingTest)
#include "LiveEditingTest.moc"
