// docshots: the window's pictures for the documents, taken from the real
// MainWindow driven as a user drives it (docshots/ShotWindow.h), one named
// recipe per picture (docshots/*.cpp). Run under a virtual display by
// scripts/make-doc-images; not installed.
//
//   docshots --list                          the recipes, one a line
//   docshots [--scenes DIR] NAME OUTPUT.png  takes one picture
//
// Everything the toolkit would read or write in the home folder (settings,
// the recent scenes, caches) goes to a scratch folder, so a picture depends on
// nothing of the user's.

#include "docshots/Shot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef RT_SOURCE_DIR
#define RT_SOURCE_DIR "."
#endif

namespace {

int usage() {
    std::fprintf(stderr, "usage: docshots --list\n"
                         "       docshots [--scenes DIR] NAME OUTPUT.png\n");
    return 2;
}

void useScratchHome(const QString& root) {
    qputenv("HOME", QFile::encodeName(root));
    for (const char* sub : {"config", "cache", "data", "runtime"})
        QDir(root).mkpath(QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + "/config");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + "/config");
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<Shot> shots = Shot::all();
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Shot& s : shots)
            std::printf("%-28s %s\n", s.name, s.subject);
        return 0;
    }
    QString scenes = QStringLiteral(RT_SOURCE_DIR "/scenes");
    int at = 1;
    if (argc > at + 1 && std::strcmp(argv[at], "--scenes") == 0) {
        scenes = QString::fromLocal8Bit(argv[at + 1]);
        at += 2;
    }
    if (argc != at + 2)
        return usage();
    const Shot* shot = nullptr;
    for (const Shot& s : shots)
        if (std::strcmp(s.name, argv[at]) == 0)
            shot = &s;
    if (!shot) {
        std::fprintf(stderr, "docshots: no shot named '%s' (docshots --list names them)\n",
                     argv[at]);
        return 2;
    }

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "docshots: no scratch folder\n");
        return 1;
    }
    useScratchHome(scratch.path());
    QApplication app(argc, argv);
    // One look whatever the desktop's settings; no blinking text cursor.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setCursorFlashTime(0);
    app.setQuitOnLastWindowClosed(false);

    const QImage picture = shot->take(QDir(scenes).absolutePath());
    const QString output = QString::fromLocal8Bit(argv[at + 1]);
    if (picture.isNull() || !picture.save(output, "PNG", 0)) {
        std::fprintf(stderr, "docshots: could not write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("docshots: wrote %s (%dx%d)\n", qPrintable(output), picture.width(),
                picture.height());
    return 0;
}
