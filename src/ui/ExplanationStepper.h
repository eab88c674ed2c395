#pragma once

#include "render/ExplanationSteps.h"

#include <QList>
#include <QObject>

class ExplanationPanel;
class GLWidget;
class QAction;
class QWidget;
struct PixelExplanation;

/// The lecture: steps through the pixel explained, one ray or shadow ray at a
/// time (ExplanationSteps), the preview drawing only the steps revealed and
/// the panel showing the current one. Page Down (what a presenter's remote
/// sends) moves on, Page Up back, Home to the primary ray alone, End to the
/// whole tree, where a new explanation opens.
///
/// While a pixel is explained the four keys are the window's wherever the
/// focus is, but in an editable text field (a line edit, a text edit that is
/// not read-only, an editable combo box, a spin box), which keeps them for
/// itself; a slider or a list does not take them then. Without an explanation
/// they are every widget's own again.
class ExplanationStepper : public QObject {
    Q_OBJECT

public:
    /// Steps within `window`, showing them in `panel` and `preview`; the
    /// actions are the window's.
    ExplanationStepper(QWidget* window, ExplanationPanel* panel, GLWidget* preview);
    ~ExplanationStepper() override;

    /// Next, previous, first and whole tree, for the View menu.
    QList<QAction*> actions() const { return actions_; }
    const ExplanationSteps& steps() const { return steps_; }

    /// A new explanation is shown (after the panel and the preview show it):
    /// the whole tree, nothing picked out.
    void explanationShown(const PixelExplanation* explanation);
    void explanationCleared();

    /// Whether the focus widget keeps the keys for its own editing.
    static bool editsText(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Shows the current step, if `moved`.
    void shown(bool moved);

    QWidget* window_;
    ExplanationPanel* panel_;
    GLWidget* preview_;
    ExplanationSteps steps_;
    QList<QAction*> actions_;
};
