#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

/// The desktop program's command line: --help, --version and, optionally, the
/// scene file to open at start (`raytracer [SCENE.xml]`). The toolkit's own
/// options (-platform, -display, -style ...) are not among them: QApplication
/// takes those out of the arguments first.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    CommandLine();

    /// Answers --help and --version before the window system is opened, so that
    /// both work without a display: prints the answer and ends the program. An
    /// argument this console parse rejects may be one of the toolkit's, which
    /// only QApplication removes, so a failure here is left to process().
    static void answerWithoutDisplay(int argc, char** argv);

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
