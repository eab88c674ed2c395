#pragma once

#include <QByteArray>
#include <QGuiApplication>

/// Makes this test process a Qt GUI application on the offscreen platform,
/// once, for tests that draw text (Qt gives fonts only to a GUI application)
/// without a display. It lives until the process exits, and is destroyed
/// then, so that the font system's memory is given back.
inline void ensureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "unit_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
}
