#pragma once

#include "ui/MainWindow.h"

#include <QImage>
#include <QSize>
#include <QString>

class GLWidget;
class RaytracingArea;

/// The real main window, driven as a user drives it, for a picture that shows
/// what the program does: everything goes through the window's public slots,
/// its controls and mouse events (QTest), never past them. Without a window
/// manager the window is placed and sized here, and the picture waits until
/// the window and its preview have drawn what was asked.
class ShotWindow {
public:
    /// A window of `size` pixels; scenes are named relative to `scenes`.
    ShotWindow(const QString& scenes, const QSize& size);

    MainWindow& main() { return window; }
    RaytracingArea& view() const;
    GLWidget& preview() const;

    /// Opens a scene file of the scenes folder (or an absolute path).
    void open(const QString& scene);
    /// Types into a field and presses its button, as a user sets it.
    void setImageSize(int side);
    void setRecursionDepth(int depth);
    void setSamples(int perSide);
    /// Chooses an item of a combo box by its text, as a user picks it:
    /// "AABB-Tree", "KD-Tree" ... for the accelerator, "Normal", "Cost" ...
    /// for the view.
    void chooseAccelerator(const QString& label);
    void chooseView(const QString& label);
    /// Ticks "Show structure" and picks the depth drawn.
    void showStructure(int depth);
    /// Types into the "Cost scale" field ("auto" or a number) and presses Return.
    void setCostScale(const QString& text);
    /// Triggers the View menu's entry named `action` (an object name:
    /// "presentationAct", "keepAspectRatioAct", ...), as a click on it does.
    void triggerViewEntry(const char* action);
    /// Presses Raytrace and returns when the trace is done.
    void trace();
    /// Triggers the window's action named `action` (an object name:
    /// "liveTraceAct", "undoAct", ...), as its menu entry or shortcut does.
    void triggerAction(const char* action);
    /// Returns once Live Trace has shown the whole image of the scene as it
    /// stands.
    void waitForLiveTrace();
    /// Presses "Select next Object" `times` times.
    void selectNextObject(int times = 1);
    /// Types `texts` into the editors panel's fields named `field`
    /// ("diffuse", "position", ...) and presses Return, as a user takes a value.
    void editValue(const char* field, const QStringList& texts);
    /// Clicks the middle of pixel (column, row) of the traced image.
    void clickPixel(int column, int row);
    /// Chooses the first line of the explanation panel whose first column
    /// reads `label`, as a click on it does.
    void chooseExplanationLine(const QString& label);
    /// Drags in the preview by (dx, dy) pixels, in steps, as a hand does,
    /// which turns the view about the scene's centre.
    void orbit(int dx, int dy);
    /// Turns the mouse wheel over the preview by `notches` (towards the scene
    /// when positive).
    void zoom(int notches);
    /// Presses `key` as a presenter's remote sends it, to whatever has the
    /// focus in the window, made the active one so that its shortcuts answer.
    void pressKey(Qt::Key key);
    /// Shows the panel named (an object name) through its View menu entry.
    void showPanel(const QString& name);
    /// Saves the traced image to `path`, as "Save Image" does.
    void saveImage(const QString& path);
    /// Takes the image file at `path` as the reference, as "Compare With
    /// Image..." does once the file is chosen.
    void compareWith(const QString& path);
    /// Drags the swipe's divider from where it is to the boundary before
    /// image column `column`, as a hand does.
    void dragDivider(int column);

    /// The window as it stands, once everything asked has been drawn.
    QImage picture();
    /// The part of picture() that holds the widgets named (object names),
    /// with a margin of `margin` pixels within the window.
    QImage picture(const QStringList& widgets, int margin = 6);

    /// Pictures side by side (`across`) or one above the other, `gap` pixels
    /// of the window's background apart, aligned at the top (left).
    static QImage arranged(const QList<QImage>& parts, bool across, int gap = 8);

private:
    QString scenePath(const QString& scene) const;
    /// Lets timers, repaints and the preview's frame catch up for `ms`.
    void settle(int ms = 60);

    QString scenes;
    MainWindow window;
};
