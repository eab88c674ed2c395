#pragma once

#include "render/RenderProgress.h"

#include <memory>

class QProgressDialog;
class QWidget;

/// Reports a render through a progress dialog: range 0 to the image width, one
/// value per column, cancelled by its button, the GUI kept alive by processing
/// pending events once per column, and every kPollInterval within a column
/// that takes longer (a deep glass pixel, the ray display's pause per pixel),
/// so that the dialog comes up and its button answers at any depth. The dialog is not modal, so the
/// window it stays in front of still takes its close button (a modal dialog would block it); the
/// window itself keeps its controls from acting meanwhile. A caller may also end the render early
/// through abort() (the window is closing).
class ProgressDialogReporter : public RenderProgress {
public:
    /// The dialog stays in front of `window`'s window, if given.
    explicit ProgressDialogReporter(QWidget* window = nullptr);
    ~ProgressDialogReporter() override;

    void begin(int maximum, const char* label) override;
    void setValue(int value) override;
    bool wasCanceled() const override;
    void processEvents() override;
    void end() override;
    std::chrono::milliseconds pollInterval() const override { return kPollInterval; }

    /// Twenty times a second: the button answers well within a second, and
    /// the events of a long column cost the trace nothing (the calling thread
    /// only hands pixels on) while a column shorter than this is asked only
    /// at its start.
    static constexpr std::chrono::milliseconds kPollInterval{50};

    /// Makes the next wasCanceled() true, as if the dialog had been cancelled.
    void abort() { aborted_ = true; }
    bool aborted() const { return aborted_; }
    /// The dialog while a render runs, else null.
    QProgressDialog* dialog() const { return dialog_.get(); }

private:
    QWidget* window_ = nullptr;
    std::unique_ptr<QProgressDialog> dialog_;
    bool aborted_ = false;
};
