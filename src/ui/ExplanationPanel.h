#pragma once

#include "render/PixelExplanation.h"

#include <QDockWidget>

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
class ExplanationPanel : public QDockWidget {
    Q_OBJECT

public:
    explicit ExplanationPanel(QWidget* parent = nullptr);

    /// Lists `explanation`, which must outlive the listing (until clear() or
    /// the next showExplanation), and brings the panel into view.
    void showExplanation(const PixelExplanation& explanation);
    void clear();
    QTreeWidget* tree() const { return list; }

    /// The share of the list's width the value column keeps at least.
    static constexpr double kValueShare = 0.55;

signals:
    /// A line about `ray` was chosen: about its shadow ray to light `light`,
    /// or about the ray itself when `light` is -1. Null when nothing is chosen.
    void rayChosen(const ExplainedRay* ray, int light);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chosen(QTreeWidgetItem* item);
    /// The label column as wide as its labels within its share, the values
    /// in the rest, the rows as tall as their wrapped text.
    void fitColumns();

    QLabel* header = nullptr;
    QTreeWidget* list = nullptr;
};
