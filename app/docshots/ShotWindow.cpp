/*
 * Drives the real main window by synthetic input and turns what it shows into images. Controls are
 * looked up by object name or type, then clicked, typed into or sent mouse events. After that,
 * most steps run the event loop for a moment so that the window reacts before the next one. A step
 * whose control, label or result is missing prints a message and ends the process with status 1,
 * so no picture is taken from a half-reached state. Pictures are grabs of the whole window, cut to
 * the named widgets and, if wanted, joined into one strip.
 */
#include "docshots/ShotWindow.h"

#include "ui/CompareControls.h"
#include "ui/EditorsPanel.h"
#include "ui/GLWidget.h"
#include "ui/LiveEditing.h"
#include "ui/LiveTraceController.h"
#include "ui/NumberFields.h"
#include "ui/RaytracingArea.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Finds a descendant by both type and object name, so a renamed widget or one of another class
// ends the run here. Callers can therefore use the reference without a null check.
template <class T> T& child(MainWindow& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found) {
        std::fprintf(stderr, "docshots: the window has no %s\n", name);
        std::exit(1);
    }
    return *found;
}

// `buttons` is the state after the event: the left button for a press and for a move within a
// drag, none for a release or a plain hover. The event's own button is none for moves, as Qt
// expects. sendEvent delivers at once, so the widget has handled the event on return.
void sendMouse(QWidget& w, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

/// Picks `label` of `box` and tells the window as a user's choice does.
void choose(QComboBox& box, const QString& label) {
    const int index = box.findText(label);
    if (index < 0) {
        std::fprintf(stderr, "docshots: %s offers no '%s'\n", qPrintable(box.objectName()),
                     qPrintable(label));
        std::exit(1);
    }
    // Setting the index in code emits only the index-changed signals. Both activated signals,
    // which Qt keeps for a user's choice, are emitted by hand, so that slots connected to either
    // of them run.
    box.setCurrentIndex(index);
    emit box.activated(index);
    emit box.textActivated(label);
}

} // namespace

ShotWindow::ShotWindow(const QString& scenes, const QSize& size) : scenes(scenes) {
    // The pointer out of the window's way, so that nothing shows it hovered:
    // every mouse event below is sent to its widget, none moves the pointer.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomRight());
    window.resize(size);
    window.move(0, 0);
    window.show();
    // Runs the event loop until the window system has exposed the window; the steps that follow
    // need a window that is really on screen.
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "docshots: the window was never shown (is there a display?)\n");
        std::exit(1);
    }
    // A blinking text cursor would make two pictures of one state differ.
    view().setFocus();
    settle();
}

RaytracingArea& ShotWindow::view() const {
    return *window.view();
}

GLWidget& ShotWindow::preview() const {
    return *window.preview();
}

// An absolute path is used as it is, so a recipe can open a scene from its scratch folder; a bare
// name such as demo.xml is taken from the scenes folder.
QString ShotWindow::scenePath(const QString& scene) const {
    return QDir::isAbsolutePath(scene) ? scene : QDir(scenes).filePath(scene);
}

void ShotWindow::open(const QString& scene) {
    window.openSceneFile(scenePath(scene));
    settle();
}

// The text alone is only typed in; the click on the button beside it applies it. There is no
// settling here, so events this posts wait for the next step that runs the event loop.
void ShotWindow::setImageSize(int side) {
    child<QLineEdit>(window, "imageSizeEdit").setText(QString::number(side));
    QTest::mouseClick(&child<QPushButton>(window, "setImageSizeButton"), Qt::LeftButton);
    view().setFocus();
}

void ShotWindow::setRecursionDepth(int depth) {
    child<QLineEdit>(window, "recursionDepthEdit").setText(QString::number(depth));
    QTest::mouseClick(&child<QPushButton>(window, "setRecursionDepthButton"), Qt::LeftButton);
    view().setFocus();
}

void ShotWindow::setSamples(int perSide) {
    child<QLineEdit>(window, "samplesEdit").setText(QString::number(perSide));
    QTest::mouseClick(&child<QPushButton>(window, "setSamplesButton"), Qt::LeftButton);
    view().setFocus();
}

void ShotWindow::chooseAccelerator(const QString& label) {
    choose(child<QComboBox>(window, "acceleratorComboBox"), label);
    settle();
}

void ShotWindow::chooseView(const QString& label) {
    choose(child<QComboBox>(window, "viewComboBox"), label);
}

void ShotWindow::showStructure(int depth) {
    choose(child<QComboBox>(window, "structureDepthComboBox"), QString::number(depth));
    auto& show = child<QCheckBox>(window, "showStructureCheckBox");
    // A click toggles the box, so it is made only when the box is off; a second call with another
    // depth must not hide the structure again.
    if (!show.isChecked())
        QTest::mouseClick(&show, Qt::LeftButton);
    settle();
}

void ShotWindow::setCostScale(const QString& text) {
    auto& edit = child<QLineEdit>(window, "costScaleEdit");
    edit.setFocus();
    edit.setText(text);
    // This field has no button to click here: Return in it enters the value.
    QTest::keyClick(&edit, Qt::Key_Return);
    view().setFocus();
}

void ShotWindow::triggerViewEntry(const char* action) {
    child<QAction>(window, action).trigger();
    settle();
}

void ShotWindow::trace() {
    QTest::mouseClick(&child<QPushButton>(window, "raytraceButton"), Qt::LeftButton);
    view().setFocus();
    settle();
}

void ShotWindow::triggerAction(const char* action) {
    // The window's own actions, and those others lend it for its shortcuts.
    QAction* found = window.findChild<QAction*>(QLatin1String(action));
    for (QAction* a : window.actions())
        if (!found && a->objectName() == QLatin1String(action))
            found = a;
    if (!found) {
        std::fprintf(stderr, "docshots: the window has no %s\n", action);
        std::exit(1);
    }
    found->trigger();
    settle();
}

void ShotWindow::waitForLiveTrace() {
    const LiveTraceController& live = window.live().liveTrace();
    // Both conditions must hold: the controller idle and the view's image current. qWaitFor keeps
    // handling events between checks, so the trace can go on meanwhile, for up to 30 seconds.
    if (!QTest::qWaitFor([&] { return !live.isWorking() && view().imageIsCurrent(); }, 30000)) {
        std::fprintf(stderr, "docshots: the live trace did not finish the image\n");
        std::exit(1);
    }
    settle();
}

void ShotWindow::selectNextObject(int times) {
    for (int k = 0; k < times; ++k)
        QTest::mouseClick(&child<QPushButton>(window, "selectNextButton"), Qt::LeftButton);
    view().setFocus();
    settle();
}

void ShotWindow::editValue(const char* field, const QStringList& texts) {
    NumberFields* fields = window.live().editors()->fields(field);
    // Fewer texts than fields are accepted, and the remaining fields keep their values; more texts
    // than fields end the run.
    if (!fields || texts.size() > fields->count()) {
        std::fprintf(stderr, "docshots: the editors have no %s of %lld numbers\n", field,
                     static_cast<long long>(texts.size()));
        std::exit(1);
    }
    for (int k = 0; k < texts.size(); ++k) {
        QLineEdit* edit = fields->field(k);
        edit->setFocus();
        edit->setText(texts[k]);
    }
    // Return is pressed once, after every text is in place, so what it sets off finds all the new
    // numbers together and not a half-entered colour.
    QTest::keyClick(fields->field(0), Qt::Key_Return);
    view().setFocus();
    settle();
}

void ShotWindow::clickPixel(int column, int row) {
    const QImage& image = view().currentImage();
    // Where the image is drawn: the whole view, or its letterbox.
    const QRect area = view().imageRect();
    // The middle of the pixel in view coordinates, in whole numbers. With an area 640 wide at x =
    // 0 and an image 64 wide, column 38 gives 77 * 640 / 128 = 385, the middle of 380 to 389. The
    // image must not be empty, as its sides are divisors.
    const QPoint at(area.x() + (2 * column + 1) * area.width() / (2 * image.width()),
                    area.y() + (2 * row + 1) * area.height() / (2 * image.height()));
    // As a hand does: the pointer comes to the pixel (the status bar names
    // it), presses and lets go.
    sendMouse(view(), QEvent::MouseMove, at, Qt::NoButton);
    sendMouse(view(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(view(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    settle();
}

void ShotWindow::chooseExplanationLine(const QString& label) {
    auto& tree = child<QTreeWidget>(window, "explanationTree");
    // Searches the first column at every depth for the whole label. Where several lines bear it,
    // the first one found is chosen.
    const QList<QTreeWidgetItem*> found =
        tree.findItems(label, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (found.isEmpty()) {
        std::fprintf(stderr, "docshots: the explanation has no line '%s'\n", qPrintable(label));
        std::exit(1);
    }
    tree.scrollToItem(found.first());
    tree.setCurrentItem(found.first());
    settle();
}

// Drags from the middle of the preview by (dx, dy) in eight moves. Multiplying before dividing
// keeps rounding from adding up: dx = 10 gives 1, 2, 3, 5, 6, 7, 8, 10, so the last move lands
// exactly on the release point.
void ShotWindow::orbit(int dx, int dy) {
    GLWidget& gl = preview();
    const QPoint start(gl.width() / 2, gl.height() / 2);
    sendMouse(gl, QEvent::MouseButtonPress, start, Qt::LeftButton);
    constexpr int kSteps = 8;
    for (int k = 1; k <= kSteps; ++k)
        sendMouse(gl, QEvent::MouseMove, start + QPoint(dx * k / kSteps, dy * k / kSteps),
                  Qt::LeftButton);
    sendMouse(gl, QEvent::MouseButtonRelease, start + QPoint(dx, dy), Qt::NoButton);
    settle();
}

// One wheel event per notch, each of 120, Qt's unit for a common wheel's step. The sign of
// `notches` gives the direction, and zero sends nothing.
void ShotWindow::zoom(int notches) {
    GLWidget& gl = preview();
    const QPointF at(gl.width() / 2.0, gl.height() / 2.0);
    for (int k = 0; k < std::abs(notches); ++k) {
        QWheelEvent e(at, gl.mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&gl, &e);
    }
    settle();
}

void ShotWindow::pressKey(Qt::Key key) {
    // Without a window manager only the active window's shortcuts answer.
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "docshots: the window could not be made active\n");
        std::exit(1);
    }
    QWidget* focus = QApplication::focusWidget();
    // The key goes where a real one would, to the widget with the focus, or to the window itself
    // when none has it.
    QTest::keyClick(focus ? focus : &window, key);
    settle();
}

void ShotWindow::showPanel(const QString& name) {
    auto* panel = window.findChild<QDockWidget*>(name);
    if (!panel) {
        std::fprintf(stderr, "docshots: the window has no panel %s\n", qPrintable(name));
        std::exit(1);
    }
    // The toggle action flips the panel's state, so it is triggered only for a hidden panel; it
    // would close one already open.
    if (panel->isHidden())
        panel->toggleViewAction()->trigger();
    settle();
}

void ShotWindow::saveImage(const QString& path) {
    view().saveImage(path);
    settle();
}

void ShotWindow::compareWith(const QString& path) {
    auto* controls = window.findChild<CompareControls*>();
    if (!controls || !controls->compareWith(path)) {
        std::fprintf(stderr, "docshots: %s was not taken as the reference\n", qPrintable(path));
        std::exit(1);
    }
    settle();
}

// `column` counts the reference image's pixels, not the view's. In an area 800 wide at x = 0 with
// an image 200 wide, column 110 becomes 110 * 800 / 200 = 440. The drag starts at the divider's
// present place, so that the press takes hold of it.
void ShotWindow::dragDivider(int column) {
    const ReferenceView& reference = view().reference();
    const QRect area = view().imageRect();
    // At least 1, so that a missing reference image does not lead to a division by zero.
    const int width = std::max(reference.image().width(), 1);
    const auto at = [&](int c) {
        return QPoint(area.x() + c * area.width() / width, area.center().y());
    };
    const QPoint start = at(reference.divider()), end = at(column);
    sendMouse(view(), QEvent::MouseMove, start, Qt::NoButton);
    sendMouse(view(), QEvent::MouseButtonPress, start, Qt::LeftButton);
    constexpr int kSteps = 8;
    for (int k = 1; k <= kSteps; ++k)
        sendMouse(view(), QEvent::MouseMove, start + (end - start) * k / kSteps, Qt::LeftButton);
    sendMouse(view(), QEvent::MouseButtonRelease, end, Qt::NoButton);
    settle();
}

// The wait runs the event loop too, so timers due within `ms` fire; the last pass handles what
// they posted.
void ShotWindow::settle(int ms) {
    QApplication::processEvents();
    QTest::qWait(ms);
    QApplication::processEvents();
}

QImage ShotWindow::picture(const QStringList& widgets, int margin) {
    QRect area;
    for (const QString& name : widgets) {
        const QWidget* w = window.findChild<QWidget*>(name);
        if (!w || !w->isVisible()) {
            std::fprintf(stderr, "docshots: the window shows no %s\n", qPrintable(name));
            std::exit(1);
        }
        // The union of the widgets' rectangles in window coordinates, so whatever lies between
        // them is in the picture too.
        area |= QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
    }
    const QImage whole = picture();
    // The margin is clipped to the window's picture, since copying beyond its edge would add blank
    // pixels.
    return whole.copy(area.adjusted(-margin, -margin, margin, margin) & whole.rect());
}

// Joins parts in a row (`across`) or a column, with the gap only between them. Parts of 300 x 200
// and 100 x 250 across with a gap of 10 give 410 x 250, the second drawn at x = 310. Shorter parts
// sit at the top or left, and the rest shows the window's background colour.
QImage ShotWindow::arranged(const QList<QImage>& parts, bool across, int gap) {
    int along = 0, wide = 0;
    for (const QImage& p : parts) {
        along += (across ? p.width() : p.height()) + (along ? gap : 0);
        wide = std::max(wide, across ? p.height() : p.width());
    }
    QImage out(across ? along : wide, across ? wide : along, QImage::Format_RGB32);
    out.fill(QApplication::palette().color(QPalette::Window));
    QPainter painter(&out);
    int at = 0;
    for (const QImage& p : parts) {
        painter.drawImage(across ? QPoint(at, 0) : QPoint(0, at), p);
        at += (across ? p.width() : p.height()) + gap;
    }
    return out;
}

QImage ShotWindow::picture() {
    // The preview follows a slow structure 150 ms after a change: a little
    // more than that lets every such timer fire and every repaint land.
    settle(400);
    QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The preview is an OpenGL widget. Under Xvfb the window's grab holds its
    // last frame, which is checked here rather than trusted: the widget's own
    // framebuffer, drawn again for the check, must agree with the grab but
    // for the edges of lines (drawn again, they fall a little differently).
    // Where the grab lacks the frame, the frame is painted in.
    GLWidget& gl = preview();
    // The same format as the grab, so that the comparison below sees colours only and no
    // difference in alpha.
    const QImage frame = gl.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QRect at(gl.mapTo(&window, QPoint(0, 0)), gl.size());
    // Frames of another size cannot be compared pixel by pixel, so the grab is returned as it is.
    // A display scale other than 1 can lead here, as the framebuffer is in device pixels and the
    // widget's size is not.
    if (frame.size() != at.size())
        return shot;
    const QImage part = shot.copy(at);
    qint64 differ = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            differ += part.pixel(x, y) != frame.pixel(x, y);
    // More than one pixel in twenty must differ. For a preview of 400 x 300, 120000 pixels, 6000
    // differing ones still pass as line edges and 6001 do not. The product is 64-bit.
    if (differ * 20 > qint64(frame.width()) * frame.height()) {
        std::fprintf(stderr,
                     "docshots: the window's grab lacks the preview's frame (%lld of %d pixels "
                     "differ); painted in\n",
                     static_cast<long long>(differ), frame.width() * frame.height());
        QPainter painter(&shot);
        painter.drawImage(at.topLeft(), frame);
    }
    return shot;
}
