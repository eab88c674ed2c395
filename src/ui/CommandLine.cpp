/*
 * Reduces the program's arguments to at most one scene path and answers help and version requests.
 * process ends the program on an error, while parse stores the message and returns false; both
 * share checkPositional. scenePath reads the parser's result, so one of them must run first.
 */
#include "ui/CommandLine.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

CommandLine::CommandLine() {
    parser.setApplicationDescription(
        tr("Small self-explaining Raytracer: opens an XML scene in an OpenGL preview, ray traces "
           "it and shows the rays of each pixel."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("scene"), tr("Scene file to open at start."),
                                 QStringLiteral("[SCENE.xml]"));
}

void CommandLine::answerWithoutDisplay(int argc, char** argv) {
    // Qt allows one application object at a time; this one is destroyed on return, before the real
    // one may be created.
    QCoreApplication console(argc, argv);
    CommandLine commandLine;
    QCommandLineParser& parser = commandLine.parser;
    // parse only records the options; process is what prints the answer and exits.
    if (parser.parse(console.arguments()) &&
        (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))))
        parser.process(console);
}

void CommandLine::process(const QCoreApplication& app) {
    // This call exits by itself on help, version or a malformed option, so only the positional
    // count is left to check.
    parser.process(app);
    if (!checkPositional()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
}

bool CommandLine::parse(const QStringList& arguments) {
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    return checkPositional();
}

bool CommandLine::checkPositional() {
    if (parser.positionalArguments().size() > 1) {
        error = tr("At most one scene file can be given.");
        return false;
    }
    return true;
}

QString CommandLine::scenePath() const {
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || positional.first().isEmpty())
        return QString();
    // A relative path is resolved against the working directory at the time of this call.
    return QFileInfo(positional.first()).absoluteFilePath();
}
