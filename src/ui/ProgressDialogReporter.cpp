/*
 * Drives a QProgressDialog that exists only from begin() to end(), hence the null checks.
 */
#include "ui/ProgressDialogReporter.h"

#include <QCoreApplication>
#include <QProgressDialog>

ProgressDialogReporter::ProgressDialogReporter(QWidget* window) : window_(window) {}

// Defaulted here because unique_ptr needs the complete QProgressDialog type to delete it.
ProgressDialogReporter::~ProgressDialogReporter() = default;

void ProgressDialogReporter::begin(int maximum, const char* label) {
    dialog_ = std::make_unique<QProgressDialog>(window_);
    dialog_->setLabelText(QString::fromUtf8(label));
    dialog_->setRange(0, maximum);
    dialog_->setModal(false);
}

void ProgressDialogReporter::setValue(int value) {
    if (dialog_)
        dialog_->setValue(value);
}

bool ProgressDialogReporter::wasCanceled() const {
    // The flag lives outside the dialog, so an abort still counts after end() and through a later
    // begin().
    return aborted_ || (dialog_ && dialog_->wasCanceled());
}

void ProgressDialogReporter::processEvents() {
    QCoreApplication::processEvents();
}

void ProgressDialogReporter::end() {
    dialog_.reset();
}
