#include "ui/CommandLine.h"

#include <QFileInfo>
#include <QLatin1String>
#include <cstdio>
#include <cstdlib>

CommandLine::CommandLine() {
    parser.setApplicationDescription(tr("Small self-explaining Raytracer"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("scene"), tr("Scene file to open at start."),
                                 QStringLiteral("[SCENE.xml]"));
}

bool CommandLine::asksForInformation(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        const QLatin1String a(argv[k]);
        if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("-?") ||
            a == QLatin1String("--help-all") || a == QLatin1String("-v") ||
            a == QLatin1String("--version"))
            return true;
    }
    return false;
}

void CommandLine::process(const QCoreApplication& app) {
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
    return QFileInfo(positional.first()).absoluteFilePath();
}
