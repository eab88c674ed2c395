#include "ui/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#ifndef RT_VERSION
#define RT_VERSION "unknown"
#endif

namespace {

/// The program's own options. The toolkit's (-platform, -display, -style ...)
/// are not among them: QApplication takes those out of the arguments first.
void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        "Small self-explaining Raytracer: opens an XML scene in an OpenGL preview, ray traces "
        "it and shows the rays of each pixel.");
    parser.addHelpOption();
    parser.addVersionOption();
}

/// Answers --help and --version before the window system is opened, so that
/// both work without a display. An argument this console parse rejects may be
/// one of the toolkit's, which only QApplication removes, so a failure here is
/// left to the parse that follows it.
void answerWithoutDisplay(int argc, char* argv[]) {
    QCoreApplication console(argc, argv);
    QCommandLineParser parser;
    describeOptions(parser);
    if (parser.parse(console.arguments()) && (parser.isSet("help") || parser.isSet("version")))
        parser.process(console); // prints the answer and exits
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationVersion(RT_VERSION);
    answerWithoutDisplay(argc, argv);

    QApplication app(argc, argv);
    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);

    MainWindow window;
    window.show();
    return app.exec();
}
