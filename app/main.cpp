/*
 * Starts the desktop program: arguments that need no window are answered first, then the window
 * opens, with a scene if one was named.
 */
#include "ui/CommandLine.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>

#ifndef RT_VERSION
#define RT_VERSION "unknown"
#endif

int main(int argc, char* argv[]) {
    // --version prints "raytracer <version>": the program's name and this.
    QCoreApplication::setApplicationVersion(RT_VERSION);
    // Has to precede QApplication, whose constructor needs a display.
    CommandLine::answerWithoutDisplay(argc, argv);

    QApplication app(argc, argv);
    CommandLine commandLine;
    commandLine.process(app);
    MainWindow window;
    window.show();
    if (!commandLine.scenePath().isEmpty())
        window.openSceneFile(commandLine.scenePath());
    return app.exec();
}
