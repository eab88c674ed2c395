#pragma once

#include "render/RenderProgress.h"

#include <memory>

class QProgressDialog;

/// Reports a render through a modal progress dialog without parent: range 0 to
/// the image width, one value per column, cancelled by its button, the GUI kept
/// alive by processing pending events once per column. A caller may also end the
/// render early through abort() (the window is closing).
class ProgressDialogReporter : public RenderProgress {
public:
    ProgressDialogReporter();
    ~ProgressDialogReporter() override;

    void begin(int maximum, const char* label) override;
    void setValue(int value) override;
    bool wasCanceled() const override;
    void processEvents() override;
    void end() override;

    /// Makes the next wasCanceled() true, as if the dialog had been cancelled.
    void abort() { aborted_ = true; }
    bool aborted() const { return aborted_; }
    /// The dialog while a render runs, else null.
    QProgressDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<QProgressDialog> dialog_;
    bool aborted_ = false;
};
