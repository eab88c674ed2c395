#pragma once

#include <string>

/// One thing the scene loader or a mesh or material reader says, with where in
/// the input it stands. `text` holds exactly the bytes a console shows for it
/// (line end included), so a sink that prints it changes nothing of the output.
struct Message {
    enum class Kind {
        Progress, ///< " reading FILE", and echoes of warnings given before: the error stream
        Summary,  ///< a mesh's counts and box: standard output
        Warning,  ///< a fault in the input that loading works around: the error stream
        Report,   ///< the failure report of an unreadable scene file: standard output
        Note,     ///< a doubtful reference the console stays silent about
    };

    Kind kind = Kind::Warning;
    std::string text; ///< as printed, line end included ("" for a Note)
    std::string body; ///< what is wrong, without the place and the line end
    std::string file; ///< the file it concerns, "" when none
    long line = 0;    ///< 1-based line in `file`, 0 when it concerns the whole file
    int column = 0;   ///< 1-based column in bytes, 0 when it concerns the whole line

    /// "FILE:LINE:COLUMN: BODY", leaving out a line or column of 0, as compilers
    /// and editors write places.
    std::string located() const;

    /// A message about `file` printed as its body alone.
    static Message plain(Kind kind, const std::string& file, const std::string& body);
    /// A reader's message about one line of `file`, printed
    /// "FILE:LINE:COLUMN: BODY" (the column in bytes, from 1; without it
    /// when 0).
    static Message atLine(const std::string& file, long line, int column, const std::string& body);
    /// A reader's message about the whole of `file`, printed "FILE: BODY".
    static Message aboutFile(const std::string& file, const std::string& body);
};
