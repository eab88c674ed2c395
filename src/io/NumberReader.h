#pragma once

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
    /// that is not a number.
    static int readFloats(const char* text, float* values, int count);

    /// Reads one decimal integer as "%d": optional sign and digits. A value
    /// beyond int's range saturates at INT_MIN or INT_MAX (as strtol does for
    /// long), so a huge index is still a huge index. Returns false when no
    /// digits are there.
    static bool readInt(const char* text, int* value);
};
