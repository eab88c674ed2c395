#pragma once

#include "render/Legend.h"

#include <QWidget>

/// One legend in the window, drawn from the same Legend model and by the same
/// LegendPainter as rtrender's strip, in the widget's own font. Its height is
/// fixed by the font, whatever the legend holds, so that a new legend moves
/// nothing around it: a legend that needs more room is drawn smaller to fit.
/// An empty legend draws nothing.
class LegendWidget : public QWidget {
    Q_OBJECT

public:
    explicit LegendWidget(QWidget* parent = nullptr);

    const Legend& legend() const { return shown; }
    void setLegend(const Legend& legend);
    void clear() { setLegend(Legend()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// The height for the widget's font: a title line, the colour bar and its numbers.
    int fixedHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Legend shown;
};
