#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

/// Keeps everything the toolkit and the OpenGL driver would write (settings,
/// runtime sockets, shader and font caches) out of the home directory. Called
/// before the application object exists.
inline void prepareUiTestEnvironment() {
    static QTemporaryDir scratch;
    QStandardPaths::setTestModeEnabled(true);
    const QString root = scratch.path();
    // Test mode alone would put its files below the real home (~/.qttest).
    qputenv("HOME", QFile::encodeName(root));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       root + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       root + QStringLiteral("/settings"));
    QDir(root).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(root).mkpath(QStringLiteral("cache"));
    QDir(root).mkpath(QStringLiteral("config"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

/// Forgets what the window remembered (sizes, views, panels, options), so
/// that the next window starts as a first start does.
inline void forgetWindowSettings() {
    QSettings(QStringLiteral("Raytracing"), QStringLiteral("Application Example")).clear();
}

/// Whether this platform can give an OpenGL context at all (not under the
/// offscreen platform, nor without a display).
inline bool openGLAvailable() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    return context.makeCurrent(&surface);
}

/// The test entry: environment first, then the application, then the tests.
#define RT_UI_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv) {                                                              \
        prepareUiTestEnvironment();                                                                \
        QApplication app(argc, argv);                                                              \
        /* A test closes windows without an event loop to end. */                                  \
        app.setQuitOnLastWindowClosed(false);                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

/// Every pixel of `image` equals `rgb` (alpha ignored).
inline bool allPixels(const QImage& image, QRgb rgb) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffffu) != (rgb & 0xffffffu))
                return false;
    return true;
}

/// Every pixel of column `x` equals `rgb`.
inline bool columnIs(const QImage& image, int x, QRgb rgb) {
    for (int y = 0; y < image.height(); ++y)
        if ((image.pixel(x, y) & 0xffffffu) != (rgb & 0xffffffu))
            return false;
    return true;
}
