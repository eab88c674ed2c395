#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QWidget;
class GLWidget;

/// Presentation mode, for a room with a projector: the window full screen, the
/// controls below the pictures collapsed to a strip (Raytrace, the controls
/// on demand, the way out), the panels' type, the legends' and the status
/// bar's larger by a chosen factor, and the preview's lines wide enough to
/// read from the back row. F11 (its action) turns it on and off; Esc also
/// leaves it. Everything it changes it puts back as it was.
class PresentationMode : public QObject {
    Q_OBJECT

public:
    /// For `window`, whose `controls` it collapses and whose `preview` it
    /// draws boldly; `enlarged` are the widgets whose type grows besides the
    /// window's panels (found when the mode begins, so panels added later
    /// grow too).
    PresentationMode(QMainWindow* window, QWidget* controls, GLWidget* preview,
                     const QList<QWidget*>& enlarged, double textScale);

    /// The View menu's entry, checkable, F11.
    QAction* action() const { return toggle; }
    /// The menu of the type's factors, 1x to 3x.
    QMenu* textSizeMenu() const { return sizes; }
    /// The strip that stands for the controls while presenting; the caller
    /// places it where the controls are.
    QWidget* strip() const { return strip_; }

    bool isOn() const { return on; }
    double textScale() const { return scale; }
    /// The factors offered.
    static constexpr double kScales[] = {1.0, 1.5, 2.0, 2.5, 3.0};

public slots:
    void setOn(bool on);
    void setTextScale(double factor);

signals:
    /// The strip's Raytrace button was pressed.
    void raytraceRequested();

private:
    void enter();
    void leave();
    void enlargeType();
    void restoreType();

    QMainWindow* window;
    QWidget* controls;
    GLWidget* preview;
    QList<QWidget*> extra;
    QAction* toggle = nullptr;
    QAction* escape = nullptr;
    QMenu* sizes = nullptr;
    QActionGroup* sizeGroup = nullptr;
    QWidget* strip_ = nullptr;
    bool on = false;
    double scale = 1.5;

    /// What presenting changed, to put back.
    struct Saved {
        QPointer<QWidget> widget;
        bool ownFont = false;
        QFont font;
    };
    QList<Saved> fonts;
    QRect normalGeometry;
    Qt::WindowStates normalState;
    bool controlsShown = true;
};
