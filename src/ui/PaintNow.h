#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

/// Repaints `w` and puts the frame on screen before returning. In a window that
/// holds an OpenGL widget, Qt turns a repaint that follows the previous frame by
/// less than one refresh interval into a posted update request (and an OpenGL
/// widget is not even painted until then); delivering just that request here
/// composes the frame at once without running any other pending event.
inline void paintNow(QWidget* w) {
    w->repaint();
    if (QWidget* top = w->window())
        QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
}
