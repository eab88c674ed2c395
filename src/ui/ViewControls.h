#pragma once

#include "render/RenderView.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

/// The group box "See the work": the view the next trace produces, the legend
/// of the last false-colour image, and whether the preview draws the chosen
/// accelerator's structure, down to which depth, with what it draws. Its
/// widgets carry their field names as object names.
class ViewControls : public QGroupBox {
    Q_OBJECT

public:
    explicit ViewControls(QWidget* parent = nullptr);

    RenderView view() const;
    /// The cost scale as its field reads: "auto" (or empty) or a number.
    QString costScaleText() const;
    /// Shows `text` in the cost scale field and takes it as if typed; false
    /// (and the field as it was) when it is neither "auto" nor a number above 0.
    bool setCostScaleText(const QString& text);
    /// The cost at the top of the scale that `text` asks for: 0 for "auto" or
    /// nothing, the number when it is above 0 and finite, -1 for anything else.
    static double costScaleOf(const QString& text);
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
    /// The cost view's scale: its top, or 0 for a scale fitted to each image.
    void costScaleChosen(double top);
    /// What was typed cannot be a scale; `why` says so.
    void refused(const QString& why);

private:
    void showLegend();
    /// The cost scale field is shown with the cost view only.
    void showCostScale();

    QComboBox* viewComboBox = nullptr;
    QCheckBox* showStructureCheckBox = nullptr;
    QComboBox* structureDepthComboBox = nullptr;
    QLabel* costScaleLabel = nullptr;
    QLineEdit* costScaleEdit = nullptr;
    QString costScaleTaken; ///< the field's text last taken
    /// What the image's colours and the structure drawn stand for, in one
    /// line of fixed height (the whole in its tool tip).
    QLabel* legendLabel = nullptr;
    QString scale;
    QString structure;
};
