#pragma once

#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>
#include <system_error>

/// Reads numbers from a character range the way the C scanf conversions "%f",
/// "%d" and "%s" do (leading white space skipped, optional sign, the longest
/// valid prefix consumed), without locale, allocation or NUL termination.
/// On success the cursor moves past the number; on failure it is left alone.
class NumberParser {
public:
    /// The white-space set of isspace in the "C" locale.
    static bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    static const char* skipSpace(const char* p, const char* end) {
        while (p != end && isSpace(*p))
            ++p;
        return p;
    }

    /// "%f": a decimal or hexadecimal float, "inf", "infinity" or "nan", rounded
    /// once to single precision. Out-of-range values become ±infinity or ±0 as
    /// strtof gives them.
    static bool parseFloat(const char*& cursor, const char* end, float& out) {
        const char* p = skipSpace(cursor, end);
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
            // from_chars would accept a second minus sign; scanf does not.
            if (p != end && (*p == '+' || *p == '-'))
                return false;
        }
        std::chars_format format = std::chars_format::general;
        const char* digits = p;
        if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isHexStart(p[2])) {
            format = std::chars_format::hex;
            digits = p + 2;
        }
        float value = 0.0f;
        const std::from_chars_result r = std::from_chars(digits, end, value, format);
        if (r.ec == std::errc::invalid_argument)
            return false;
        if (r.ec == std::errc::result_out_of_range)
            value = outOfRange(digits, r.ptr, format);
        out = negative ? -value : value;
        cursor = r.ptr;
        return true;
    }

    /// "%d": optional sign and decimal digits. Values beyond int saturate (scanf
    /// leaves them undefined), so an absurd index stays absurd instead of wrapping.
    static bool parseInt(const char*& cursor, const char* end, int& out) {
        const char* p = skipSpace(cursor, end);
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            return false;
        std::int64_t v = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            if (v <= INT_MAX)
                v = v * 10 + (*p - '0');
        if (negative)
            v = -v;
        out = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
        cursor = p;
        return true;
    }

    /// "%s": the next white-space-delimited word as [begin, end); false if the
    /// rest of the range is blank.
    static bool parseWord(const char*& cursor, const char* end, const char*& wordBegin,
                          const char*& wordEnd) {
        const char* p = skipSpace(cursor, end);
        if (p == end)
            return false;
        wordBegin = p;
        while (p != end && !isSpace(*p))
            ++p;
        wordEnd = p;
        cursor = p;
        return true;
    }

private:
    static bool isHexStart(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
               c == '.';
    }

    // A float overflow or underflow: the double reading tells which, and its
    // conversion rounds to infinity or to zero (or a subnormal) as strtof would.
    // Beyond even double range the exponent's sign decides, or, without an
    // exponent, whether a non-zero digit stands before the point.
    static float outOfRange(const char* begin, const char* end, std::chars_format format) {
        double wide = 0.0;
        if (std::from_chars(begin, end, wide, format).ec == std::errc())
            return static_cast<float>(wide);
        const float huge = std::numeric_limits<float>::infinity();
        const char expChar = format == std::chars_format::hex ? 'p' : 'e';
        for (const char* q = begin; q != end; ++q)
            if ((*q | 0x20) == expChar)
                return (q + 1 != end && q[1] == '-') ? 0.0f : huge;
        for (const char* q = begin; q != end && *q != '.'; ++q)
            if (*q != '0')
                return huge;
        return 0.0f;
    }
};
