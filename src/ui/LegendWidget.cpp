#include "ui/LegendWidget.h"

#include "render/LegendPainter.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

LegendWidget::LegendWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void LegendWidget::setLegend(const Legend& legend) {
    shown = legend;
    setToolTip(QString::fromStdString(legend.title));
    update();
}

int LegendWidget::fixedHeight() const {
    // The tallest of the usual legends: a one-line title over a bar with numbers.
    Legend typical;
    typical.title = "title";
    typical.bar = Legend::ColourBar{{0xff000000}, {{0.0, "0"}}};
    return LegendPainter(font()).height(typical, 1 << 16);
}

QSize LegendWidget::sizeHint() const {
    return QSize(LegendPainter::kMinimumWidth, fixedHeight());
}

QSize LegendWidget::minimumSizeHint() const {
    return QSize(0, fixedHeight());
}

void LegendWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void LegendWidget::paintEvent(QPaintEvent*) {
    if (shown.isEmpty() || width() <= 0)
        return;
    const LegendPainter legendPainter(font());
    QPainter painter(this);
    const int needed = legendPainter.height(shown, width());
    if (needed <= height()) {
        legendPainter.paint(painter, rect(), shown);
        return;
    }
    // Smaller, all of it: laid out wider by as much as it is shrunk, it needs
    // no more rows than at the widget's width, so it fits the height.
    const double scale = double(height()) / double(needed);
    painter.scale(scale, scale);
    legendPainter.paint(painter, QRect(0, 0, int(double(width()) / scale), needed), shown);
}
