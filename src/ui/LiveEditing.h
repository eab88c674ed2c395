#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class EditHistory;
class EditorsPanel;
class GLWidget;
class LiveTraceController;
class MessagesPanel;
class QAction;
class QMainWindow;
class QSlider;
class RaytracingArea;
class SceneFileWatcher;
class SettingsStore;

/// Changing the scene in the window and seeing it: Live Trace (the Action
/// menu's, Ctrl+L, remembered), the scene file followed on disk while it is
/// on, the editors panel, undo and redo of every edit (Ctrl+Z, Ctrl+Shift+Z,
/// the sliders' moves included), the preview's view taken as camera, and
/// "Save Scene As" (Ctrl+Shift+S). Made by the main window, which puts the
/// actions in its menus and the panel in its View menu, and owned by it
/// ahead of its widgets, so that a live trace stops before the scene goes.
class LiveEditing : public QObject {
    Q_OBJECT

public:
    struct Parts {
        QMainWindow& window;
        RaytracingArea& view;
        GLWidget& preview;
        MessagesPanel& messages;
        SettingsStore& settings;
        std::vector<QSlider*> sliders;
    };

    explicit LiveEditing(const Parts& parts);
    ~LiveEditing() override;

    QAction* liveTraceAction() const { return liveTraceAct; }
    QAction* saveSceneAction() const { return saveSceneAct; }
    QAction* undoAction() const { return undoAct; }
    QAction* redoAction() const { return redoAct; }
    EditorsPanel* editors() const { return editorsPanel; }
    EditHistory& history() const { return *history_; }
    LiveTraceController& liveTrace() const { return *live; }
    SceneFileWatcher& watcher() const { return *watcher_; }

private:
    void createActions();
    void connectPreview();
    void connectView();
    /// The files the scene was read from: the scene file, its meshes and
    /// their libraries.
    QStringList sceneFiles() const;
    /// Follows the scene's files while Live Trace is on.
    void followFiles();
    /// A file of the scene changed on disk: read the scene again, unless the
    /// window's edits would be lost and the user keeps them, or the file does
    /// not parse (the scene stays, and the messages panel says why).
    void readAgain();
    /// After an edit, undo or redo: everything that shows the scene follows.
    void edited(int what, bool bySliders);
    void saved(const QString& path, const QStringList& warnings);

    Parts parts;
    std::unique_ptr<EditHistory> history_;
    std::unique_ptr<LiveTraceController> live;
    std::unique_ptr<SceneFileWatcher> watcher_;
    EditorsPanel* editorsPanel = nullptr;
    bool sizedEditors = false;
    QAction* liveTraceAct = nullptr;
    QAction* saveSceneAct = nullptr;
    QAction* undoAct = nullptr;
    QAction* redoAct = nullptr;
};
