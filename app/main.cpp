#include "ui/CommandLine.h"
#include "ui/MainWindow.h"

#include <QApplication>

namespace {
void setVersion() {
#ifdef RT_VERSION
    // --version prints "raytracer <version>": the program's name and this.
    QCoreApplication::setApplicationVersion(QStringLiteral(RT_VERSION));
#endif
}
} // namespace

int main(int argc, char* argv[]) {
    if (CommandLine::asksForInformation(argc, argv)) {
        // No window system is needed to print help or the version.
        QCoreApplication app(argc, argv);
        setVersion();
        CommandLine().process(app);
    }
    QApplication app(argc, argv);
    setVersion();
    CommandLine commandLine;
    commandLine.process(app);
    MainWindow window;
    window.show();
    if (!commandLine.scenePath().isEmpty())
        window.openSceneFile(commandLine.scenePath());
    return app.exec();
}
