#include "ui/ControlsScrollArea.h"

#include <QScrollBar>
#include <algorithm>

ControlsScrollArea::ControlsScrollArea(QWidget* controls, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("controlsScrollArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(controls->sizePolicy());
    setWidget(controls);
    // The window's background shows through, as it did behind the controls.
    viewport()->setAutoFillBackground(false);
    controls->setAutoFillBackground(false);
    // The scroll bar comes and goes with the width: the height follows it.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
}

int ControlsScrollArea::neededHeight(int controlsHeight) const {
    // Only once laid out: before, the width is a placeholder, and a window
    // sized to a bar it never shows would open taller than asked.
    const bool scrolls = isVisible() && widget() && width() < widget()->minimumSizeHint().width();
    return controlsHeight + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0);
}

QSize ControlsScrollArea::sizeHint() const {
    const QSize inner = widget() ? widget()->sizeHint() : QSize();
    return QSize(inner.width(), neededHeight(inner.height()));
}

QSize ControlsScrollArea::minimumSizeHint() const {
    const QSize inner = widget() ? widget()->minimumSizeHint() : QSize();
    return QSize(std::min(kLeastWidth, inner.width()), neededHeight(inner.height()));
}
