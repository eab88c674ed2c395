/*
 * Drives a MainWindow as a user would, finding its widgets by object name or title, sending them
 * keys, clicks and action triggers, and then reading the result back from the view, the preview,
 * the status bar, the panels and the settings store. Traces, message boxes and file dialogs hold
 * up the call that starts them, so the helpers that answer or interrupt them run on timers and
 * must exist before that call. The settings store is emptied before each test, which is what makes
 * the default values predictable. The tests share one temporary folder, into which they write the
 * scenes they open, and one flag telling whether OpenGL works, on which tests that show a window
 * depend.
 */
#include "ui/MainWindow.h"

#include "MessageBoxCloser.h"
#include "TestScenes.h"
#include "UiTestSupport.h"
#include "io/SceneLoader.h"
#include "io/SurfaceKindTable.h"
#include "render/Raytracer.h"
#include "scene/Shader.h"
#include "scene/Sphere.h"
#include "scene/SurfaceList.h"
#include "ui/CommandLine.h"
#include "ui/GLWidget.h"
#include "ui/MessagesPanel.h"
#include "ui/RaytracingArea.h"
#include "ui/RecentScenes.h"
#include "ui/SurfaceKindName.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#ifdef RT_HAVE_XCB
#include <QGuiApplication>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace {
// Separators become "--", so one list comparison checks the entries, their order and their
// grouping. The texts keep the "&" of their mnemonics, and a submenu appears as the text of its
// own entry.
QStringList entryTexts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

/// Shows `window` and makes it the active one, where shortcuts answer.
bool showActive(QWidget& window) {
    // The window is activated only after it is on the screen. Both waits give up after a time
    // limit and return false instead of hanging, so callers wrap the call in QVERIFY.
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Returns null for a name that no slider has. Callers use the result without a check, so they must
// pass one of the six names that startupStateAndLayout verifies.
QSlider* slider(MainWindow& w, const char* name) {
    return w.findChild<QSlider*>(QLatin1String(name));
}

// Looks through all descendants and compares the visible title, since it is the title that the
// tests know. Changing a title in the window therefore breaks these lookups; the result is then
// null.
QGroupBox* groupBox(QWidget* root, const QString& title) {
    for (QGroupBox* box : root->findChildren<QGroupBox*>())
        if (box->title() == title)
            return box;
    return nullptr;
}

/// What occupies a cell of a grid layout: a widget's class and text, "" when empty.
QString cell(const QGridLayout* grid, int row, int column) {
    // A free cell has no item at all, while a nested layout or a spacer has an item without a
    // widget; both count as empty. A widget that spans several cells is reported in each of them,
    // so an empty string also shows that no neighbour reaches into the cell.
    const QLayoutItem* item = grid->itemAtPosition(row, column);
    if (!item || !item->widget())
        return QString();
    QWidget* w = item->widget();
    // Buttons and labels are told apart by the text the user reads. Check boxes, fields and combo
    // boxes follow with their object names, as their text is empty or depends on their state.
    if (auto* b = qobject_cast<QPushButton*>(w))
        return QStringLiteral("button:") + b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return QStringLiteral("label:") + l->text();
    if (qobject_cast<QCheckBox*>(w))
        return QStringLiteral("check:") + w->objectName();
    if (qobject_cast<QLineEdit*>(w))
        return QStringLiteral("edit:") + w->objectName();
    if (qobject_cast<QComboBox*>(w))
        return QStringLiteral("combo:") + w->objectName();
    // A widget of another class gets a mark of its own, so that the comparison fails instead of
    // taking the cell for an empty one.
    return QStringLiteral("?");
}

#ifdef RT_HAVE_XCB
// Asks the X server for the number behind `name` and waits for the answer. The 0 in the request
// means that the atom is created if it does not exist yet. The reply is allocated by xcb and
// belongs to the caller, hence the free(), which also accepts the null of a failed request.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
#endif

/// Asks for `window` to close the way a window manager does when its close
/// button is pressed: a WM_DELETE_WINDOW message through the X server. False
/// where there is no X connection to send it on.
bool pressCloseButton(QWidget* window) {
#ifdef RT_HAVE_XCB
    // The interface is null when Qt runs on a platform plugin other than X11, such as Wayland or
    // offscreen. The function then reports false, which the caller turns into a skipped test
    // instead of a failure.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* c = x11->connection();
    xcb_client_message_event_t event;
    // xcb_send_event() always sends 32 bytes from this address, so the fields not set below must
    // be zero and not whatever the stack held.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // winId() creates the native window if the widget has none yet, so there is an X window to
    // address in any case.
    event.window = xcb_window_t(window->winId());
    event.type = internAtom(c, "WM_PROTOCOLS");
    // In a WM_PROTOCOLS message the first data word names the protocol, here the request to close,
    // and the second carries the time stamp.
    event.data.data32[0] = internAtom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, which is this very process. It therefore arrives only when this process handles
    // events again.
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // xcb keeps requests in a buffer. Without the flush the message could stay there while the
    // caller waits for its effect. True means only that the message went out, not that the window
    // has closed.
    xcb_flush(c);
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

/// Closes `window` the first time the tracer pumps events after `columns`
/// columns: by close(), or by its close button with the progress dialog up.
class CloseDuringTrace : public QObject {
public:
    // Must be constructed before render() is called, because render() returns only when the trace
    // has ended. `remaining_` counts the timeouts at which a progress dialog exists: with 4, the
    // first three only count down and the fourth acts.
    CloseDuringTrace(QWidget* window, int columns, bool button) : remaining_(columns) {
        connect(&timer_, &QTimer::timeout, this, [this, window, button] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                // After acting, the count goes below zero and no longer equals 0, so the window is
                // asked to close once. That also holds for a timeout that arrives inside the
                // waiting loop below.
                if (!dialog || --remaining_ != 0)
                    continue;
                if (!button) {
                    window->close();
                    return;
                }
                // The dialog in view, as it is in a trace that takes a while.
                dialog->show();
                // False when there is no X connection. The waiting loop then ends at once, and the
                // test learns of it through pressed().
                pressed_ = pressCloseButton(window);
                // The message comes back through the X server; a window blocked
                // by a modal dialog never closes.
                QElapsedTimer waited;
                // The wait is limited to three seconds, so a window that refuses to close leads to
                // a failed check in the test and not to a hang. Events are handled in slices of at
                // most 50 ms, after each of which the window's visibility is looked at again.
                waited.start();
                while (pressed_ && window->isVisible() && waited.elapsed() < 3000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
        });
        // An interval of 0 makes the timer fire whenever events are processed, so it gets its turn
        // each time the tracer lets events through.
        timer_.start(0);
    }
    // Tells whether the close message could be sent. Whether the window obeyed is for the test to
    // check.
    bool pressed() const { return pressed_; }

private:
    // A member, so it stops when this object goes out of scope, and no later timeout can use the
    // window pointer that the lambda holds.
    QTimer timer_;
    int remaining_;
    bool pressed_ = false;
};

/// Records the folder of each file dialog that opens, and cancels it.
class FileDialogWatcher : public QObject {
public:
    // Triggering an action that opens a modal file dialog does not return until the dialog is
    // closed. The timer keeps running in the dialog's own event loop, so the watcher must exist
    // before the trigger.
    FileDialogWatcher() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                folders << dialog->directory().absolutePath();
                // Rejecting ends the dialog with nothing chosen, so no file is opened or saved. It
                // also hides the dialog at once, so the next timeout does not record the same one
                // again.
                dialog->reject();
            }
        });
        timer_.start(10);
    }
    // One absolute path for each dialog, in the order in which they opened; comparing the whole
    // list therefore also checks how many there were.
    QStringList folders;

private:
    QTimer timer_;
};

// Brings a path into the form that the window reports, so that the two can be compared as strings.
// It makes the path absolute but leaves symbolic links as they are.
QString settled(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot of the same name, which then runs once per row; the names and
// types in its QFETCH lines must match the columns. A failed check returns from the slot, so
// whatever must be undone has to happen before the checks or in a destructor.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before everything else. If the temporary folder could not be created, this fails
    // and Qt Test runs none of the tests. Whether OpenGL works is also asked only here and kept
    // for the whole run.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        gl_ = openGLAvailable();
    }

    // Every test starts from an empty settings store.
    void init() { forgetWindowSettings(); }

    // Compares the menus as lists of texts and then the named actions one by one. Adding, moving
    // or renaming an entry of the file, action or help menu therefore needs a change here as well.
    void menusAndActions() {
        MainWindow window;
        const QList<QAction*> bar = window.menuBar()->actions();
        // Four menus and the separator that stands before "&Help".
        QCOMPARE(bar.size(), 5);
        QCOMPARE(bar[0]->text(), QStringLiteral("&Load/Save File"));
        QCOMPARE(bar[1]->text(), QStringLiteral("&Action"));
        // The window's own addition, between the specified menus.
        QCOMPARE(bar[2]->text(), QStringLiteral("&View"));
        QVERIFY(bar[3]->isSeparator());
        QCOMPARE(bar[4]->text(), QStringLiteral("&Help"));
        // Reload and the recent scenes join the file menu after "&Open Scene",
        // "Save Scene As" and the comparison with a reference image after
        // "&Save Image"; Live Trace, undo and redo follow "render".
        QCOMPARE(entryTexts(bar[0]->menu()),
                 (QStringList{"&Open Scene", "&Reload Scene", "Recent Scenes", "--", "&Save Image",
                              "Save Scene &As...", "Compare With &Image...", "--", "E&xit"}));
        QCOMPARE(entryTexts(bar[1]->menu()),
                 (QStringList{"render", "--", "&Live Trace", "--", "&Undo", "&Redo"}));
        QCOMPARE(entryTexts(bar[4]->menu()), (QStringList{"&About", "About &Qt"}));
        // The View menu lists the panels first; each entry shows and hides its panel.
        const QStringList view = entryTexts(bar[2]->menu());
        // Only the first five and the last five entries are fixed, so entries may be added between
        // them without touching this test. The length is checked before the slices are taken.
        QVERIFY(view.size() >= 5);
        QCOMPARE(view.mid(0, 5),
                 (QStringList{"Pixel explanation", "Messages", "Scene source", "Editors", "--"}));
        // The lecture's steps come last.
        QCOMPARE(view.mid(view.size() - 5),
                 (QStringList{"--", "Next Step", "Previous Step", "First Step", "Whole Tree"}));
        auto* explanation = window.findChild<QDockWidget*>(QStringLiteral("explanationPanel"));
        QVERIFY(explanation);
        // isHidden() is asked instead of isVisible() because this window is never shown:
        // isVisible() would be false for every widget in it, whereas isHidden() tells the panel's
        // own state. Triggering the menu entry twice must show the panel and hide it again.
        QVERIFY(explanation->isHidden());
        bar[2]->menu()->actions()[0]->trigger();
        QVERIFY(!explanation->isHidden());
        bar[2]->menu()->actions()[0]->trigger();
        QVERIFY(explanation->isHidden());

        struct Expected {
            const char* name;
            const char* text;
            const char* shortcut;
            const char* tip;
        };
        // The first column holds object names, by which findChild looks the actions up. An empty
        // shortcut text gives an empty key sequence, so those rows check that the action has no
        // shortcut.
        const Expected expected[] = {
            {"openAct", "&Open Scene", "Ctrl+N", "Open Scene"},
            {"saveAct", "&Save Image", "Ctrl+S", "Save Image"},
            {"exitAct", "E&xit", "Ctrl+Q", "Exit the application"},
            {"renderAct", "render", "Ctrl+X", "renderclipboard"},
            {"aboutAct", "&About", "", "Show the application's About box"},
            {"aboutQtAct", "About &Qt", "", "Show the Qt library's About box"},
            {"reloadAct", "&Reload Scene", "F5", "Open the scene file opened last again"},
            {"compareAct", "Compare With &Image...", "",
             "Load another tracer's image of the traced image's size to compare the two"},
        };
        for (const Expected& e : expected) {
            auto* a = window.findChild<QAction*>(QLatin1String(e.name));
            QVERIFY2(a, e.name);
            QCOMPARE(a->text(), QLatin1String(e.text));
            QCOMPARE(a->shortcut(), QKeySequence(QLatin1String(e.shortcut)));
            QCOMPARE(a->statusTip(), QLatin1String(e.tip));
        }
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Ready"));
    }

    void startupStateAndLayout() {
        MainWindow window;
        // The settings store is empty in test mode: the defaults apply.
        QCOMPARE(window.size(), QSize(800, 800));
        QCOMPARE(window.pos(), QPoint(200, 200));

        // The two arrays run in parallel. The first three sliders move along an axis, from -100 to
        // 100 and at rest at 0; the last three rotate, from 0 to 360 and at rest at 180. This is
        // what `k < 3` separates in the loop.
        const char* names[] = {"xSlider",    "ySlider",    "zSlider",
                               "xRotSlider", "yRotSlider", "zRotSlider"};
        const char* labels[] = {"x", "y", "z", "x-Rot", "y-Rot", "z-Rot"};
        QGroupBox* move = groupBox(&window, QStringLiteral("Move Objects"));
        QVERIFY(move);
        auto* moveLayout = qobject_cast<QHBoxLayout*>(move->layout());
        QVERIFY(moveLayout);
        QCOMPARE(moveLayout->count(), 6);
        for (int k = 0; k < 6; ++k) {
            auto* s = window.findChild<QSlider*>(QLatin1String(names[k]));
            QVERIFY2(s, names[k]);
            QCOMPARE(moveLayout->itemAt(k)->widget(), s);
            QCOMPARE(s->orientation(), Qt::Vertical);
            QCOMPARE(s->minimum(), k < 3 ? -100 : 0);
            QCOMPARE(s->maximum(), k < 3 ? 100 : 360);
            QCOMPARE(s->value(), k < 3 ? 0 : 180);
            QCOMPARE(s->singleStep(), 1);
            QCOMPARE(s->pageStep(), 15);
            QCOMPARE(s->tickInterval(), 15);
            QCOMPARE(s->tickPosition(), QSlider::TicksBelow);
            // The caption is a child of the slider itself and not an item of the layout, which is
            // why the layout holds exactly six items.
            auto* label = s->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(label);
            QCOMPARE(label->text(), QLatin1String(labels[k]));
        }

        QGroupBox* actions = groupBox(&window, QStringLiteral("Actions"));
        QVERIFY(actions);
        auto* grid = qobject_cast<QGridLayout*>(actions->layout());
        QVERIFY(grid);
        // The expected grid, row by row, in the notation of cell(). Fields and check boxes appear
        // with their object names, which other tests use to find them.
        const QString cells[5][4] = {
            {"button:Select next Object", "", "label:Show rays:", "check:showRaysCheckBox"},
            {"label:Image Width and Height in #Pixels:", "edit:imageSizeEdit",
             "button:Set Image Size", ""},
            {"label:Recursion Depth:", "edit:recursionDepthEdit", "button:Set Recursion Depth", ""},
            {"button:Raytrace", "", "label:Enable Timing", "check:timingCheckBox"},
            {"combo:acceleratorComboBox", "", "", ""},
        };
        // Checked apart from the cells, since the loop would not notice a sixth row. The samples
        // field and the view choice are not among these cells; they have their place elsewhere in
        // the window.
        QCOMPARE(grid->rowCount(), 5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(cell(grid, r, c), cells[r][c]);

        auto* combo = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items,
                 (QStringList{"No Acceleration", "Grid", "KD-Tree", "AABB-Tree", "Lightbuffer"}));
        QCOMPARE(combo->currentIndex(), 0);
        // Covers the whole window and not just the "Actions" group: a check box added anywhere
        // must start unchecked and have its caption in a separate label.
        for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
            QVERIFY(!box->isChecked());
            QVERIFY(box->text().isEmpty());
        }
        // This too covers every field of the window, so a new one must start empty and be limited
        // to a width of 200.
        for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
            QVERIFY(edit->text().isEmpty());
            QCOMPARE(edit->maximumWidth(), 200);
        }
        for (QPushButton* b : actions->findChildren<QPushButton*>())
            QCOMPARE(b->maximumWidth(), 200);

        // The two views side by side, the preview on the left.
        QGroupBox* gl = groupBox(&window, QStringLiteral("OpenGL"));
        QGroupBox* rt = groupBox(&window, QStringLiteral("Raytraced"));
        QVERIFY(gl && rt);
        QCOMPARE(gl->layout()->itemAt(0)->widget(), window.preview());
        QCOMPARE(rt->layout()->itemAt(0)->widget(), window.view());
        QCOMPARE(gl->parentWidget(), rt->parentWidget());
        auto* views = qobject_cast<QHBoxLayout*>(gl->parentWidget()->layout());
        QVERIFY(views);
        QCOMPARE(views->itemAt(0)->widget(), gl);
        QCOMPARE(views->itemAt(1)->widget(), rt);
        // 25 pixels, depth 10 and 1 sample are the values that numericFields expects to find
        // unchanged after refused input. Change them in both places.
        QCOMPARE(window.view()->currentImage().size(), QSize(25, 25));
        QCOMPARE(window.view()->depth(), 10);
        QCOMPARE(window.view()->samples(), 1);
    }

    // Each row types a text into one field and presses its button. `field` is the first part of
    // the object name, to which the test adds "Edit". `message` says whether the status bar must
    // show something other than "Ready".
    void numericFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // 0 can mean "unchanged" because none of the three fields accepts 0 as a value; there are
        // rows that check this.
        QTest::addColumn<int>("expected"); // 0: unchanged
        QTest::addColumn<bool>("message");
        QTest::newRow("size 12") << "imageSize"
                                 << "12" << 12 << false;
        QTest::newRow("size letters") << "imageSize"
                                      << "abc" << 0 << false;
        // The whole text has to be a number: "12abc" must not be read as 12.
        QTest::newRow("size 12abc") << "imageSize"
                                    << "12abc" << 0 << false;
        QTest::newRow("size 0") << "imageSize"
                                << "0" << 0 << false;
        QTest::newRow("size -5") << "imageSize"
                                 << "-5" << 0 << false;
        QTest::newRow("size empty") << "imageSize"
                                    << "" << 0 << false;
        QTest::newRow("size 2.5") << "imageSize"
                                  << "2.5" << 0 << false;
        QTest::newRow("size above bound") << "imageSize"
                                          << "16385" << 0 << true;
        // Too big for a 32-bit int, yet it must be answered like 16385, with a message, and not be
        // passed over silently like text that is no number.
        QTest::newRow("size beyond int") << "imageSize"
                                         << "99999999999" << 0 << true;
        QTest::newRow("depth 3") << "recursionDepth"
                                 << "3" << 3 << false;
        QTest::newRow("depth -1") << "recursionDepth"
                                  << "-1" << 0 << false;
        // The bounds are tested from both sides: 1000 is accepted and 1001 refused for the depth,
        // as are 16 and 17 for the samples.
        QTest::newRow("depth at bound") << "recursionDepth"
                                        << "1000" << 1000 << false;
        QTest::newRow("depth above bound") << "recursionDepth"
                                           << "1001" << 0 << true;
        QTest::newRow("samples 3") << "samples"
                                   << "3" << 3 << false;
        QTest::newRow("samples at bound") << "samples"
                                          << "16" << 16 << false;
        QTest::newRow("samples above bound") << "samples"
                                             << "17" << 0 << true;
        // Unlike the two specified fields, the samples field says why it refuses.
        QTest::newRow("samples 0") << "samples"
                                   << "0" << 0 << true;
        QTest::newRow("samples letters") << "samples"
                                         << "abc" << 0 << true;
        QTest::newRow("samples x3") << "samples"
                                    << "x3" << 0 << true;
        QTest::newRow("samples empty") << "samples"
                                       << "" << 0 << true;
    }
    void numericFields() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(bool, message);
        MainWindow window;
        RaytracingArea* view = window.view();
        const bool size = field == QLatin1String("imageSize");
        const bool depth = field == QLatin1String("recursionDepth");
        auto* edit = window.findChild<QLineEdit*>(field + QStringLiteral("Edit"));
        auto* button =
            window.findChild<QPushButton*>(size ? QStringLiteral("setImageSizeButton")
                                                : (depth ? QStringLiteral("setRecursionDepthButton")
                                                         : QStringLiteral("setSamplesButton")));
        QVERIFY(edit && button);
        edit->setText(text);
        // The button is clicked without showing the window, so this test needs no OpenGL context.
        QTest::mouseClick(button, Qt::LeftButton);
        if (size) {
            const int side = expected ? expected : 25;
            QCOMPARE(view->currentImage().size(), QSize(side, side));
        } else if (depth) {
            QCOMPARE(view->depth(), expected ? expected : 10);
        } else {
            QCOMPARE(view->samples(), expected ? expected : 1);
        }
        // The field keeps what was typed even if the value was refused, so that the user can
        // correct it.
        QCOMPARE(edit->text(), text);
        const QString status = window.statusBar()->currentMessage();
        if (message)
            QVERIFY2(status != QLatin1String("Ready") && !status.isEmpty(), qPrintable(status));
        else
            QCOMPARE(status, QStringLiteral("Ready"));
    }

    // What the field says reaches the trace: the window's image is the one the
    // tracer renders on its own with that many samples.
    void samplesFieldReachesTheRender() {
        const QString path = testscenes::write(dir_, "sphere.xml", testscenes::sphereScene());
        // Renders the scene without a window, to have something to compare with. The settings must
        // be those that the window uses below: 16 by 16 pixels, depth 10, which is the window's
        // default, and no acceleration. If one side changes, the other must follow.
        const auto renderedAlone = [&path](int samples) {
            Raytracer tracer;
            SurfaceList scene;
            std::vector<Shader*> shaders;
            if (!loadScene(path.toLocal8Bit().constData(), tracer, scene, shaders, nullptr).ok)
                return QImage();
            // Has to be set before render(), which reads the number of samples from the tracer and
            // does not take it as an argument.
            tracer.setSamplesPerSide(samples);
            QImage image(16, 16, QImage::Format_RGB32);
            tracer.render(&scene, 10, &image, RENDER_TIMED, NO_ACCELERATION);
            // The materials come back from the loader in a separate vector and are released by
            // hand, after the render that needs them.
            releaseMaterials(shaders);
            return image;
        };
        const QImage one = renderedAlone(1), three = renderedAlone(3);
        QVERIFY(!one.isNull());
        // Guards the test itself: if one and three samples gave the same image, the comparisons
        // below would pass even if the field had no effect.
        QVERIFY(one != three);

        MainWindow window;
        RaytracingArea* view = window.view();
        view->openScene(path);
        view->updateImageSize(16);
        auto* edit = window.findChild<QLineEdit*>(QStringLiteral("samplesEdit"));
        for (RenderingMode mode : {RENDER_TIMED, RENDER_WITH_RAYS}) {
            // Display mode 2 is the timed trace and 0 the one that shows rays, the same numbers as
            // in closingDuringATraceEndsIt.
            view->setDisplayMode(mode == RENDER_TIMED ? 2 : 0);
            // First 3 and then 1, so that the way back to the default is checked too and not only
            // the first change.
            for (int samples : {3, 1}) {
                edit->setText(QString::number(samples));
                QTest::keyClick(edit, Qt::Key_Return);
                // Created before render() because the timed mode ends with a message box, which
                // would otherwise wait for a user.
                MessageBoxCloser closer;
                view->render();
                QVERIFY2(view->currentImage() == (samples == 3 ? three : one),
                         qPrintable(QStringLiteral("%1 samples, mode %2").arg(samples).arg(mode)));
                // The preview shows one path per pixel, and the window says whose.
                const bool said =
                    window.statusBar()->currentMessage().contains(QLatin1String("first sample"));
                QCOMPARE(said, mode == RENDER_WITH_RAYS && samples == 3);
                // Cleared so that a message from this round cannot be taken for one of the next.
                window.statusBar()->clearMessage();
            }
        }
    }

    void controlsReachTheViews() {
        // A shown window holds the OpenGL preview, which needs a context.
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* combo = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
        // The keys stand for a user's choice. Setting the index from code would not emit the combo
        // box's activated signals, which are meant for choices made by a user.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down); // "Grid", as a user would choose it
        QCOMPARE(window.view()->accelerator(), UNIFORM_GRID);
        QTest::keyClick(combo, Qt::Key_Down);
        // The second press passes over "KD-Tree": the entries are No Acceleration 0, Grid 1,
        // KD-Tree 2 and AABB-Tree 3.
        QTest::keyClick(combo, Qt::Key_Down); // "AABB-Tree"
        QCOMPARE(window.view()->accelerator(), AABB_TREE);

        auto* rays = window.findChild<QCheckBox*>(QStringLiteral("showRaysCheckBox"));
        auto* timing = window.findChild<QCheckBox*>(QStringLiteral("timingCheckBox"));
        // The boxes are switched in an overlapping order to show that they are independent. With
        // both on the mode is RENDER_TIMED, and with both off it is RENDER_WITH_RAYS, so the
        // timing box alone decides the mode, while the rays box changes what the preview shows.
        QTest::mouseClick(rays, Qt::LeftButton);
        QVERIFY(window.preview()->showsRays());
        QTest::mouseClick(timing, Qt::LeftButton);
        QCOMPARE(window.view()->mode(), RENDER_TIMED);
        QTest::mouseClick(rays, Qt::LeftButton);
        QVERIFY(!window.preview()->showsRays());
        QTest::mouseClick(timing, Qt::LeftButton);
        QCOMPARE(window.view()->mode(), RENDER_WITH_RAYS);
    }

    // The view chosen beside the accelerator colours the next trace, and the
    // legend under it says what the colours stand for.
    void viewChoiceColoursTheTrace() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        QVERIFY(showActive(window));
        const QString file = testscenes::write(
            dir_, "view.xml",
            testscenes::scene("0 0 5", testscenes::flatMaterial(0, "0.5 0.25 0.75"),
                              testscenes::sphere("0 0 0", 1.0, 0)));
        window.openSceneFile(file);
        RaytracingArea* view = window.view();
        // Two by two pixels are enough: one that hits the sphere and one that misses it.
        view->updateImageSize(2);
        auto* combo = window.findChild<QComboBox*>(QStringLiteral("viewComboBox"));
        auto* legend = window.findChild<QLabel*>(QStringLiteral("viewLegendLabel"));
        QVERIFY(combo && legend);
        QCOMPARE(combo->currentText(), QStringLiteral("Shaded"));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down); // "Normal", as a user would choose it
        QCOMPARE(view->renderView(), RenderView::Normal);
        // The normal view maps each component from -1..1 to 0..255 and cuts off the fraction. The
        // normal (0, 0, 1) gives 127.5, 127.5 and 255, which become 127, 127 and 255.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("raytraceButton")),
                          Qt::LeftButton);
        // Pixel (0, 0) looks along the camera's axis at the sphere's pole,
        // normal (0, 0, 1); pixel (1, 1) misses.
        QCOMPARE(view->currentImage().pixel(0, 0), qRgb(127, 127, 255));
        // A ray that hits nothing has no normal; this view shows it black and not in the
        // background colour of the shaded view.
        QCOMPARE(view->currentImage().pixel(1, 1), qRgb(0, 0, 0));
        QVERIFY2(legend->text().startsWith(QStringLiteral("normal: ")), qPrintable(legend->text()));
        QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(view->renderView(), RenderView::Shaded);
        // Choosing the view does not recolour the image by itself. A new trace is needed before
        // the pixels and the legend are checked.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("raytraceButton")),
                          Qt::LeftButton);
        // The fractions are cut off here as well: 0.5, 0.25 and 0.75 times 255 are 127.5, 63.75
        // and 191.25.
        QCOMPARE(view->currentImage().pixel(0, 0), qRgb(127, 63, 191)); // the ambient colour
        QCOMPARE(view->currentImage().pixel(1, 1), qRgb(0, 0, 255));    // the background
        QVERIFY(legend->text().isEmpty());
    }

    void shortcutAndButtonStartTheSameTrace() {
        // A shown window holds the OpenGL preview, which needs a context.
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        QVERIFY(showActive(window));
        RaytracingArea* view = window.view();
        // No scene is open, so every pixel takes the background colour. A different colour for
        // each trace shows that the shortcut and the button each started one: an image left over
        // from the first would still be red.
        view->tracer()->backgroundColor = Color3(1.0, 0.0, 0.0);
        QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+X")));
        QVERIFY(allPixels(view->currentImage(), qRgb(255, 0, 0)));
        view->tracer()->backgroundColor = Color3(0.0, 1.0, 0.0);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("raytraceButton")),
                          Qt::LeftButton);
        QVERIFY(allPixels(view->currentImage(), qRgb(0, 255, 0)));
    }

    void aboutBox() {
        MainWindow window;
        // trigger() returns only when the About box has been closed, so the closer must be at work
        // before it.
        MessageBoxCloser closer;
        window.findChild<QAction*>(QStringLiteral("aboutAct"))->trigger();
        QCOMPARE(closer.seen().size(), 1);
        QCOMPARE(closer.seen().first().title, QStringLiteral("About Application"));
        QCOMPARE(closer.seen().first().text, QStringLiteral("Small self-explaining Raytracer"));
    }

    void closingDuringATraceEndsIt_data() {
        QTest::addColumn<int>("displayMode");
        QTest::addColumn<bool>("button");
        QTest::newRow("with rays") << 0 << false;
        QTest::newRow("timed") << 2 << false;
        QTest::newRow("with rays, close button") << 0 << true;
        QTest::newRow("timed, close button") << 2 << true;
    }
    void closingDuringATraceEndsIt() {
        // A shown window holds the OpenGL preview, which needs a context.
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QFETCH(int, displayMode);
        QFETCH(bool, button);
        // Held by pointer so that the window can be destroyed at a chosen point, after all checks:
        // destroying it after an interrupted trace is part of the test.
        auto window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        RaytracingArea* view = window->view();
        view->openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        // Large enough for the trace to be still under way when the helper closes the window, long
        // before the last column.
        view->updateImageSize(300);
        view->setDisplayMode(displayMode);
        MessageBoxCloser closer;
        {
            // Lives in a block of its own, so that its timer, which holds a plain pointer to the
            // window, is gone before the window is destroyed.
            CloseDuringTrace close(window.get(), 4, button);
            view->render();
            if (button && !close.pressed())
                QSKIP("no X connection to send the window manager's message on");
        }
        QVERIFY(!window->isVisible());
        QVERIFY(!view->isTracing());
        // No timing box over a window that has gone.
        QCOMPARE(closer.seen().size(), 0);
        const QImage& image = view->currentImage();
        // The first column was traced and the last still has the white that a new image is filled
        // with, so the trace began and stopped part-way.
        QVERIFY(!columnIs(image, 0, qRgb(255, 255, 255)));
        QVERIFY(columnIs(image, 299, qRgb(255, 255, 255)));
        window.reset();
    }

    // Controls do nothing while a trace runs (the progress dialog no longer
    // blocks the window), and come back afterwards.
    void controlsRestDuringATrace() {
        MainWindow window;
        RaytracingArea* view = window.view();
        view->openScene(testscenes::write(dir_, "sphere.xml", testscenes::sphereScene()));
        view->updateImageSize(16);
        view->setDisplayMode(2);
        // Both start with the value that fails the test. If the timer never found a running trace
        // or a dialog, they would keep it and the test would not pass by accident.
        bool enabledDuring = true, dialogModal = true;
        QTimer during;
        connect(&during, &QTimer::timeout, this, [&] {
            // The timer may also fire when no trace runs, and the controls are enabled then; only
            // what is seen during the trace counts.
            if (!view->tracer()->isRendering())
                return;
            enabledDuring = groupBox(&window, QStringLiteral("Interaction"))->isEnabled();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w))
                    dialogModal = dialog->isModal();
        });
        during.start(0);
        MessageBoxCloser closer;
        view->render();
        QVERIFY(!enabledDuring);
        QVERIFY(!dialogModal);
        QVERIFY(groupBox(&window, QStringLiteral("Interaction"))->isEnabled());
    }

    // The first row never shows the window, so it runs without OpenGL and checks that a place and
    // size set before any showing are kept too.
    void settingsRoundTrip_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("never shown") << false;
        QTest::newRow("shown") << true;
    }
    // Place, size, recent scenes and the dialogs' folder outlive the window.
    void settingsRoundTrip() {
        QFETCH(bool, shown);
        if (shown && !gl_)
            QSKIP("no OpenGL context on this platform");
        const QString scene = testscenes::write(dir_, "kept.xml", testscenes::sphereScene());
        {
            MainWindow window;
            window.resize(760, 620);
            window.move(130, 90);
            if (shown) {
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
            }
            window.openSceneFile(scene);
            // The block then destroys the window. Its settings must be in the store before the
            // second window is built, since that one reads them when it starts.
            window.close();
        }
        MainWindow again;
        QCOMPARE(again.size(), QSize(760, 620));
        QCOMPARE(again.pos(), QPoint(130, 90));
        QCOMPARE(again.recentScenes(), QStringList{settled(scene)});
        QCOMPARE(again.view()->dialogFolder(), QFileInfo(scene).absolutePath());
    }

    // The last trace's settings outlive the window and come back in their
    // fields; a store that never held them keeps the specified start (above).
    void traceSettingsAreRemembered() {
        {
            MainWindow window;
            // Each entry holds a field, the button that applies it and the text to type. All three
            // values differ from the defaults 25, 10 and 1, so a value that was not restored shows
            // up below.
            for (const auto& [edit, button, text] :
                 {std::tuple{"imageSizeEdit", "setImageSizeButton", "12"},
                  std::tuple{"recursionDepthEdit", "setRecursionDepthButton", "3"},
                  std::tuple{"samplesEdit", "setSamplesButton", "2"}}) {
                window.findChild<QLineEdit*>(QLatin1String(edit))->setText(QLatin1String(text));
                QTest::mouseClick(window.findChild<QPushButton*>(QLatin1String(button)),
                                  Qt::LeftButton);
            }
            auto* accel = window.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"));
            accel->setCurrentIndex(accel->findText(QStringLiteral("KD-Tree")));
            // setCurrentIndex() does not emit textActivated(), which Qt keeps for choices made by
            // a user. The signal is therefore emitted by hand; the view choice below needs the
            // same with activated().
            emit accel->textActivated(QStringLiteral("KD-Tree"));
            auto* views = window.findChild<QComboBox*>(QStringLiteral("viewComboBox"));
            views->setCurrentIndex(views->findText(QStringLiteral("Cost")));
            emit views->activated(views->currentIndex());
            window.findChild<QAction*>(QStringLiteral("keepAspectRatioAct"))->trigger();
            // No trace has run in this window: values that were only set must be kept as well.
            window.close();
        }
        MainWindow again;
        QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("imageSizeEdit"))->text(),
                 QStringLiteral("12"));
        QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("recursionDepthEdit"))->text(),
                 QStringLiteral("3"));
        QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("samplesEdit"))->text(),
                 QStringLiteral("2"));
        QCOMPARE(again.view()->currentImage().size(), QSize(12, 12));
        QCOMPARE(again.view()->depth(), 3);
        QCOMPARE(again.view()->samples(), 2);
        QCOMPARE(again.view()->accelerator(), KD_TREE);
        QCOMPARE(again.view()->renderView(), RenderView::Cost);
        QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("acceleratorComboBox"))->currentText(),
                 QStringLiteral("KD-Tree"));
        QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("viewComboBox"))->currentText(),
                 QStringLiteral("Cost"));
        QVERIFY(again.findChild<QAction*>(QStringLiteral("keepAspectRatioAct"))->isChecked());
        QVERIFY(again.view()->keepsAspectRatio());
        QVERIFY(again.preview()->keepsAspectRatio());
        // Restoring the values must not leave a message in the status bar.
        QCOMPARE(again.statusBar()->currentMessage(), QStringLiteral("Ready"));
    }

    // Values a store holds that the fields would refuse are refused at start too.
    void rememberedValuesOutOfBoundsAreRefused() {
        {
            // The two names must be those under which the window opens its settings, or the values
            // written here would never reach it. The block ends the store's life, and with it
            // writes the values out, before the window is built.
            QSettings store(QStringLiteral("Raytracing"), QStringLiteral("Application Example"));
            // The size lies above its bound and the depth below the smallest value accepted.
            // "kd-tree" differs from the "KD-Tree" of the combo box in case only and must still be
            // refused, and "sepia" is no view at all.
            store.setValue(QStringLiteral("imageSize"), 99999);
            store.setValue(QStringLiteral("recursionDepth"), 0);
            store.setValue(QStringLiteral("accelerator"), QStringLiteral("kd-tree"));
            store.setValue(QStringLiteral("view"), QStringLiteral("sepia"));
        }
        MainWindow window;
        QCOMPARE(window.view()->currentImage().size(), QSize(25, 25));
        QCOMPARE(window.view()->depth(), 10);
        QCOMPARE(window.view()->accelerator(), NO_ACCELERATION);
        QCOMPARE(window.view()->renderView(), RenderView::Shaded);
        // A refused value must not appear in its field either, where it would look as if it were
        // in force.
        QVERIFY(
            window.findChild<QLineEdit*>(QStringLiteral("recursionDepthEdit"))->text().isEmpty());
    }

    // "Timing in the status bar" puts the times where the eye already is, and
    // no box waits to be closed; off, the box stays as it was.
    void timingInTheStatusBar_data() {
        QTest::addColumn<bool>("inStatusBar");
        QTest::newRow("box") << false;
        QTest::newRow("status bar") << true;
    }
    void timingInTheStatusBar() {
        QFETCH(bool, inStatusBar);
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        QVERIFY(showActive(window));
        auto* option = window.findChild<QAction*>(QStringLiteral("timingInStatusBarAct"));
        QVERIFY(option);
        QVERIFY(option->isCheckable() && !option->isChecked());
        // The option has to be in the View menu itself; finding it by name would also succeed for
        // an action that no menu contains.
        QVERIFY(window.viewMenu()->actions().contains(option));
        if (inStatusBar)
            option->trigger();
        QTest::mouseClick(window.findChild<QCheckBox*>(QStringLiteral("timingCheckBox")),
                          Qt::LeftButton);
        MessageBoxCloser closer;
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("raytraceButton")),
                          Qt::LeftButton);
        // Handles events for a moment after the trace, so that a box or a message that comes late
        // is still noticed.
        QTest::qWait(50);
        const QString status = window.statusBar()->currentMessage();
        if (inStatusBar) {
            QVERIFY(closer.seen().isEmpty());
            QVERIFY2(status.startsWith(QStringLiteral("Time for Raytracing: ")) &&
                         status.contains(QStringLiteral("Processor time")),
                     qPrintable(status));
        } else {
            QCOMPARE(closer.seen().size(), 1);
            QCOMPARE(closer.seen().first().title, QStringLiteral("Timings"));
            QVERIFY(!status.startsWith(QStringLiteral("Time for Raytracing")));
        }
        // Closing stores the choice. The window built in the next statement must start with it,
        // checked or unchecked as this row left it.
        window.close();
        QCOMPARE(
            MainWindow().findChild<QAction*>(QStringLiteral("timingInStatusBarAct"))->isChecked(),
            inStatusBar);
    }

    // The status bar names the colour under the mouse as the new image has it,
    // without waiting for the mouse to move.
    void statusBarFollowsTheImageAfterATrace() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        QVERIFY(showActive(window));
        RaytracingArea* view = window.view();
        auto* label = window.findChild<QLabel*>(QStringLiteral("pixelLabel"));
        QVERIFY(label);
        // The middle of the view falls on the middle pixel of the image: 12 of 0 to 24 with 25
        // pixels, and 2 of 0 to 4 once the image has 5.
        const QPoint centre(view->width() / 2, view->height() / 2);
        // The real cursor is placed there as well, so that the window can find the mouse position
        // after the trace, when no move event arrives.
        QCursor::setPos(view->mapToGlobal(centre));
        QTest::mouseMove(view, centre);
        QTRY_COMPARE(label->text(), QStringLiteral("Pixel 12,12: 255 255 255"));
        view->tracer()->backgroundColor = Color3(0.0, 0.0, 1.0);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("raytraceButton")),
                          Qt::LeftButton);
        // Compared without waiting: the label must already be right when the click returns. The
        // first check retries, because a move event may take a moment to arrive.
        QCOMPARE(label->text(), QStringLiteral("Pixel 12,12: 0 0 255"));
        // A change of size starts a new white image, so the label must change its pixel and its
        // colour together.
        view->updateImageSize(5);
        QCOMPARE(label->text(), QStringLiteral("Pixel 2,2: 255 255 255"));
    }

    void enterAppliesAField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::newRow("size, Return") << "imageSizeEdit" << int(Qt::Key_Return);
        QTest::newRow("size, keypad Enter") << "imageSizeEdit" << int(Qt::Key_Enter);
        QTest::newRow("depth, Return") << "recursionDepthEdit" << int(Qt::Key_Return);
        QTest::newRow("samples, Return") << "samplesEdit" << int(Qt::Key_Return);
    }
    void enterAppliesAField() {
        QFETCH(QString, field);
        QFETCH(int, key);
        MainWindow window;
        auto* edit = window.findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // 12 is within the bounds of all three fields and differs from their defaults 25, 10 and
        // 1, so one text serves every row. It is typed key by key, as a user would do it.
        QTest::keyClicks(edit, QStringLiteral("12"));
        QTest::keyClick(edit, Qt::Key(key));
        if (field == QLatin1String("imageSizeEdit"))
            QCOMPARE(window.view()->currentImage().size(), QSize(12, 12));
        else if (field == QLatin1String("recursionDepthEdit"))
            QCOMPARE(window.view()->depth(), 12);
        else
            QCOMPARE(window.view()->samples(), 12);
        QCOMPARE(edit->text(), QStringLiteral("12"));
    }

    // The rows name widgets of different kinds that could take the key press for themselves. The
    // text fields are the hardest case, since Ctrl+X is also their shortcut for Cut.
    void raytraceShortcutWhateverHasFocus_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("image size field") << "imageSizeEdit";
        QTest::newRow("recursion depth field") << "recursionDepthEdit";
        QTest::newRow("accelerator choice") << "acceleratorComboBox";
        QTest::newRow("Raytrace button") << "raytraceButton";
        QTest::newRow("slider") << "xRotSlider";
        QTest::newRow("preview") << "glWidget";
    }
    void raytraceShortcutWhateverHasFocus() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        QFETCH(QString, focus);
        MainWindow window;
        QVERIFY(showActive(window));
        auto* widget = window.findChild<QWidget*>(focus);
        QVERIFY(widget);
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (edit) {
            // The text is selected because Cut does nothing without a selection: if the field took
            // the key, "77" would vanish. It is not confirmed with Enter, so the image keeps its
            // size.
            edit->setText(QStringLiteral("77"));
            edit->selectAll();
        }
        RaytracingArea* view = window.view();
        view->tracer()->backgroundColor = Color3(1.0, 0.0, 0.0);
        QTest::keySequence(widget, QKeySequence(QStringLiteral("Ctrl+X")));
        QVERIFY(allPixels(view->currentImage(), qRgb(255, 0, 0)));
        // Not taken as Cut.
        if (edit)
            QCOMPARE(edit->text(), QStringLiteral("77"));
    }

    // Five digits fit in the text area of each field, in the window as it opens.
    void fieldsShowFiveDigits() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        // The window must be shown, for only then has the layout given the fields their real
        // widths.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const char* name : {"imageSizeEdit", "recursionDepthEdit"}) {
            auto* edit = window.findChild<QLineEdit*>(QLatin1String(name));
            // Asks the style for the area left to the text, as the line edit does when it paints.
            // The frame width must be filled in first, because the style takes it off the
            // rectangle.
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.rect = edit->rect();
            option.lineWidth =
                edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
            const QRect contents =
                edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
            const QMargins margins = edit->textMargins();
            // The line edit keeps 2 pixels free on either side of its text.
            const int room = contents.width() - margins.left() - margins.right() - 4;
            const int needed =
                QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("88888"));
            QVERIFY2(room >= needed, qPrintable(QStringLiteral("%1: %2 px for %3 px of text")
                                                    .arg(QLatin1String(name))
                                                    .arg(room)
                                                    .arg(needed)));
        }
    }

    // Each slider's label shows whole, and the slider tells what it does.
    void sliderLabelsShowWhole() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Goes through all sliders of the window, so a new one needs a caption as a direct child
        // and a tool tip.
        for (QSlider* s : window.findChildren<QSlider*>()) {
            auto* label = s->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(label);
            // The label's geometry is in the slider's coordinates, and right() is the last column
            // that it covers. In a slider 40 pixels wide the columns run from 0 to 39, hence "less
            // than" and not "at most".
            QVERIFY2(label->width() >= label->sizeHint().width() &&
                         label->geometry().right() < s->width(),
                     qPrintable(QStringLiteral("%1: label %2 px wide in a slider of %3 px")
                                    .arg(label->text())
                                    .arg(label->sizeHint().width())
                                    .arg(s->width())));
            QVERIFY(!s->toolTip().isEmpty());
        }
    }

    void readyComesBack() {
        MainWindow window;
        QStatusBar* bar = window.statusBar();
        // The message expires after 30 ms and leaves the bar empty, and that is when "Ready" has
        // to return. Hence the retrying check, while after clearMessage() further down the text
        // must be back at once.
        bar->showMessage(QStringLiteral("Busy"), 30);
        QCOMPARE(bar->currentMessage(), QStringLiteral("Busy"));
        QTRY_COMPARE(bar->currentMessage(), QStringLiteral("Ready"));
        // A status tip shown and left again, as a menu entry does.
        bar->showMessage(QStringLiteral("Open Scene"));
        bar->clearMessage();
        QCOMPARE(bar->currentMessage(), QStringLiteral("Ready"));
    }

    void droppedFile_data() {
        QTest::addColumn<QString>("name"); // empty: a remote address
        QTest::addColumn<bool>("opens");
        QTest::newRow("scene") << "dropped.xml" << true;
        QTest::newRow("upper-case ending") << "DROPPED.XML" << true;
        QTest::newRow("picture") << "dropped.png" << false;
        QTest::newRow("remote scene") << "" << false;
    }
    void droppedFile() {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        MainWindow window;
        const QString path =
            name.isEmpty() ? QString() : testscenes::write(dir_, name, testscenes::sphereScene());
        // The events keep only a pointer to this object, so it has to outlive both of them.
        QMimeData data;
        data.setUrls({path.isEmpty() ? QUrl(QStringLiteral("https://example.org/scene.xml"))
                                     : QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // There is no real drag. sendEvent() hands the event straight to the window and returns
        // when it has been handled, so the answer can be read from the event at once.
        QApplication::sendEvent(&window, &enter);
        QCOMPARE(enter.isAccepted(), opens);
        // A refused drag never leads to a drop, so there is nothing more to test for these rows.
        if (!opens)
            return;
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QVERIFY(drop.isAccepted());
        // Retried, because the window may open the file only after the drop has been answered.
        QTRY_COMPARE(window.view()->scene()->surfaces.size(), size_t(1));
        QCOMPARE(window.view()->sceneFile(), settled(path));
    }

    // "ABSOLUTE" stands for the full path of the scene, which the test puts in. An empty `scene`
    // means that none is expected, either because none was given or because the arguments are not
    // valid.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments"); // after the program's name
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("scene"); // relative to the test folder
        QTest::newRow("relative scene") << QStringList{"cli.xml"} << true << "cli.xml";
        QTest::newRow("absolute scene") << QStringList{"ABSOLUTE"} << true << "cli.xml";
        QTest::newRow("no scene") << QStringList{} << true << "";
        QTest::newRow("two scenes") << QStringList{"cli.xml", "cli.xml"} << false << "";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << false << "";
    }
    // `raytracer [SCENE.xml]`: the scene named opens as the program's entry opens it.
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QFETCH(QString, scene);
        const QString path = testscenes::write(dir_, "cli.xml", testscenes::sphereScene());
        arguments.replaceInStrings(QStringLiteral("ABSOLUTE"), path);
        const QString before = QDir::currentPath();
        // The current folder belongs to the whole process. It is changed so that "cli.xml" can be
        // found as a relative name, and set back before the first check, because a failed check
        // returns at once and would leave the later tests in the wrong folder.
        QDir::setCurrent(dir_.path());
        CommandLine commandLine;
        // The list begins with the program's name, as the arguments of a running application do.
        const bool parsed = commandLine.parse(QStringList{QStringLiteral("raytracer")} + arguments);
        // Read while the test folder is still current, so that a relative path is resolved against
        // it at whichever point CommandLine does so.
        const QString given = commandLine.scenePath();
        QDir::setCurrent(before);
        QCOMPARE(parsed, valid);
        if (!valid) {
            QVERIFY(!commandLine.errorText().isEmpty());
            return;
        }
        QCOMPARE(given, scene.isEmpty() ? QString() : settled(dir_.filePath(scene)));
        MainWindow window;
        if (!given.isEmpty())
            window.openSceneFile(given);
        QCOMPARE(window.view()->scene()->surfaces.size(), size_t(scene.isEmpty() ? 0 : 1));
    }

#ifdef RT_RAYTRACER
    void programAnswersHelpAndVersionWithoutADisplay_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("help") << "--help"
                              << "[SCENE.xml]";
        QTest::newRow("version") << "--version"
                                 << "raytracer";
    }
    void programAnswersHelpAndVersionWithoutADisplay() {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QProcess program;
        // Removes what would lead the program to a display. QT_QPA_PLATFORM has to go as well: if
        // it selected a platform that needs no display, the program would start even if it opened
        // one too early.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(RT_RAYTRACER), {argument});
        QVERIFY(program.waitForFinished(20000));
        // Checked before the exit code, which means something only after a normal end. A Qt
        // program that finds no display aborts, and that would show here.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(program.readAllStandardOutput().contains(expected.toUtf8()), qPrintable(argument));
    }
#endif

    void reloadReopensTheScene_data() {
        QTest::addColumn<bool>("failedFirst");
        QTest::newRow("after an edit") << false;
        QTest::newRow("after a file that failed to read") << true;
    }
    void reloadReopensTheScene() {
        QFETCH(bool, failedFirst);
        MainWindow window;
        auto* reload = window.findChild<QAction*>(QStringLiteral("reloadAct"));
        // Nothing has been opened yet, so there is nothing to reload and the action must be
        // disabled.
        QVERIFY(reload && !reload->isEnabled());
        const QString path = testscenes::write(dir_, "edited.xml",
                                               failedFirst ? QStringLiteral("<scene><oops")
                                                           : testscenes::sphereScene());
        MessageBoxCloser closer;
        window.openSceneFile(path);
        QCOMPARE(window.view()->scene()->surfaces.size(), size_t(failedFirst ? 0 : 1));
        // Enabled after a file that could not be read, too, so that the user can mend the file and
        // press Reload without choosing it again.
        QVERIFY(reload->isEnabled());
        // Written over the same path. The new content has two spheres where the old had one or
        // could not be read, so the count of 2 proves that the file was read again.
        testscenes::write(dir_, "edited.xml",
                          testscenes::scene("0 0 5", testscenes::flatMaterial(0, "0 1 0"),
                                            testscenes::sphere("0 0 0", 1, 0) +
                                                testscenes::sphere("2 0 0", 1, 0)));
        reload->trigger();
        QCOMPARE(window.view()->scene()->surfaces.size(), size_t(2));
        QCOMPARE(window.view()->sceneFile(), settled(path));
    }

    void reloadByItsShortcut() {
        if (!gl_)
            QSKIP("no OpenGL context on this platform");
        MainWindow window;
        QVERIFY(showActive(window));
        window.openSceneFile(testscenes::write(dir_, "f5.xml", testscenes::sphereScene()));
        auto* sphere = dynamic_cast<Sphere*>(window.view()->scene()->surfaces.front().get());
        QVERIFY(sphere);
        // Changes the scene in memory only. Reading the file again must bring back the 0 that it
        // holds.
        sphere->center = Vec3(9, 9, 9);
        QTest::keyClick(&window, Qt::Key_F5);
        // Fetched anew because the reload replaces the surfaces of the scene; the pointer from
        // before must not be used any more.
        sphere = dynamic_cast<Sphere*>(window.view()->scene()->surfaces.front().get());
        QCOMPARE(sphere->center[0], 0.0);
    }

    void recentScenes() {
        MainWindow window;
        MessageBoxCloser closer;
        const QString a = testscenes::write(dir_, "a.xml", testscenes::sphereScene());
        const QString b = testscenes::write(dir_, "b.xml", testscenes::sphereScene());
        const QString broken = testscenes::write(dir_, "broken.xml", QStringLiteral("<scene"));
        // Opening the first file again must move it to the front and not list it twice, and a file
        // that cannot be read must not be listed at all. What remains of the four opens is a, then
        // b.
        window.openSceneFile(a);
        window.openSceneFile(b);
        window.openSceneFile(a);
        window.openSceneFile(broken);
        QCOMPARE(window.recentScenes(), (QStringList{settled(a), settled(b)}));
        auto* menu = window.findChild<QMenu*>(QStringLiteral("recentMenu"));
        QVERIFY(menu && menu->isEnabled());
        QStringList shown;
        // Entries that are not in use may stay in the menu as invisible actions, so only the
        // visible ones are compared.
        for (QAction* act : menu->actions())
            if (act->isVisible())
                shown << act->text();
        QCOMPARE(shown, (QStringList{"&1 a.xml", "&2 b.xml"}));
        // The second entry is b. Choosing it opens the file and moves it to the front, just like
        // opening it by any other way.
        menu->actions().at(1)->trigger();
        QCOMPARE(window.view()->sceneFile(), settled(b));
        QCOMPARE(window.recentScenes().first(), settled(b));

        // The list keeps the newest few.
        for (int k = 0; k < RecentScenes::kMaxEntries + 2; ++k)
            window.openSceneFile(testscenes::write(dir_, QStringLiteral("r%1.xml").arg(k),
                                                   testscenes::sphereScene()));
        // Two more files were opened than the list holds. They are numbered from 0, so the newest
        // has the number kMaxEntries + 1 and must come first, while the oldest have dropped out.
        QCOMPARE(window.recentScenes().size(), RecentScenes::kMaxEntries);
        QCOMPARE(
            window.recentScenes().first(),
            settled(dir_.filePath(QStringLiteral("r%1.xml").arg(RecentScenes::kMaxEntries + 1))));
    }

    void dialogsStartInTheLastFolder_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("open") << "openAct";
        QTest::newRow("save") << "saveAct";
    }
    void dialogsStartInTheLastFolder() {
        QFETCH(QString, action);
        // mkpath() also succeeds if the folder exists, as it does when the second row runs.
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("folder")));
        const QString folder = dir_.filePath(QStringLiteral("folder"));
        MainWindow window;
        window.openSceneFile(testscenes::write(dir_, "folder/here.xml", testscenes::sphereScene()));
        FileDialogWatcher watcher;
        window.findChild<QAction*>(action)->trigger();
        // The comparison with a list of one path also checks that the action opened exactly one
        // dialog.
        QCOMPARE(watcher.folders, QStringList{settled(folder)});
    }

    // The selected object's kind and place show in the status bar; a new scene
    // forgets the selection and puts the sliders back at rest.
    void selectionInTheStatusBar() {
        MainWindow window;
        const QString materials = testscenes::flatMaterial(0, "1 0 0");
        // The order in the file gives the surface numbers: checkerboard 0, sphere 1, torus 2.
        window.openSceneFile(testscenes::write(
            dir_, "three.xml",
            testscenes::scene("0 3 6", materials,
                              testscenes::checkerboard("0 -1 0", "0 -1 1", "1 -1 0", 0, 0, 1, 1) +
                                  testscenes::sphere("0 0 0", 1, 0) +
                                  testscenes::torus("2 0 0", 0.3, 1, 0))));
        auto* label = window.findChild<QLabel*>(QStringLiteral("selectionLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), QString());
        window.preview()->selectNextObject();
        QCOMPARE(label->text(),
                 QStringLiteral("Selected: Checkerboard, surface 0 (surfaces 0 to 2)"));
        window.preview()->selectNextObject();
        QCOMPARE(label->text(), QStringLiteral("Selected: Sphere, surface 1 (surfaces 0 to 2)"));
        // Moved while the sphere of the first scene is selected, so that there is something to put
        // back. The new scene must return the sliders to rest without that being taken for a move
        // of its own surface.
        slider(window, "xSlider")->setValue(40);
        slider(window, "yRotSlider")->setValue(90);

        window.openSceneFile(testscenes::write(dir_, "other.xml", testscenes::sphereScene()));
        QCOMPARE(label->text(), QString());
        for (const char* name : {"xSlider", "ySlider", "zSlider"})
            QCOMPARE(slider(window, name)->value(), 0);
        for (const char* name : {"xRotSlider", "yRotSlider", "zRotSlider"})
            QCOMPARE(slider(window, name)->value(), 180);
        // The sphere of the new scene did not move when the sliders went back.
        auto* sphere = dynamic_cast<Sphere*>(window.view()->scene()->surfaces.front().get());
        QCOMPARE(sphere->center[0], 0.0);
        // The selection starts again at surface 0 and does not go on from the number reached in
        // the old scene. For a single surface the label uses a wording of its own instead of a
        // range.
        window.preview()->selectNextObject();
        QCOMPARE(label->text(), QStringLiteral("Selected: Sphere, surface 0 (the only one)"));
    }

    // Each row holds the XML of one surface and the name the status bar must show for it. The
    // kinds are also listed in everyKindOfTheTableHasItsName, so a new one belongs in both.
    void kindsOfSurface_data() {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("kind");
        QTest::newRow("sphere") << testscenes::sphere("0 0 0", 1, 0) << "Sphere";
        QTest::newRow("plane") << testscenes::plane("0 -1 0", "0 1 0", 0) << "Plane";
        QTest::newRow("checkerboard")
            << testscenes::checkerboard("0 -1 0", "0 -1 1", "1 -1 0", 0, 0, 1, 1) << "Checkerboard";
        QTest::newRow("torus") << testscenes::torus("0 0 0", 0.3, 1, 0) << "Torus";
        QTest::newRow("super-ellipsoid")
            << testscenes::superquadric("superEllipsoid", "0 0 0", 0) << "Super-ellipsoid";
        QTest::newRow("super-hyperboloid")
            << testscenes::superquadric("superHyperboloid", "0 0 0", 0) << "Super-hyperboloid";
        QTest::newRow("super-toroid")
            << QStringLiteral("<surface type=\"superToroid\"><superToroid position=\"0 0 0\" "
                              "a=\"1\" b=\"1\" c=\"1\" p=\"2\" q=\"2\" r=\"2\" m=\"1\" "
                              "n=\"1\" d=\"1\" e=\"1\" materialId=\"0\"/></surface>")
            << "Super-toroid";
        QTest::newRow("mesh") << testscenes::meshFile("tetra.obj", "0 0 0", 0) << "Triangle mesh";
    }
    void kindsOfSurface() {
        QFETCH(QString, surface);
        QFETCH(QString, kind);
        // The mesh row refers to this file by its bare name, so it must lie in the folder of the
        // scene and exist before the scene is opened. The other rows do not use it.
        testscenes::write(dir_, "tetra.obj", testscenes::tetrahedronObj());
        MainWindow window;
        // A sphere after it, so the mesh counts as one object however many triangles.
        window.openSceneFile(
            testscenes::write(dir_, "kind.xml",
                              testscenes::scene("0 0 6", testscenes::flatMaterial(0, "1 0 0"),
                                                surface + testscenes::sphere("3 0 0", 1, 0))));
        auto* label = window.findChild<QLabel*>(QStringLiteral("selectionLabel"));
        window.preview()->selectNextObject();
        QCOMPARE(label->text(),
                 QStringLiteral("Selected: %1, surface 0 (surfaces 0 to 1)").arg(kind));
        window.preview()->selectNextObject();
        QCOMPARE(label->text(), QStringLiteral("Selected: Sphere, surface 1 (surfaces 0 to 1)"));
    }

    // Every kind a scene file can name has its own name in the window, the
    // one the selection above shows: the kinds of the table and the window's
    // names agree.
    void everyKindOfTheTableHasItsName() {
        // The keys are std::string so that the lookup compares characters; the table holds plain
        // char pointers, which would be compared by address.
        const std::map<std::string, QString> expected = {
            {"sphere", "Sphere"},
            {"plane", "Plane"},
            {"checkerboard", "Checkerboard"},
            {"torus", "Torus"},
            {"superEllipsoid", "Super-ellipsoid"},
            {"superHyperboloid", "Super-hyperboloid"},
            {"superToroid", "Super-toroid"},
            {"meshfile", "Triangle mesh"},
        };
        // The loop below finds a kind of the table that is missing here. Only this count finds the
        // opposite, a name listed here whose kind is no longer in the table.
        QCOMPARE(SurfaceKindTable::rows().size(), expected.size());
        for (const SurfaceKindTable::Row& row : SurfaceKindTable::rows()) {
            const auto name = expected.find(row.xmlName);
            QVERIFY2(name != expected.end(), row.xmlName);
            QCOMPARE(SurfaceKindName::of(row.kind), name->second);
        }
        // The container and surfaces of no named kind are just surfaces.
        QCOMPARE(SurfaceKindName::of(SurfaceKind::List), QStringLiteral("Surface"));
        QCOMPARE(SurfaceKindName::of(SurfaceKind::Custom), QStringLiteral("Surface"));
    }

    // After every open the panel lists what the loader said, each finding with
    // its place in the file; the next open replaces the list.
    void messagesPanelAfterEveryOpen() {
        MainWindow window;
        auto* panel = window.findChild<MessagesPanel*>(QStringLiteral("messagesPanel"));
        // The panel is hidden until there is something to report, so that the first open can be
        // seen to show it.
        QVERIFY(panel && panel->isHidden());
        MessageBoxCloser closer;
        // The second material's id is not a number (the loader warns; line 5),
        // and the lights are misspelt (the scene check finds it; line 8).
        const QString faulty = testscenes::write(
            dir_, "faulty.xml",
            QStringLiteral("<?xml version=\"1.0\"?>\n<scene>\n<camera pos=\"0 0 5\" dir=\"0 0 0\" "
                           "up=\"0 1 0\" focallength=\"2\" window=\"-1 -1 1 1\"/>\n"
                           "<materials>%1\n<material id=\"two\" type=\"phong\"/>\n"
                           "<background color=\"0 0 1\"/></materials>\n"
                           "<geometry>%2</geometry>\n<ligths>%3</ligths>\n</scene>\n")
                .arg(testscenes::flatMaterial(0, "1 0 0"), testscenes::sphere("0 0 0", 1, 0),
                     testscenes::pointLight("0 5 5", "1 1 1")));
        window.openSceneFile(faulty);
        QVERIFY(!panel->isHidden());
        const QStringList lines = panel->lines();
        // Exactly two lines, the loader's warning before the finding of the scene check. Each
        // begins with the full path and the line number, separated by colons.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(settled(faulty) + QStringLiteral(":5:")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(QStringLiteral("the material is skipped")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(settled(faulty) + QStringLiteral(":8:")),
                 qPrintable(lines[1]));
        QVERIFY2(lines[1].contains(QStringLiteral("did you mean 'lights'?")), qPrintable(lines[1]));

        window.openSceneFile(testscenes::write(dir_, "clean.xml", testscenes::sphereScene()));
        // A scene without findings gives one line that says so. Comparing the whole list also
        // shows that the two lines of the faulty file are gone.
        QCOMPARE(panel->lines(), QStringList{QStringLiteral("clean.xml: read without warnings")});

        // A file that cannot be read: the report's place and what it says.
        const QString broken =
            testscenes::write(dir_, "broken.xml", QStringLiteral("<scene>\n<camera pos=\"1\""));
        window.openSceneFile(broken);
        QCOMPARE(panel->lines().size(), 1);
        // The report may name the file with or without its folder; both are accepted here. What
        // matters is that it begins with the file and that a line number follows somewhere after a
        // colon.
        QVERIFY2(panel->lines().first().startsWith(QFileInfo(broken).fileName()) ||
                     panel->lines().first().startsWith(settled(broken)),
                 qPrintable(panel->lines().first()));
        QVERIFY(panel->lines().first().contains(QRegularExpression(QStringLiteral(":\\d+"))));
    }

private:
    // Shared by all tests and removed with its contents at the end of the run. Several tests write
    // the same name, "broken.xml" for example with different contents, so a test must write the
    // files it opens and not count on those of another.
    QTemporaryDir dir_;
    bool gl_ = false;
};

// The moc output is included after the class because Q_OBJECT stands in a source file here and not
// in a header; without it the class would lack the code that lets Qt Test find its slots.
RT_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
