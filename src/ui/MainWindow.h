#pragma once

#include <QMainWindow>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class GLWidget;
class RaytracingArea;

/// The main window: the preview and the image view side by side, the six
/// sliders and the Actions panel below, menus and status bar. Wires every
/// control to the two views; holds no scene data itself. Widgets carry their
/// field names as object names.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();

    RaytracingArea* view() const { return raytracingArea; }
    GLWidget* preview() const { return glWidget; }

public slots:
    void about();
    void setImageSize();
    void setRecursionDepth();

signals:
    void updateImageSizeRT(int size);
    void updateRecursionDepthRT(int depth);

protected:
    /// Closing proceeds as usual; a running trace is ended first.
    void closeEvent(QCloseEvent* event) override;

private:
    void createStatusBar();
    void createSliders();
    void createMainFrame();
    void createActions();
    void createMenus();
    void readsettings();
    QSlider* createSlider(int min, int max);
    /// The field's value when it is a whole number in 1..maximum; 0 when it is
    /// to be ignored (silently below 1, with a status message above maximum).
    int boundedValue(const QLineEdit* edit, int maximum, const QString& what);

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
};
