#pragma once

#include "render/PixelExplanation.h"

#include <QDockWidget>
#include <QRgb>
#include <optional>

class ExplanationSteps;
class QAction;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

/// The numbers of the pixel explained last, beside the views: the pixel and
/// its 8-bit value over a swatch of its colour, then its ray tree as an
/// expandable list, a ray's numbers under it and the rays it spawned below
/// those, each ray marked with its colour in the preview. Choosing a line
/// tells which ray (or which of its shadow rays) it is about, so the preview
/// can pick that segment out. Hidden by its close button until the next
/// explanation.
///
/// In a lecture the header says which step is shown ("Step K of N") and the
/// step's line is chosen and unfolded, its formulas below the list. Its small
/// toolbar and its list's context menu export the diagram (SVG), the preview
/// with the tree (PNG) and the JSON, and copy the text, as Ctrl+C does.
class ExplanationPanel : public QDockWidget {
    Q_OBJECT

public:
    explicit ExplanationPanel(QWidget* parent = nullptr);

    /// Lists `explanation`, which must outlive the listing (until clear() or
    /// the next showExplanation), and brings the panel into view. With a
    /// reference image's colour at the pixel, the header shows it beside the
    /// traced one.
    void showExplanation(const PixelExplanation& explanation,
                         std::optional<QRgb> reference = std::nullopt);
    /// The reference's colour at the pixel listed (none: no reference); the
    /// header says it from now on.
    void showReferenceColour(std::optional<QRgb> reference);
    void clear();
    QTreeWidget* tree() const { return list; }

    /// The share of the list's width the value column keeps at least.
    static constexpr double kValueShare = 0.55;
    /// Shows the current step of `steps`, which are those of the explanation
    /// listed: "Step K of N" in the header, the step's line chosen, unfolded
    /// and in view, its formulas below the list.
    void showStep(const ExplanationSteps& steps);
    /// "Step K of N" while an explanation is listed; empty otherwise.
    QString stepText() const;
    /// The formulas of the ray or shadow ray of the line chosen, as shown
    /// below the list, one "label: value" a line.
    QString formulaText() const;
    /// Puts the explanation's whole text on the clipboard, as rtrender prints it.
    void copyText() const;

    enum class Export { Diagram, Preview, Json };

signals:
    /// A line about `ray` was chosen: about its shadow ray to light `light`,
    /// or about the ray itself when `light` is -1. Null when nothing is chosen.
    void rayChosen(const ExplainedRay* ray, int light);
    /// The toolbar or the context menu asks for the explanation in a file.
    void exportRequested(ExplanationPanel::Export what);

protected:
    /// Ctrl+C in the list copies the whole text, not the line; a resized list
    /// fits its columns again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chosen(QTreeWidgetItem* item);
    /// The label column as wide as its labels within its share, the values
    /// in the rest, the rows as tall as their wrapped text.
    void fitColumns();
    void createActions();
    /// The formula lines about `ray` (and its shadow ray `light`), below the list.
    void showFormulas(const ExplainedRay* ray, int light);
    /// The pixel, a swatch of its colour and its 8-bit value, and the same of
    /// the reference when there is one.
    QString headerText() const;

    QLabel* header = nullptr;
    QLabel* stepLabel = nullptr;
    QTreeWidget* list = nullptr;
    QLabel* formulaLabel = nullptr;
    QList<QAction*> exportActions;
    QAction* copyAct = nullptr;
    const PixelExplanation* shown = nullptr;
    std::optional<QRgb> referenceColour;
};
