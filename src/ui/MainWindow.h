#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QSlider;
class CompareControls;
class ExplanationPanel;
class ExplanationStepper;
class GLWidget;
class LegendStrip;
class MessagesPanel;
class PresentationMode;
class RecentScenes;
class RaytracingArea;
class SceneSourcePanel;
class SettingsStore;
class ViewControls;
class LiveEditing;

/// The main window: the preview and the image view side by side, the six
/// sliders and the Actions panel below, menus and status bar. Wires every
/// control to the two views; holds no scene data itself. Widgets carry their
/// field names as object names.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    /// Remembers its settings in the program's store.
    MainWindow();
    /// Remembers its settings in `store` (a test's, say).
    explicit MainWindow(std::unique_ptr<SettingsStore> store);
    ~MainWindow() override;

    RaytracingArea* view() const { return raytracingArea; }
    GLWidget* preview() const { return glWidget; }
    /// Opens the scene file at `path` (one given on the command line, dropped on
    /// the window or chosen from the recent scenes).
    void openSceneFile(const QString& path);
    /// The scene files opened last, newest first, as the file menu lists them.
    QStringList recentScenes() const;
    /// Lists `panel` in the View menu's panels, after those listed before it;
    /// its entry shows and hides it.
    void addPanelToViewMenu(QDockWidget* panel);
    /// The View menu, whose entries after the panels are the display options.
    QMenu* viewMenu() const { return viewMenu_; }
    /// Live Trace, the editors panel, undo and redo, Save Scene As.
    LiveEditing& live() const { return *liveEditing; }
    PresentationMode* presentationMode() const { return presentation; }

public slots:
    void about();
    void setImageSize();
    void setRecursionDepth();
    void setSamples();
    /// Opens the scene file chosen last again (after it was edited, say).
    void reloadScene();

signals:
    void updateImageSizeRT(int size);
    void updateRecursionDepthRT(int depth);
    void updateSamplesRT(int samples);

protected:
    /// Closing proceeds as usual; a running trace is ended first, and the
    /// window's place and size are written to the settings store.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    /// Keeps the Raytrace shortcut for the window in widgets that would take
    /// its keys for themselves (Ctrl+X is Cut in a text field).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createStatusBar();
    void createSliders();
    void createMainFrame();
    void createActions();
    void createMenus();
    /// The View menu's options, after the panels, each as remembered.
    void createViewOptions();
    QAction* addViewOption(const QString& text, const QString& tip, const char* name, bool on);
    void readsettings();
    void writeSettings();
    /// The image size, depth, samples, accelerator and view remembered, shown
    /// in their fields and in force; what was never remembered stays as at start.
    void restoreTraceSettings();
    /// The specified actions: the buttons, fields and boxes in their grid.
    QGroupBox* createActionsBox();
    /// The supersampling field, in a box of its own below the actions.
    QGroupBox* createSamplesBox();
    /// Wiring beyond the window's 31 connections: the samples field, Enter in
    /// the fields, reload and recent scenes, the selection in the status bar,
    /// sliders back at rest for a new scene, controls held still during a trace,
    /// the views.
    void connectAdditions();
    /// Pixel explanations: a click on the traced image explains the pixel in
    /// the explanation panel and draws its rays in the preview; the status bar
    /// names the pixel under the mouse.
    void connectExplanations();
    QSlider* createSlider(int min, int max);
    /// Puts the sliders back where they start (no object is selected then).
    void resetSliders();
    /// The controls below the views act on nothing while a trace runs.
    void setTracing(bool tracing);
    void showSelection(const QString& kind, int index, int count);
    /// A scene file has been read, or failed to: the messages panel and the
    /// recent list follow.
    void sceneFileRead(const QString& path, bool ok);
    /// The scene file among dropped data: the first local file ending in .xml.
    static QString droppedScene(const QMimeData* data);
    /// The field's value when it is a whole number in 1..maximum; 0 when it is
    /// to be ignored: with a status message above maximum, and below 1 or for
    /// what is no whole number only when `refuseAloud` (else silently).
    int boundedValue(const QLineEdit* edit, int maximum, const QString& what,
                     bool refuseAloud = false);

    QSlider* xSlider = nullptr;
    QSlider* ySlider = nullptr;
    QSlider* zSlider = nullptr;
    QSlider* xRotSlider = nullptr;
    QSlider* yRotSlider = nullptr;
    QSlider* zRotSlider = nullptr;
    QPushButton* selectNextButton = nullptr;
    QPushButton* raytraceButton = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* actionMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QMenu* viewMenu_ = nullptr;
    /// Where the panels' entries end and the options begin.
    QAction* viewPanelsEnd = nullptr;
    RaytracingArea* raytracingArea = nullptr;
    GLWidget* glWidget = nullptr;
    QAction* openAct = nullptr;
    QAction* saveAct = nullptr;
    QAction* exitAct = nullptr;
    QAction* renderAct = nullptr;
    QAction* aboutAct = nullptr;
    QAction* aboutQtAct = nullptr;
    QCheckBox* showRaysCheckBox = nullptr;
    QCheckBox* timingCheckBox = nullptr;
    QLineEdit* imageSizeEdit = nullptr;
    QPushButton* setImageSizeButton = nullptr;
    QLineEdit* recursionDepthEdit = nullptr;
    QPushButton* setRecursionDepthButton = nullptr;
    QComboBox* acceleratorComboBox = nullptr;
    QLineEdit* samplesEdit = nullptr;
    QPushButton* setSamplesButton = nullptr;

    QAction* reloadAct = nullptr;
    QAction* timingInStatusBarAct = nullptr;
    QAction* keepAspectRatioAct = nullptr;
    QAction* rayColoursAct = nullptr;
    CompareControls* compare = nullptr;
    PresentationMode* presentation = nullptr;
    QWidget* controlsArea = nullptr;
    RecentScenes* recent = nullptr;
    QWidget* interactionBox = nullptr;
    QLabel* selectionLabel = nullptr;
    MessagesPanel* messagesPanel = nullptr;
    ViewControls* viewControls = nullptr;
    LegendStrip* legendStrip = nullptr;
    ExplanationPanel* explanationPanel = nullptr;
    ExplanationStepper* stepper = nullptr;
    SceneSourcePanel* sourcePanel = nullptr;
    QLabel* pixelLabel = nullptr;
    QPointer<QWidget> focusBeforeTrace;
    const std::unique_ptr<SettingsStore> settings;
    /// Live Trace, the editors, undo and Save Scene As: owned here, so that
    /// it goes before the widgets (and the scene) do.
    std::unique_ptr<LiveEditing> liveEditing;
    /// Puts the live editing's actions into the menus and its panel into
    /// the View menu.
    void addLiveEditing();
};
