#pragma once

#include "render/Legend.h"
#include "ui/ReferenceView.h"

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QLabel;
class QMainWindow;
class ExplanationPanel;
class LegendStrip;
class RaytracingArea;

/// The window's side of comparing the traced image with a reference image:
/// "Compare With Image..." (for the file menu), the four ways of showing the
/// two (for the View menu: the traced image, the reference, the difference,
/// the swipe; Ctrl+1 to Ctrl+4, enabled while a reference is held), the
/// figures in the status bar, the difference's legend under the image while
/// the difference is shown (the view's own legend otherwise), and the
/// reference's colour in the explanation's header. Without a reference the
/// window shows and does what it did without these controls.
class CompareControls : public QObject {
    Q_OBJECT

public:
    /// Adds its figures to `window`'s status bar (hidden while there is no
    /// reference) and takes the image legends to `legends` from `view`: the
    /// caller connects nothing of the view's legendChanged itself.
    CompareControls(QMainWindow* window, RaytracingArea* view, LegendStrip* legends,
                    ExplanationPanel* panel);

    QAction* compareAction() const { return compareAct; }
    /// Traced, Reference, Difference, Swipe: one checked at a time.
    QList<QAction*> modeActions() const { return modes; }
    QLabel* figuresLabel() const { return figures; }

public slots:
    /// Takes the image file at `path` as the reference, asking with a file
    /// dialog when `path` is null. An image that cannot be read or has
    /// another size is refused in a message box that says why; refused with a
    /// status-bar message while a trace runs. True when the image was taken.
    bool compareWith(const QString& path = QString());

private:
    void createModeActions();
    /// The view's own legend, shown unless the difference is.
    void viewLegendChanged(const Legend& legend);
    /// The legend under the image for the mode shown.
    void showLegend();
    void showFigures();
    /// The actions, the figures and the header follow a reference taken or gone.
    void referenceChanged();
    void modeChanged(ReferenceView::Mode mode);
    /// The reference's colour at the pixel explained, for the panel's header.
    void showReferenceColour();

    QMainWindow* window;
    RaytracingArea* view;
    ReferenceView& reference;
    LegendStrip* legends;
    ExplanationPanel* panel;
    QAction* compareAct = nullptr;
    QActionGroup* modeGroup = nullptr;
    QList<QAction*> modes;
    QLabel* figures = nullptr;
    Legend viewLegend;
};
