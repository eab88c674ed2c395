#pragma once

#include "ui/ExplanationPanel.h"

#include <QObject>
#include <QString>

class GLWidget;
class RaytracingArea;
class QWidget;

/// The pixel explained, in a file: the diagram of its tree (SVG, for a slide),
/// the preview as it shows the tree now (PNG) or the explanation as JSON, each
/// file written whole or not at all (AtomicFile).
class ExplanationExport : public QObject {
    Q_OBJECT

public:
    ExplanationExport(RaytracingArea* view, GLWidget* preview, QWidget* parent);

    /// Writes `what` of the explanation shown to `path`; why it could not, or
    /// empty.
    QString save(ExplanationPanel::Export what, const QString& path) const;
    /// Asks for the file (in the folder of the file chosen last), then saves;
    /// a failure is told in a message box.
    void ask(ExplanationPanel::Export what);

private:
    RaytracingArea* view_;
    GLWidget* preview_;
    QWidget* parent_;
};
