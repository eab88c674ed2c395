#include "ui/RaytracingArea.h"

#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"
#include "support/ScratchMount.h"
#include "ui/TraceClock.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>

// Lets the enums travel through QVariant, which addColumn and QFETCH use to carry the table
// values.
Q_DECLARE_METATYPE(AcceleratorType)
Q_DECLARE_METATYPE(RenderingMode)

namespace {
// The colour of a fresh image and of untraced columns. Column checks tell traced from untraced by
// it, so they need a scene whose background is not white.
const QRgb kWhite = qRgb(255, 255, 255);
// The colour expected where nothing is hit, both in the sphere scene and in the empty scene left
// by a failed open.
const QRgb kBlue = qRgb(0, 0, 255);

/// While alive, cancels the render's progress dialog the first time the
/// tracer pumps events after `columns` columns have begun.
class ProgressCanceller : public QObject {
public:
    // The argument counts timer ticks that find a progress dialog. Ticks before the dialog exists
    // leave the count alone.
    explicit ProgressCanceller(int columns) : remaining_(columns) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w)) {
                    // With 3, the first two ticks lower the count to 2 and 1, and the third
                    // reaches 0 and cancels. The count keeps falling on later ticks, so
                    // wasCanceled() is what prevents a second cancel.
                    if (--remaining_ <= 0 && !dialog->wasCanceled())
                        dialog->cancel();
                    // Stops at the first dialog found, so one tick lowers the count by one at
                    // most.
                    return;
                }
        });
        // A zero interval fires whenever events are processed, which ties the ticks to the
        // tracer's event pumping rather than to elapsed time.
        timer_.start(0);
    }

private:
    QTimer timer_;
    int remaining_;
};

/// Hands out the readings it is given, in order: the start of a trace, then its end.
class StubClock : public TraceClock {
public:
    // Must be filled before the clock is handed over, with at least as many readings as will be
    // taken: at() does not wrap round or repeat the last value.
    QList<qint64> wall, processor;
    qint64 wallUsec() const override { return wall.at(wallReads++); }
    qint64 processorUsec() const override { return processor.at(processorReads++); }

private:
    // Mutable because the reading methods are const in the interface yet must step to the next
    // value. The two counters are separate, so the order in which wall and processor time are read
    // does not matter.
    mutable int wallReads = 0, processorReads = 0;
};

/// Remembers whether the view's last paint showed a finished trace (its last
/// column traced, so no longer white).
class PaintedImage : public QObject {
public:
    // Watches the view without owning it. Destroying this object also removes the filter, so later
    // paints are no longer recorded.
    explicit PaintedImage(RaytracingArea* view) : view_(view) { view->installEventFilter(this); }
    bool lastPaintShowedFinished = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            // The filter runs before the view handles the event, so this samples the image that is
            // about to be painted. Each paint overwrites the flag, leaving the state of the latest
            // one.
            const QImage& image = view_->currentImage();
            lastPaintShowedFinished = !columnIs(image, image.width() - 1, kWhite);
        }
        // Returning true would swallow the event and the view would never paint.
        return false;
    }

private:
    RaytracingArea* view_;
};

/// Columns of `image` counted from the left that are not white; the rest must
/// all be white (a trace that stopped early stops on a column boundary).
int tracedColumnPrefix(const QImage& image, bool* restWhite) {
    // For a 48 column image with columns 0 to 4 traced, k ends at 5 and columns 5 to 47 must be
    // white. An untouched image gives 0. A complete one gives its full width, and restWhite stays
    // true because no columns are left to check.
    int k = 0;
    while (k < image.width() && !columnIs(image, k, kWhite))
        ++k;
    *restWhite = true;
    for (int x = k; x < image.width(); ++x)
        if (!columnIs(image, x, kWhite))
            *restWhite = false;
    return k;
}
} // namespace

class RaytracingAreaTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A failure here makes Qt Test skip all the tests, which is wanted because most of them
        // write files into this directory.
        QVERIFY(dir_.isValid());
        // QSignalSpy keeps signal arguments as QVariants, so it needs these pointer types known to
        // the meta-type system before a spy is built on a signal that carries them.
        qRegisterMetaType<SurfaceList*>();
        qRegisterMetaType<RayArray*>();
    }

    void freshViewTracesTheEmptySceneInTheBackgroundColour() {
        RaytracingArea view;
        QCOMPARE(view.currentImage().size(), QSize(25, 25));
        QCOMPARE(view.currentImage().format(), QImage::Format_RGB32);
        QVERIFY(allPixels(view.currentImage(), kWhite));
        QCOMPARE(view.depth(), 10);
        QCOMPARE(view.mode(), RENDER_WITH_RAYS);
        QCOMPARE(view.accelerator(), NO_ACCELERATION);

        QSignalSpy start(&view, &RaytracingArea::startRaytracingGL);
        QSignalSpy reset(&view, &RaytracingArea::resetGL);
        // Set directly on the tracer, with no scene opened, so the pixels below show that render()
        // uses the tracer's current value.
        view.tracer()->backgroundColor = Color3(0.5, 0.25, 1.0);
        view.render();
        // Channels are cut down, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75
        // gives 63.
        QVERIFY(allPixels(view.currentImage(), qRgb(127, 63, 255)));
        QCOMPARE(start.count(), 1);
        // The signal carries the address of the view's own image, not of a copy.
        QCOMPARE(start.at(0).at(0).value<QImage*>(), &view.currentImage());
        QCOMPARE(reset.count(), 1);
        QVERIFY(!view.isTracing());
    }

    void setAccelerator_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<AcceleratorType>("expected");
        // Starting from AABB_TREE, so every entry that takes effect changes it.
        QTest::newRow("none") << "No Acceleration" << NO_ACCELERATION;
        QTest::newRow("grid") << "Grid" << UNIFORM_GRID;
        QTest::newRow("kd") << "KD-Tree" << KD_TREE;
        QTest::newRow("aabb") << "AABB-Tree" << AABB_TREE;
        QTest::newRow("lightbuffer") << "Lightbuffer" << LIGHT_BUFFER;
        // Names are matched exactly. This row and the two after it expect an unknown text to leave
        // the previous accelerator in place.
        QTest::newRow("lower case") << "kd-tree" << AABB_TREE;
        QTest::newRow("trailing blank") << "Grid " << AABB_TREE;
        QTest::newRow("empty") << "" << AABB_TREE;
    }
    void setAccelerator() {
        QFETCH(QString, text);
        QFETCH(AcceleratorType, expected);
        RaytracingArea view;
        // Moves away from the default NO_ACCELERATION, so that an ignored text is distinguishable
        // from one that resets the choice.
        view.setAccelerator(QStringLiteral("AABB-Tree"));
        view.setAccelerator(text);
        QCOMPARE(view.accelerator(), expected);
    }

    void setDisplayMode_data() {
        QTest::addColumn<RenderingMode>("before");
        QTest::addColumn<int>("state");
        QTest::addColumn<RenderingMode>("expected");
        // Of the states tried, 0 selects rays and 2 selects timing; 1, 3 and -1 leave the mode as
        // it was, checked from both modes for 1.
        QTest::newRow("0 from timed") << RENDER_TIMED << 0 << RENDER_WITH_RAYS;
        QTest::newRow("2 from rays") << RENDER_WITH_RAYS << 2 << RENDER_TIMED;
        QTest::newRow("1 keeps rays") << RENDER_WITH_RAYS << 1 << RENDER_WITH_RAYS;
        QTest::newRow("1 keeps timed") << RENDER_TIMED << 1 << RENDER_TIMED;
        QTest::newRow("3 keeps timed") << RENDER_TIMED << 3 << RENDER_TIMED;
        QTest::newRow("-1 keeps rays") << RENDER_WITH_RAYS << -1 << RENDER_WITH_RAYS;
    }
    void setDisplayMode() {
        QFETCH(RenderingMode, before);
        QFETCH(int, state);
        QFETCH(RenderingMode, expected);
        RaytracingArea view;
        view.setDisplayMode(before == RENDER_TIMED ? 2 : 0);
        // Confirms the starting mode first, so a row that expects no change cannot pass from the
        // wrong start.
        QCOMPARE(view.mode(), before);
        view.setDisplayMode(state);
        QCOMPARE(view.mode(), expected);
    }

    // The image is shown stretched over the whole widget, each image pixel a
    // sharp block (no smoothing), and a new size gives a white image.
    void updateImageSizeAndStretchedPaint() {
        RaytracingArea view;
        view.updateImageSize(7);
        QCOMPARE(view.currentImage().size(), QSize(7, 7));
        QCOMPARE(view.currentImage().format(), QImage::Format_RGB32);
        QVERIFY(allPixels(view.currentImage(), kWhite));

        view.openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view.setDisplayMode(2);
        // Mode 2 ends the trace with a timing box, so the closer must exist before render() or the
        // call would wait for a user.
        MessageBoxCloser closer;
        view.render();
        const QImage image = view.currentImage();
        // Guards the comparison below, which would prove little on an image of a single colour.
        QVERIFY(image.pixel(3, 3) != image.pixel(0, 0)); // the sphere and the background

        // The 7 by 7 image becomes blocks 10 wide and 20 high, so widget pixel (35, 70) must show
        // image pixel (35 / 10, 70 / 20) = (3, 3).
        view.resize(70, 140); // not square: the aspect ratio is not kept
        const QImage shown = view.grab().toImage();
        QCOMPARE(shown.size(), QSize(70, 140));
        // The mask drops the alpha byte, so only red, green and blue are compared. Checking every
        // pixel also catches blending at the block edges.
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 70; ++x)
                QCOMPARE(shown.pixel(x, y) & 0xffffff, image.pixel(x / 10, y / 20) & 0xffffff);
    }

    void saveWritesPngUnderExactlyTheGivenName() {
        RaytracingArea view;
        view.updateImageSize(5);
        const QString path = dir_.filePath(QStringLiteral("picture"));
        view.saveImage(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // These eight bytes are the PNG signature. The length is passed so that the array size
        // does not depend on how the literal is terminated.
        QCOMPARE(f.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        QVERIFY(!QFile::exists(path + QStringLiteral(".png")));
        // The format is named because the file name has no extension to suggest one.
        const QImage back(path, "png");
        QCOMPARE(back.size(), QSize(5, 5));
        QVERIFY(allPixels(back, kWhite));

        // A name ending in another extension is still written as PNG.
        const QString jpg = dir_.filePath(QStringLiteral("picture.jpg"));
        view.saveImage(jpg);
        QFile g(jpg);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.read(4), QByteArray("\x89PNG", 4));
    }

    void saveIntoUnwritableDirectoryWarns() {
        RaytracingArea view;
        // A directory that does not exist cannot be written, even by root.
        const QString path = dir_.filePath(QStringLiteral("missing/folder/picture.png"));
        // Saving fails with a modal warning, so the closer is created first. It stays alive for
        // the second save below, where its count must not grow.
        MessageBoxCloser closer;
        view.saveImage(path);
        QCOMPARE(closer.seen().size(), 1);
        const MessageBoxCloser::Seen& box = closer.seen().first();
        QCOMPARE(box.title, QStringLiteral("Save Image"));
        QCOMPARE(box.text, QStringLiteral("The image file could not be saved."));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Cancel});
        QVERIFY(!QFile::exists(path));

        // The empty name (a cancelled dialog) does nothing at all.
        view.saveImage(QStringLiteral(""));
        QCOMPARE(closer.seen().size(), 1);
    }

    // The old picture outlives a save that finds the disk full, and the box
    // adds the system's reason to its specified text.
    void saveOnAFullDiskKeepsTheOldFileAndSaysWhy() {
        ScratchMount disk(64 * 1024);
        if (!disk.mounted())
            QSKIP(disk.whyNot().c_str());
        RaytracingArea view;
        view.updateImageSize(4);
        const QString path = QString::fromStdString((disk.path() / "picture.png").string());
        view.saveImage(path);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray old = saved.readAll();
        saved.close();
        QVERIFY(old.startsWith("\x89PNG"));

        QVERIFY(disk.fill());
        view.updateImageSize(300); // more than any page the disk could still find
        MessageBoxCloser closer;
        view.saveImage(path);
        QCOMPARE(closer.seen().size(), 1);
        const MessageBoxCloser::Seen& box = closer.seen().first();
        QCOMPARE(box.text, QStringLiteral("The image file could not be saved."));
        QCOMPARE(box.informativeText, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Cancel});
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), old);
        QCOMPARE(QDir(QString::fromStdString(disk.path().string()))
                     .entryList(QDir::Files | QDir::Hidden)
                     .size(),
                 2); // the picture and the filler: no temporary file left
    }

    // The box comes up over the finished image: the view has painted the whole
    // trace, and the preview is back in its camera view, before it shows.
    void timedRenderShowsTheElapsedAndProcessorTime() {
        RaytracingArea view;
        view.show();
        // Paint events arrive only once the window is on screen. Without the wait, the flag in
        // PaintedImage might never be set.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view.updateImageSize(32);
        view.setDisplayMode(2);
        QSignalSpy start(&view, &RaytracingArea::startRaytracingGL);
        QSignalSpy rays(&view, &RaytracingArea::renderRaysGL);
        QSignalSpy reset(&view, &RaytracingArea::resetGL);
        PaintedImage painted(&view);
        MessageBoxCloser closer;
        bool resetBeforeBox = false, finishedOnScreen = false;
        // Called from inside render() while the box is still open. Sampling here is what proves
        // the order; the same checks after render() returns would pass even if the reset or the
        // paint came after the box.
        closer.onBox = [&](QMessageBox*) {
            resetBeforeBox = reset.count() == 1;
            finishedOnScreen = painted.lastPaintShowedFinished;
        };
        view.render();

        QCOMPARE(closer.seen().size(), 1);
        QCOMPARE(closer.seen().first().title, QStringLiteral("Timings"));
        // The real clock is in use, so any digits are accepted and only the layout is fixed.
        const QRegularExpression text(QStringLiteral(
            "^Time for Raytracing: \\d+ msec\nProcessor time: \\d+ msec on \\d+ threads?$"));
        QVERIFY2(text.match(closer.seen().first().text).hasMatch(),
                 qPrintable(closer.seen().first().text));
        QVERIFY(resetBeforeBox);
        QVERIFY(finishedOnScreen);
        // Timed mode sends neither the start signal nor any rays, but still resets the preview
        // once.
        QCOMPARE(start.count(), 0);
        QCOMPARE(rays.count(), 0);
        QCOMPARE(reset.count(), 1);
        const QImage& image = view.currentImage();
        QCOMPARE(qRed(image.pixel(16, 16)), 255); // the red sphere in the middle
        QCOMPARE(image.pixel(0, 0) & 0xffffff, kBlue & 0xffffff);
    }

    // The first line is the elapsed time, the second the processor time summed
    // over the threads that traced (no more than the image has columns).
    void timingTextFromAStubClock_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one thread") << 1 << 32
                                    << "Time for Raytracing: 1500 msec\n"
                                       "Processor time: 1490 msec on 1 thread";
        QTest::newRow("four threads") << 4 << 32
                                      << "Time for Raytracing: 1500 msec\n"
                                         "Processor time: 5960 msec on 4 threads";
        // Eight columns keep at most eight of the twelve threads busy, so the text must say 8
        // threads and 8 * 1490 = 11920 msec.
        QTest::newRow("more threads than columns") << 12 << 8
                                                   << "Time for Raytracing: 1500 msec\n"
                                                      "Processor time: 11920 msec on 8 threads";
    }
    void timingTextFromAStubClock() {
        QFETCH(int, threads);
        QFETCH(int, side);
        QFETCH(QString, expected);
        RaytracingArea view;
        view.openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view.updateImageSize(side);
        view.setDisplayMode(2);
        view.tracer()->setThreadCount(unsigned(threads));
        // A parallel trace of 1.5 s in which each thread was busy 1.49 s.
        auto clock = std::make_unique<StubClock>();
        // Readings are in microseconds: 2500000 - 1000000 = 1500000, shown as 1500 msec.
        clock->wall = {1000000, 2500000};
        // Four threads add 4 * 1490000 = 5960000 usec, shown as 5960 msec. The start value of
        // 20000 is not zero, so using the end reading alone would give 5980 and fail.
        clock->processor = {20000, 20000 + qint64(std::min(threads, side)) * 1490000};
        // Ownership passes to the view, so the readings had to be set beforehand. They cover one
        // trace only, a start and an end, so a second render() would need a new clock.
        view.setClock(std::move(clock));
        MessageBoxCloser closer;
        view.render();
        QCOMPARE(closer.seen().size(), 1);
        QCOMPARE(closer.seen().first().text, expected);
    }

    void cancelledRenderLeavesWhiteColumns_data() {
        QTest::addColumn<int>("displayMode");
        QTest::addColumn<int>("timingBoxes");
        QTest::newRow("with rays") << 0 << 0;
        // The timing box reports a cancelled trace too.
        QTest::newRow("timed, parallel") << 2 << 1;
    }
    void cancelledRenderLeavesWhiteColumns() {
        QFETCH(int, displayMode);
        QFETCH(int, timingBoxes);
        RaytracingArea view;
        view.openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view.updateImageSize(48);
        view.setDisplayMode(displayMode);
        MessageBoxCloser closer;
        {
            // The inner scope ends the canceller before the second render. Left alive, its count
            // would already be used up and it would cancel that trace at its first tick.
            ProgressCanceller cancel(3);
            view.render();
        }
        bool restWhite = false;
        const int traced = tracedColumnPrefix(view.currentImage(), &restWhite);
        // A range, since how many columns are finished when the cancel takes effect is not fixed.
        // At least one must be traced and at least one must be left.
        QVERIFY2(traced >= 1 && traced < 48, qPrintable(QString::number(traced)));
        QVERIFY(restWhite);
        QCOMPARE(closer.seen().size(), timingBoxes);
        // A cancelled trace must clean up like a finished one: the tracer is idle again and the
        // scene holds no accelerator.
        QVERIFY(!view.tracer()->isRendering());
        QVERIFY(!view.scene()->accelerator);

        // The next trace starts from white again and runs to the end.
        view.setDisplayMode(2);
        // Timed mode opens another box here, which the closer from above dismisses.
        view.render();
        QCOMPARE(tracedColumnPrefix(view.currentImage(), &restWhite), 48);
    }

    // Switching timing on in the middle of a trace with rays: the rest of the
    // rays go nowhere, and the mode read at the start governs (no timing box).
    void timingSwitchedOnMidTrace() {
        RaytracingArea view;
        view.openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view.updateImageSize(6);
        int received = 0;
        // The view is still in its default mode with rays. The sixth delivery switches to timing
        // from within the trace, and the total must then stay at 6.
        connect(&view, &RaytracingArea::renderRaysGL, this, [&](RayArray* rays) {
            delete rays; // the receiver owns what it gets
            if (++received == 6)
                view.setDisplayMode(2);
        });
        // No box is expected, but if one came up it would be recorded and closed, giving a failed
        // check instead of a test that hangs.
        MessageBoxCloser closer;
        view.render();
        QCOMPARE(received, 6);
        QCOMPARE(closer.seen().size(), 0);
        bool restWhite = false;
        QCOMPARE(tracedColumnPrefix(view.currentImage(), &restWhite), 6);
    }

    // The scene goes into the view's document, whose tracer, container and
    // table stay the same objects from one open to the next.
    void openScene() {
        RaytracingArea view;
        Raytracer* tracer = &view.document().tracer();
        SurfaceList* scene = &view.document().scene();
        const std::vector<Shader*>* materials = &view.document().materials();
        QCOMPARE(view.tracer(), tracer);
        QCOMPARE(view.scene(), scene);
        QCOMPARE(&view.materials(), materials);
        QSignalSpy opened(&view, &RaytracingArea::setGLScene);
        for (int round = 1; round <= 2; ++round) {
            view.openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
            QCOMPARE(opened.count(), round);
            QCOMPARE(opened.last().at(0).value<Raytracer*>(), tracer);
            QCOMPARE(opened.last().at(1).value<SurfaceList*>(), scene);
            QCOMPARE(view.scene()->surfaces.size(), size_t(1));
            QCOMPARE(view.tracer()->lights.size(), size_t(1));
            QCOMPARE(view.materials().size(), size_t(1));
            QCOMPARE(&view.materials(), materials);
            QCOMPARE(view.tracer()->camera.position[2], 5.0);
        }
    }

    void failedOrCancelledOpenLeavesAnEmptyScene_data() {
        // A null string marks the cancelled row, which keeps it distinct from a file that is
        // merely empty.
        QTest::addColumn<QString>("content"); // null: no file chosen
        QTest::addColumn<bool>("warns");
        QTest::newRow("cancelled dialog") << QString() << false;
        // Cut off inside a tag, so parsing fails. The next row is well formed and fails only for
        // its root element.
        QTest::newRow("not XML") << QStringLiteral("<scene><camera pos=\"1 2 3\"") << true;
        QTest::newRow("no scene element")
            << QStringLiteral("<?xml version=\"1.0\"?><other/>") << true;
    }
    void failedOrCancelledOpenLeavesAnEmptyScene() {
        QFETCH(QString, content);
        QFETCH(bool, warns);
        RaytracingArea view;
        // Loads a good scene first, so the emptiness checked below shows that a failed or
        // cancelled open discards the old scene. The spy is created afterwards and does not count
        // this open.
        view.openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        QSignalSpy opened(&view, &RaytracingArea::setGLScene);
        MessageBoxCloser closer;
        view.openScene(content.isNull() ? QStringLiteral("")
                                        : testscenes::write(dir_, "bad.xml", content));
        QCOMPARE(opened.count(), 0);
        QVERIFY(view.scene()->surfaces.empty());
        QVERIFY(view.tracer()->lights.empty());
        QVERIFY(view.materials().empty());
        QCOMPARE(closer.seen().size(), warns ? 1 : 0);
        if (warns) {
            QCOMPARE(closer.seen().first().icon, QMessageBox::Warning);
            // Requires some text but leaves its wording open.
            QVERIFY(!closer.seen().first().text.trimmed().isEmpty());
        }
        // The program goes on: the empty scene traces to the background.
        view.setDisplayMode(2);
        view.render();
        // The centre of the default 25 by 25 image, where the old sphere would show if it had
        // survived.
        QCOMPARE(view.currentImage().pixel(12, 12) & 0xffffff, kBlue & 0xffffff);
    }

    // Requests that would replace the scene or the image, save it, or start
    // another trace are refused while a trace runs, with a status message.
    void requestsDuringATraceAreRefused() {
        QMainWindow window;
        auto* view = new RaytracingArea;
        // The window takes ownership of the view, hence the plain new. It also provides the status
        // bar in which the refusals are read.
        window.setCentralWidget(view);
        view->openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view->updateImageSize(16);
        const QString other =
            testscenes::write(dir_, "two.xml",
                              testscenes::scene("0 0 5", testscenes::flatMaterial(0, "0 1 0"),
                                                testscenes::sphere("0 0 0", 1, 0) +
                                                    testscenes::sphere("1 1 0", 1, 0)));
        const QString picture = dir_.filePath(QStringLiteral("during.png"));
        // Both spies start after the first scene is open, so any setGLScene counted here would
        // come from the refused request.
        QSignalSpy opened(view, &RaytracingArea::setGLScene);
        QSignalSpy started(view, &RaytracingArea::startRaytracingGL);

        bool asked = false;
        QStringList messages;
        QTimer during;
        connect(&during, &QTimer::timeout, this, [&] {
            // The timer fires many times, both before the trace flag is set and after the requests
            // are made. Only the first tick during a trace may act.
            if (asked || !view->isTracing())
                return;
            // Set before the requests, so the handler does nothing if one of them processes events
            // and lets the timer fire again.
            asked = true;
            // A nested call from inside the outer render(). It must return without starting a
            // trace, which the single start signal below confirms.
            view->render();
            messages << window.statusBar()->currentMessage();
            view->updateImageSize(9);
            messages << window.statusBar()->currentMessage();
            view->openScene(other);
            messages << window.statusBar()->currentMessage();
            view->saveImage(picture);
            messages << window.statusBar()->currentMessage();
        });
        during.start(0);
        view->render();
        during.stop();

        // Without this, a timer that never fired would leave messages empty and the loop below
        // would pass with nothing checked.
        QVERIFY(asked);
        for (const QString& m : messages)
            QVERIFY(!m.isEmpty());
        QCOMPARE(started.count(), 1);
        QCOMPARE(opened.count(), 0);
        QCOMPARE(view->currentImage().size(), QSize(16, 16));
        QCOMPARE(view->scene()->surfaces.size(), size_t(1));
        QVERIFY(!QFile::exists(picture));
        bool restWhite = false;
        // All 16 columns are traced, so the refused requests neither stopped nor restarted the
        // running trace.
        QCOMPARE(tracedColumnPrefix(view->currentImage(), &restWhite), 16);

        // After the trace the same requests work.
        view->openScene(other);
        // The second scene has two spheres, so the count tells it from the first, which has one.
        QCOMPARE(view->scene()->surfaces.size(), size_t(2));
        view->updateImageSize(9);
        QCOMPARE(view->currentImage().size(), QSize(9, 9));
        view->saveImage(picture);
        QVERIFY(QFile::exists(picture));
    }

private:
    // Deleted with its contents when the test object is destroyed. Tests share it and reuse names
    // such as sphere.xml, so a file that must be absent needs a name no other test writes.
    QTemporaryDir dir_;
};

RT_UI_TEST_MAIN(RaytracingAreaTest)
#include "RaytracingAreaTest.moc"
