// The window under traces that would run for ever or record without end:
// deep glass scenes, cancelled from the progress dialog, their rays shown
// capped, their branching said before they start.
#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "render/Raytracer.h"
#include "ui/GLWidget.h"
#include "ui/MainWindow.h"
#include "ui/MessagesPanel.h"
#include "ui/RaytracingArea.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {

/// Three parallel glass panes, the camera between the first two looking
/// through the others: every hit sends a ray each way, and the rays caught
/// between the panes double every other level. `index` 1 makes them mirrors
/// that do not refract, whose rays never double.
QString panesScene(const char* index = "1.5") {
    const QString material =
        QStringLiteral("<material id=\"0\" type=\"phong\" ambient=\"0.01 0.01 0.01\" "
                       "specular=\"0.5 0.5 0.5\" refractive=\"0.5 0.5 0.5\" "
                       "refractiveIndex=\"%1\" diffuse=\"0 0 0\" shininess=\"1\"/>")
            .arg(QLatin1String(index));
    return testscenes::scene("0 0 0.5", material,
                             testscenes::plane("0 0 1", "0 0 1", 0) +
                                 testscenes::plane("0 0 -1", "0 0 1", 0) +
                                 testscenes::plane("0 0 -2", "0 0 1", 0),
                             testscenes::directionalLight("0 1 1", "1 1 1"), "-0.1 -0.1 0.1 0.1");
}

/// Types `text` into the field named `edit` and presses Enter, as a user sets it.
void enter(MainWindow& window, const char* edit, const QString& text) {
    auto* field = window.findChild<QLineEdit*>(QLatin1String(edit));
    QVERIFY(field);
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

void tick(MainWindow& window, const char* box) {
    auto* check = window.findChild<QCheckBox*>(QLatin1String(box));
    QVERIFY(check);
    check->setChecked(true);
}

QStringList statusMessages(const QSignalSpy& spy) {
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace

class LongTraceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        gl_ = openGLAvailable();
    }

    void cancelWithinASecondAtDepth1000_data() {
        QTest::addColumn<bool>("timing");
        QTest::addColumn<bool>("showRays");
        QTest::addColumn<bool>("waitForTheDialog");
        QTest::newRow("timing on") << true << false << true;
        QTest::newRow("timing off") << false << false << false;
        QTest::newRow("timing off, rays shown") << false << true << false;
    }
    // The demo at depth 1000 traces for ever once a ray meets the glass
    // sphere. The progress dialog still comes up, the window stays alive, and
    // its Cancel button ends the trace within a second; the column the trace
    // stopped in is as white as those it did not reach. Once is enough to
    // wait the dialog's own four seconds: elsewhere the test shows it as soon
    // as the window has answered events for a while within one column (the
    // endless one, or with rays shown a column of pauses, cancelled part-way).
    void cancelWithinASecondAtDepth1000() {
        QFETCH(bool, timing);
        QFETCH(bool, showRays);
        QFETCH(bool, waitForTheDialog);
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RaytracingArea* view = window.view();
        window.openSceneFile(QStringLiteral(RT_SOURCE_DIR "/scenes/demo.xml"));
        enter(window, "imageSizeEdit", QStringLiteral("32"));
        enter(window, "recursionDepthEdit", QStringLiteral("1000"));
        QCOMPARE(view->depth(), 1000);
        if (timing)
            tick(window, "timingCheckBox");
        if (showRays)
            tick(window, "showRaysCheckBox");

        QElapsedTimer clock;
        qint64 clickedAt = -1, endedAt = -1, columnSeenAt = 0;
        int column = -1;
        connect(view, &RaytracingArea::tracingChanged, this, [&](bool on) {
            if (!on)
                endedAt = clock.elapsed();
        });
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (clickedAt >= 0)
                return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                if (!dialog)
                    continue;
                // Events answered for 200 ms within one column.
                if (dialog->value() != column) {
                    column = dialog->value();
                    columnSeenAt = clock.elapsed();
                } else if (!waitForTheDialog && !dialog->isVisible() &&
                           clock.elapsed() - columnSeenAt > 200) {
                    dialog->show();
                }
                if (dialog->isVisible())
                    if (auto* cancel = dialog->findChild<QPushButton*>()) {
                        QTest::mouseClick(cancel, Qt::LeftButton);
                        clickedAt = clock.elapsed();
                        return;
                    }
            }
            // Only so that a failure ends: the dialog comes up after 4 s.
            if (clock.elapsed() > 20000)
                view->abortRender();
        });
        watcher.start(20);
        MessageBoxCloser closer;
        clock.start();
        view->render();
        QVERIFY2(clickedAt >= 0, "the progress dialog never came up");
        QVERIFY(endedAt >= clickedAt);
        qInfo("cancel: dialog up after %lld ms, trace ended %lld ms after Cancel", clickedAt,
              endedAt - clickedAt);
        QVERIFY2(endedAt - clickedAt < 1000,
                 qPrintable(QStringLiteral("%1 ms from Cancel").arg(endedAt - clickedAt)));
        // The timing box comes also after a cancel.
        QCOMPARE(closer.seen().size(), timing ? 1 : 0);
        const int columns = view->tracer()->lastStats().columns;
        QVERIFY(columns < 32);
        const QImage& image = view->currentImage();
        for (int i = columns; i < 32; ++i)
            QVERIFY2(columnIs(image, i, qRgb(255, 255, 255)), qPrintable(QString::number(i)));
    }

    // A pixel whose tree has more segments than the display keeps is shown
    // capped, and the status bar says so; the preview never holds more.
    void theRayDisplaySaysWhenItCut() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RaytracingArea* view = window.view();
        window.openSceneFile(testscenes::write(dir_, "panes.xml", panesScene()));
        enter(window, "imageSizeEdit", QStringLiteral("2"));
        enter(window, "recursionDepthEdit", QStringLiteral("32"));
        tick(window, "showRaysCheckBox");
        std::size_t most = 0, omitted = 0;
        connect(view, &RaytracingArea::renderRaysGL, this, [&](RayArray* rays) {
            most = std::max(most, rays->size());
            omitted += rays->omitted;
        });
        QSignalSpy status(window.statusBar(), &QStatusBar::messageChanged);
        view->render();
        QCOMPARE(most, Raytracer::kMaxRaySegments);
        QVERIFY(omitted > 0);
        const QStringList said =
            statusMessages(status).filter(QStringLiteral("keeps at most 65536 segments per pixel"));
        // Once per pixel, the bar telling only a change.
        QVERIFY(!said.isEmpty());
        QVERIFY2(said[0].contains(QStringLiteral(": 65536 of this pixel's ")), qPrintable(said[0]));
    }

    void branchingIsSaidBeforeTheTrace_data() {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("warned");
        QTest::newRow("glass at 24") << QStringLiteral("1.5") << 24 << true;
        QTest::newRow("glass at 23") << QStringLiteral("1.5") << 23 << false;
        QTest::newRow("mirrors at 40") << QStringLiteral("1") << 40 << false;
    }
    // Before a trace of a scene whose rays double at every level, from depth
    // 24, the status bar and the messages panel say so in rtrender's words,
    // without a box; the next trace that needs no warning takes it away.
    void branchingIsSaidBeforeTheTrace() {
        QFETCH(QString, index);
        QFETCH(int, depth);
        QFETCH(bool, warned);
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        RaytracingArea* view = window.view();
        window.openSceneFile(testscenes::write(dir_, QStringLiteral("panes-%1.xml").arg(index),
                                               panesScene(qPrintable(index))));
        enter(window, "imageSizeEdit", QStringLiteral("1"));
        enter(window, "recursionDepthEdit", QString::number(depth));
        auto* panel = window.findChild<MessagesPanel*>();
        QVERIFY(panel);
        const QStringList before = panel->lines();
        QSignalSpy status(window.statusBar(), &QStatusBar::messageChanged);
        QString atStart;
        connect(view, &RaytracingArea::tracingChanged, this, [&](bool on) {
            if (on)
                atStart = window.statusBar()->currentMessage();
        });
        MessageBoxCloser closer;
        view->render();
        const QString sentence =
            QStringLiteral("the scene has materials that both reflect and refract, so at depth "
                           "%1 each pixel may follow up to 2^%2 rays; this may take long")
                .arg(depth)
                .arg(depth - 1);
        QCOMPARE(statusMessages(status).contains(sentence), warned);
        QCOMPARE(panel->lines(), warned ? before + QStringList{sentence} : before);
        QVERIFY(closer.seen().isEmpty());
        if (!warned)
            return;
        QVERIFY(panel->isVisibleTo(&window));
        // The same warning once, not once per trace; gone with a depth that needs none.
        view->render();
        QCOMPARE(panel->lines(), before + QStringList{sentence});
        enter(window, "recursionDepthEdit", QStringLiteral("10"));
        view->render();
        QCOMPARE(panel->lines(), before);
    }

private:
    QTemporaryDir dir_;
    bool gl_ = false;
};

RT_UI_TEST_MAIN(LongTraceTest)
#include "LongTraceTest.moc"
