#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

/// The desktop program's command line: --help, --version and, optionally, the
/// scene file to open at start (`raytracer [SCENE.xml]`). Toolkit arguments
/// (-platform and the like) have been taken by the application object before.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    CommandLine();

    /// Whether the arguments ask for --help or --version, which are answered
    /// before any window system is needed (so they work without a display).
    static bool asksForInformation(int argc, char** argv);

    /// Reads the application's arguments; --help and --version print and end the
    /// program, as does an error (with status 1).
    void process(const QCoreApplication& app);
    /// Reads `arguments` (the program's name first) without ending anything;
    /// false on an error, which errorText() then tells.
    bool parse(const QStringList& arguments);
    QString errorText() const { return error; }
    /// Absolute path of the scene file given, or empty when none was.
    QString scenePath() const;

private:
    /// The checks QCommandLineParser does not make itself.
    bool checkPositional();

    QCommandLineParser parser;
    QString error;
};
