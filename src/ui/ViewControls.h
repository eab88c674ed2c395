#pragma once

#include "render/RenderView.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;

/// The group box "See the work": the view the next trace produces, the legend
/// of the last false-colour image, and whether the preview draws the chosen
/// accelerator's structure, down to which depth, with what it draws. Its
/// widgets carry their field names as object names.
class ViewControls : public QGroupBox {
    Q_OBJECT

public:
    explicit ViewControls(QWidget* parent = nullptr);

    RenderView view() const;
    /// Shows `view` as chosen, without telling anyone (viewChosen is the user's).
    void setView(RenderView view);
    QString scaleText() const;
    QString structureText() const;

    /// The deepest level the depth control offers, the root at 0: the
    /// kd-tree stops at 8 + 1.3 log2 of its primitives, 34 for a million.
    static constexpr int kMaxStructureDepth = 40;
    static constexpr int kInitialStructureDepth = 3;

public slots:
    /// Shows what the colours of the image stand for; empty for the shaded image.
    void showScale(const QString& legend);
    /// Shows what the preview draws of the structure; empty when nothing.
    void showStructure(const QString& description);

signals:
    void viewChosen(RenderView view);
    void structureShown(bool shown);
    void structureDepthChanged(int depth);

private:
    void showLegend();

    QComboBox* viewComboBox = nullptr;
    QCheckBox* showStructureCheckBox = nullptr;
    QComboBox* structureDepthComboBox = nullptr;
    /// What the image's colours and the structure drawn stand for, a line
    /// each when there is something to say.
    QLabel* legendLabel = nullptr;
    QString scale;
    QString structure;
};
