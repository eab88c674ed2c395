#pragma once

#include <string_view>

/// Reads the numbers of an attribute value (NUL-terminated, possibly null) the
/// way sscanf reads "%f %f ..." and "%d", through NumberParser, so independent
/// of the locale (the desktop program runs with the user's locale, which may
/// use a decimal comma). Text after the last number read is ignored.
class NumberReader {
public:
    /// Reads up to `count` floats separated by white space, as "%f %f ..." does:
    /// each one correctly rounded to single precision, "+", "-", exponents,
    /// "inf", "nan" and hexadecimal "0x1p3" included; a value too large for a
    /// float becomes an infinity. Returns how many were read before the first
    /// that is not a number; `stop`, when given, receives where the scan ended
    /// (just after the last number read, or `text` when none was).
    static int readFloats(const char* text, float* values, int count, const char** stop = nullptr);

    /// Reads one decimal integer as "%d": optional sign and digits. A value
    /// beyond int's range saturates at INT_MIN or INT_MAX (as strtol does for
    /// long), so a huge index is still a huge index. Returns false when no
    /// digits are there; `stop` as for readFloats.
    static bool readInt(const char* text, int* value, const char** stop = nullptr);

    /// What is left of `text` after a scan that ended at `stop`, white space
    /// aside: "" when the scan took every number written.
    static std::string_view rest(const char* stop);
};
