/*
 * Ties editing, undo, Live Trace and file watching together around the widgets it is handed in
 * Parts, almost wholly by signal connections. An edit travels from the panel, the preview or the
 * sliders into the history, whose edited signal stops the running pass, asks for a new trace and
 * refreshes the editors and the preview. A change on disk travels from the watcher to readAgain,
 * which reopens the scene through the view; the signals of the view then reset the history and the
 * list of followed files. The clean mark of the history is shared by these paths: it decides
 * whether reading again asks first. Anything that touches the scene has to stop the live pass
 * before it does so, because the passes run on other threads.
 */
#include "ui/LiveEditing.h"

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "io/XmlDocument.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"
#include "ui/EditHistory.h"
#include "ui/EditorsPanel.h"
#include "ui/GLWidget.h"
#include "ui/LiveTraceController.h"
#include "ui/MessagesPanel.h"
#include "ui/RaytracingArea.h"
#include "ui/SceneFileWatcher.h"
#include "ui/SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>

// Parts holds references, so the widgets have to outlive this object. The remembered Live Trace
// state is applied last, when the toggled handler and its targets exist: a stored true toggles the
// action and so switches on tracing and watching, while a stored false changes nothing and emits
// nothing.
LiveEditing::LiveEditing(const Parts& p)
    : parts(p), history_(std::make_unique<EditHistory>()),
      live(std::make_unique<LiveTraceController>(p.view)),
      watcher_(std::make_unique<SceneFileWatcher>()) {
    editorsPanel = new EditorsPanel(p.view.document(), *history_, &p.window);
    p.window.addDockWidget(Qt::RightDockWidgetArea, editorsPanel);
    editorsPanel->hide();
    // A third of the window wide when it first comes into view.
    connect(editorsPanel, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // The signal also comes when the panel is hidden, and again at later showings. The flag
        // lets the sizing happen once, so a width the user has dragged since is kept.
        if (!visible || sizedEditors)
            return;
        sizedEditors = true;
        // Once it is laid out: a dock being shown takes no size yet.
        QTimer::singleShot(0, this, [this] {
            QMainWindow& w = parts.window;
            // The views keep their room: the window grows for the panel
            // where the screen has some to spare.
            const int wanted = 22 * w.fontMetrics().averageCharWidth() * 2;
            // Room is what the central widget can give up before its minimum. With an average
            // character of 7 pixels, wanted is 22 * 7 * 2 = 308; a window 1200 wide over a minimum
            // of 1000 has room for 200, so it grows by 108 to 1308 if the screen is that wide. The
            // dock is then asked to take the larger of 308 and 1308 / 3 = 436.
            const int room = w.width() - w.centralWidget()->minimumSizeHint().width();
            if (room < wanted && w.screen()) {
                const QRect screen = w.screen()->availableGeometry();
                w.resize(std::min(w.width() + wanted - room, screen.width()), w.height());
            }
            w.resizeDocks({editorsPanel}, {std::max(wanted, w.width() / 3)}, Qt::Horizontal);
        });
    });
    // Gives the history a way to stop a running pass. The lambda looks up live when it is called,
    // so it must not be called once the destructor has reset live.
    history_->setHold([this] { live->holdStill(); });
    createActions();
    connectPreview();
    connectView();
    // The kind of change goes through as an int because the header only forward-declares
    // EditHistory and so cannot name its nested enum; edited() casts it back.
    connect(history_.get(), &EditHistory::edited, this,
            [this](EditHistory::Change what, bool bySliders) { edited(int(what), bySliders); });
    connect(watcher_.get(), &SceneFileWatcher::changed, this, &LiveEditing::readAgain);
    connect(watcher_.get(), &SceneFileWatcher::vanished, this, [this](const QString& file) {
        parts.window.statusBar()->showMessage(
            tr("%1 is gone; the scene stays as it is, and the file is followed again once it is "
               "back")
                .arg(QDir::toNativeSeparators(file)),
            10000);
    });
    // Remembered, and off unless it was on when the window last closed.
    liveTraceAct->setChecked(p.settings.liveTrace());
}

// Resetting live runs its destructor, which stops a running pass while the history and the watcher
// still exist.
LiveEditing::~LiveEditing() {
    // Before the view and its scene go.
    live.reset();
}

void LiveEditing::createActions() {
    liveTraceAct = new QAction(tr("&Live Trace"), this);
    liveTraceAct->setObjectName(QStringLiteral("liveTraceAct"));
    liveTraceAct->setCheckable(true);
    liveTraceAct->setShortcut(QKeySequence(tr("Ctrl+L")));
    liveTraceAct->setStatusTip(
        tr("Trace again by itself after every change, coarse to fine, and follow the scene file"));
    // setOn() has to come before followFiles(), which asks the controller whether it is on to
    // choose between the scene's files and an empty list.
    connect(liveTraceAct, &QAction::toggled, this, [this](bool on) {
        parts.settings.setLiveTrace(on);
        live->setOn(on);
        followFiles();
    });

    saveSceneAct = new QAction(tr("Save Scene &As..."), this);
    saveSceneAct->setObjectName(QStringLiteral("saveSceneAct"));
    saveSceneAct->setShortcut(QKeySequence(tr("Ctrl+Shift+S")));
    saveSceneAct->setStatusTip(tr("Write the scene as it stands to a scene file"));
    connect(saveSceneAct, &QAction::triggered, this, [this] { parts.view.saveScene(); });

    // Actions made by the undo stack enable themselves and adapt their text as the stack changes,
    // so nothing here has to update them.
    undoAct = history_->stack().createUndoAction(this, tr("&Undo"));
    undoAct->setObjectName(QStringLiteral("undoAct"));
    undoAct->setShortcut(QKeySequence(tr("Ctrl+Z")));
    redoAct = history_->stack().createRedoAction(this, tr("&Redo"));
    redoAct->setObjectName(QStringLiteral("redoAct"));
    redoAct->setShortcut(QKeySequence(tr("Ctrl+Shift+Z")));
    // The window's shortcuts, also while a panel has the focus.
    for (QAction* a : {liveTraceAct, saveSceneAct, undoAct, redoAct})
        parts.window.addAction(a);
}

void LiveEditing::connectPreview() {
    GLWidget& preview = parts.preview;
    // The two signals bracket a move. The pass is stopped first, so no thread reads the surface
    // while it is being moved, and the history is told of the selection before and after.
    connect(&preview, &GLWidget::surfaceAboutToMove, this, [this] {
        live->holdStill();
        history_->beginMove(parts.preview.selection());
    });
    connect(&preview, &GLWidget::surfaceMoved, this,
            [this] { history_->endMove(parts.preview.selection()); });
    connect(&preview, &GLWidget::structureAboutToBuild, live.get(),
            &LiveTraceController::holdStill);
    connect(&preview, &GLWidget::selectionChanged, this,
            [this] { editorsPanel->setSelection(parts.preview.selection()); });
    connect(&preview, &GLWidget::viewTakenAsCamera, editorsPanel, &EditorsPanel::takeCamera);
    // A drag of a slider is one step, however many moves it makes.
    for (QSlider* s : parts.sliders) {
        connect(s, &QSlider::sliderPressed, this, [this] { history_->setDragging(true); });
        connect(s, &QSlider::sliderReleased, this, [this] { history_->setDragging(false); });
    }
}

void LiveEditing::connectView() {
    RaytracingArea& view = parts.view;
    connect(&view, &RaytracingArea::sceneAboutToChange, live.get(),
            &LiveTraceController::holdStill);
    connect(&view, &RaytracingArea::traceSettingsChanged, live.get(),
            &LiveTraceController::changed);
    // The steps refer to the scene's objects, which an open destroys.
    connect(&view, &RaytracingArea::sceneClearedGL, this, [this] {
        // The editors must let go of the selection for the same reason, since it points to one of
        // those objects.
        history_->clear();
        editorsPanel->setSelection(nullptr);
    });
    connect(&view, &RaytracingArea::sceneFileRead, this, [this](const QString&, bool) {
        // The scene now matches its file, so a change on disk is read without a question until the
        // next edit. The files are followed anew because another scene may bring other meshes and
        // libraries.
        history_->setClean();
        editorsPanel->refresh();
        followFiles();
        // Opening or reading again traces the scene.
        live->changed();
    });
    connect(&view, &RaytracingArea::sceneSaved, this, &LiveEditing::saved);
}

// Mesh and library names are made absolute, so one file reached by different relative names
// compares equal and is listed once. Two elements from the same mesh file therefore add one entry.
// Without a scene file the list is empty.
QStringList LiveEditing::sceneFiles() const {
    const QString scene = parts.view.sceneFile();
    if (scene.isEmpty())
        return {};
    QStringList files{scene};
    const SurfaceList& list = parts.view.document().scene();
    for (const SurfaceList::Element& e : list.elements) {
        if (e.source && !e.source->file.empty())
            files << QFileInfo(QString::fromStdString(e.source->file)).absoluteFilePath();
        if (e.mesh >= 0)
            for (const std::string& library : list.triangleSoups[std::size_t(e.mesh)]->libraries)
                files << QFileInfo(QFile::decodeName(library.c_str())).absoluteFilePath();
    }
    files.removeDuplicates();
    return files;
}

void LiveEditing::followFiles() {
    watcher_->watch(live->isOn() ? sceneFiles() : QStringList());
}

// The question comes before the trial parse, and openScene() comes last, so refusing or a broken
// file leaves the scene and its undo steps untouched.
void LiveEditing::readAgain() {
    if (!live->isOn() || parts.view.isTracing())
        return;
    const QString scene = parts.view.sceneFile();
    if (!history_->isClean() &&
        QMessageBox::question(&parts.window, tr("Scene File Changed"),
                              tr("The scene's files have changed on disk. Read the scene again "
                                 "and drop the changes made in the window?")) != QMessageBox::Yes)
        return;
    // A file that does not parse leaves the scene on screen as it is.
    XmlDocument document;
    // This document serves as a test only and is dropped; openScene() reads the file again. On
    // failure a load status is filled in by hand, so that the report takes the same route into
    // messages as that of a failed load.
    document.open(QFile::encodeName(scene).constData(), "scene");
    if (document.root().isEmpty()) {
        SceneLoadStatus status;
        status.ok = false;
        status.report = document.report();
        status.file = QFile::encodeName(scene).toStdString();
        status.line = document.failure().line;
        status.column = document.failure().column;
        MessageLog report;
        sendReport(status, &report);
        parts.messages.showMessages(scene, report.messages());
        parts.window.statusBar()->showMessage(
            tr("%1 cannot be read; the window keeps the scene it has")
                .arg(QFileInfo(scene).fileName()),
            10000);
        return;
    }
    parts.view.openScene(scene);
}

// The running pass is stopped first, then the view and the editors are told, and the kind of
// change decides what the preview has to do.
void LiveEditing::edited(int what, bool bySliders) {
    live->changed();
    parts.view.sceneEdited();
    editorsPanel->refresh();
    switch (EditHistory::Change(what)) {
    case EditHistory::Change::Placement: {
        // The sliders start from where the selection stands, moving nothing.
        if (!bySliders) {
            // The blockers last to the end of this block. Without them, setting a slider would
            // send valueChanged back to the preview and move the surface again, making an undo
            // into a new edit.
            std::vector<std::unique_ptr<QSignalBlocker>> quiet;
            for (QSlider* s : parts.sliders)
                quiet.push_back(std::make_unique<QSignalBlocker>(s));
            parts.preview.followSelection();
        }
        parts.preview.update();
        break;
    }
    case EditHistory::Change::Camera:
        parts.preview.cameraChanged();
        break;
    case EditHistory::Change::Material:
    case EditHistory::Change::Light:
        parts.preview.update();
        break;
    }
}

// Marking the history clean here keeps a later change on disk from asking about edits that are
// already saved.
void LiveEditing::saved(const QString& path, const QStringList& warnings) {
    history_->setClean();
    // The bytes just written are the known ones: no reading again.
    followFiles();
    // The messages panel is touched only when there are warnings, so a plain save leaves what it
    // shows in place.
    std::vector<Message> said;
    for (const QString& w : warnings)
        said.push_back(Message::aboutFile(path.toStdString(), w.toStdString()));
    if (!said.empty())
        parts.messages.showMessages(path, said);
    parts.window.statusBar()->showMessage(
        tr("Saved the scene as %1").arg(QDir::toNativeSeparators(path)), 5000);
}
