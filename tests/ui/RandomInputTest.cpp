// Random input in the main window, as a monkey at the keyboard and mouse
// gives it: clicks on whatever lies under a random point, drags of the
// sliders, wheel turns over the preview, keys and shortcuts to whatever has
// the focus, from a fixed seed so that a failure can be run again. Boxes and
// file dialogs are closed as they come, traces that run long are ended, and
// the window must come out of it alive, whole and able to trace.
//
// Never the Delete key: a file dialog deletes the file chosen in it with
// Delete. And, where the process can, not as root: started as root, the test
// becomes the unprivileged user `nobody` before anything else, so that no
// input can reach a file of anyone else's.
#include "MessageBoxCloser.h"
#include "UiTestSupport.h"
#include "ui/GLWidget.h"
#include "ui/MainWindow.h"
#include "ui/RaytracingArea.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <string>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

/// The unprivileged user's folder (home, temporary files, the display's
/// key), removed at the end; empty when none was made.
QString ownFolder;

/// Why the test runs with root's powers, empty when it does not: as root it
/// gives them up, taking the X server's key along.
std::string dropRoot() {
    if (::geteuid() != 0)
        return {};
    // The display's key file is root's own: a copy nobody may read goes along.
    const QByteArray key = qgetenv("XAUTHORITY");
    QByteArray copy;
    if (!key.isEmpty()) {
        QFile from(QString::fromLocal8Bit(key));
        if (!from.open(QIODevice::ReadOnly))
            return "the display's key cannot be read";
        copy = from.readAll();
    }
    static char folder[] = "/tmp/rt-monkeyXXXXXX";
    if (!::mkdtemp(folder))
        return "no folder for the unprivileged user";
    ownFolder = QString::fromLocal8Bit(folder);
    if (::chown(folder, kNobody, kNobody) != 0)
        return "no folder for the unprivileged user";
    if (!key.isEmpty()) {
        const std::string path = std::string(folder) + "/Xauthority";
        QFile to(QString::fromStdString(path));
        if (!to.open(QIODevice::WriteOnly) || to.write(copy) != copy.size())
            return "the display's key cannot be copied";
        to.close();
        if (::chown(path.c_str(), kNobody, kNobody) != 0)
            return "the display's key cannot be handed over";
        qputenv("XAUTHORITY", QByteArray::fromStdString(path));
    }
    qputenv("HOME", folder);
    qputenv("TMPDIR", folder);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        return "the user nobody cannot be had";
    return {};
}

std::string rootKept; ///< why the test runs as root, if it does

/// The keys a hand may strike: letters, digits and what edits and moves, the
/// window's shortcuts with their modifiers among them; never Delete.
constexpr std::array<int, 30> kKeys = {
    Qt::Key_A,    Qt::Key_C,       Qt::Key_N,         Qt::Key_Q,     Qt::Key_S,
    Qt::Key_X,    Qt::Key_V,       Qt::Key_Z,         Qt::Key_0,     Qt::Key_1,
    Qt::Key_2,    Qt::Key_3,       Qt::Key_5,         Qt::Key_9,     Qt::Key_Minus,
    Qt::Key_Plus, Qt::Key_Space,   Qt::Key_Return,    Qt::Key_Enter, Qt::Key_Escape,
    Qt::Key_Tab,  Qt::Key_Backtab, Qt::Key_Backspace, Qt::Key_Up,    Qt::Key_Down,
    Qt::Key_Left, Qt::Key_Right,   Qt::Key_PageUp,    Qt::Key_Home,  Qt::Key_F5,
};
static_assert([] {
    for (int k : kKeys)
        if (k == Qt::Key_Delete)
            return false;
    return true;
}());

constexpr int kEvents = 4000;

} // namespace

class RandomInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!openGLAvailable())
            QSKIP("no OpenGL context on this platform");
        if (!rootKept.empty())
            qWarning("running as root: %s", rootKept.c_str());
        qInfo("running as user %u", unsigned(::geteuid()));
        QVERIFY(scratch_.isValid());
        // Dialogs start in the scratch folder; so do relative names.
        QDir::setCurrent(scratch_.path());
    }

    void theWindowSurvivesRandomInput() {
        MainWindow window;
        window.resize(900, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Active, so that its shortcuts work (there is no window manager).
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        RaytracingArea* view = window.view();
        view->setDialogFolder(scratch_.path());
        window.openSceneFile(QStringLiteral(RT_SOURCE_DIR "/scenes/demo.xml"));

        // Boxes and file dialogs go as they come; a trace that runs long ends.
        MessageBoxCloser boxes;
        QElapsedTimer tracing, popped;
        QTimer keeper;
        int dialogs = 0, ended = 0, traces = 0;
        connect(view, &RaytracingArea::tracingChanged, this, [&](bool on) { traces += on; });
        connect(&keeper, &QTimer::timeout, this, [&] {
            // A menu that a button runs until a choice is made goes unchosen.
            if (QWidget* popup = QApplication::activePopupWidget()) {
                if (!popped.isValid())
                    popped.start();
                else if (popped.elapsed() > 200)
                    popup->close();
            } else {
                popped.invalidate();
            }
            // A file dialog, or any other that asks (boxes go by the closer).
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                dialog && !qobject_cast<QMessageBox*>(dialog)) {
                dialogs += qobject_cast<QFileDialog*>(dialog) != nullptr;
                dialog->reject();
            }
            if (!view->isTracing()) {
                tracing.invalidate();
                return;
            }
            if (!tracing.isValid())
                tracing.start();
            else if (tracing.elapsed() > 1500) {
                ++ended;
                view->abortRender();
            }
        });
        keeper.start(20);

        QRandomGenerator random(20270127);
        const auto inside = [&](QWidget* w) {
            return QPoint(random.bounded(std::max(w->width(), 1)),
                          random.bounded(std::max(w->height(), 1)));
        };
        const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::NoModifier,
                                                   Qt::ControlModifier, Qt::ShiftModifier,
                                                   Qt::AltModifier};
        for (int n = 0; n < kEvents; ++n) {
            if (!window.isVisible()) { // E&xit or Ctrl+Q: back it comes
                window.show();
                window.activateWindow();
            }
            const int what = random.bounded(100);
            if (what < 45) {
                // A click on whatever lies under a random point of the window.
                const QPoint p = inside(&window);
                QWidget* target = window.childAt(p);
                if (!target)
                    target = &window;
                const Qt::MouseButton button =
                    random.bounded(6) == 0 ? Qt::RightButton : Qt::LeftButton;
                QTest::mouseClick(target, button, Qt::NoModifier, target->mapFrom(&window, p));
            } else if (what < 80) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : &window,
                                Qt::Key(kKeys[std::size_t(random.bounded(int(kKeys.size())))]),
                                modifiers[random.bounded(int(std::size(modifiers)))]);
            } else if (what < 90) {
                const QList<QSlider*> sliders = window.findChildren<QSlider*>();
                QSlider* s = sliders[random.bounded(int(sliders.size()))];
                if (s->isVisible() && s->isEnabled()) {
                    const QPoint from = inside(s), to = inside(s);
                    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, from);
                    QTest::mouseMove(s, to);
                    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, to);
                }
            } else {
                GLWidget* preview = window.preview();
                const QPoint at = inside(preview);
                QWheelEvent wheel(QPointF(at), preview->mapToGlobal(QPointF(at)), QPoint(),
                                  QPoint(0, random.bounded(2) ? 120 : -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(preview, &wheel);
            }
            // Whatever popped up (a menu) goes, as a hand elsewhere would make it.
            if (QWidget* popup = QApplication::activePopupWidget(); popup && random.bounded(3) == 0)
                popup->close();
            if (n % 50 == 0)
                QCoreApplication::processEvents();
        }
        keeper.stop();
        qInfo("%d events: %d traces (%d ended for taking long), %d boxes and %d file dialogs "
              "closed",
              kEvents, traces, ended, int(boxes.seen().size()), dialogs);
        // The input reached the window: it traced and asked for files.
        QVERIFY(traces > 0);
        QVERIFY(dialogs > 0);

        // Alive and whole: a scene opens, traces and the controls take input.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        window.show();
        QVERIFY(!view->isTracing());
        view->updateRecursionDepth(3);
        view->updateImageSize(8);
        window.openSceneFile(QStringLiteral(RT_SOURCE_DIR "/scenes/demo.xml"));
        view->setDisplayMode(0);
        view->render();
        QCOMPARE(view->tracer()->lastStats().columns, 8);
        QVERIFY(!allPixels(view->currentImage(), qRgb(255, 255, 255)));
        QVERIFY(window.findChild<QSlider*>(QStringLiteral("xSlider"))->isEnabled());
    }

private:
    QTemporaryDir scratch_;
};

int main(int argc, char** argv) {
    rootKept = dropRoot();
    prepareUiTestEnvironment();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    int status = 0;
    {
        RandomInputTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    if (!ownFolder.isEmpty())
        QDir(ownFolder).removeRecursively();
    return status;
}

#include "RandomInputTest.moc"
