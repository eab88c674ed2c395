#pragma once

#include "render/RenderView.h"

#include <QGroupBox>

class QComboBox;
class QLabel;

/// The group box "See the work": the view the next trace produces and the
/// legend of the last false-colour image. Its widgets carry their field names
/// as object names.
class ViewControls : public QGroupBox {
    Q_OBJECT

public:
    explicit ViewControls(QWidget* parent = nullptr);

    RenderView view() const;
    QString scaleText() const;

public slots:
    /// Shows what the colours of the image stand for; empty for the shaded image.
    void showScale(const QString& legend);

signals:
    void viewChosen(RenderView view);

private:
    QComboBox* viewComboBox = nullptr;
    QLabel* viewScaleLabel = nullptr;
};
