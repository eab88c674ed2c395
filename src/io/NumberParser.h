#pragma once

#include <cfloat>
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

    // A float overflow or underflow (of the unsigned text). Within double range
    // the double reading tells which: beyond FLT_MAX is infinity, below the
    // smallest float the conversion rounds to zero or a subnormal as strtof
    // would. Beyond double range, where the first non-zero digit stands
    // (digits before the point, or minus the zeros after it) plus the exponent
    // decides: far above 0 is an overflow, far below an underflow to zero.
    static float outOfRange(const char* begin, const char* end, std::chars_format format) {
        const float huge = std::numeric_limits<float>::infinity();
        double wide = 0.0;
        if (std::from_chars(begin, end, wide, format).ec == std::errc())
            return wide > FLT_MAX ? huge : static_cast<float>(wide);
        const bool hex = format == std::chars_format::hex;
        const char expChar = hex ? 'p' : 'e';
        long long magnitude = 0; // in digits; each hex digit is four binary places
        bool seenPoint = false, seenDigit = false;
        const char* q = begin;
        for (; q != end && (*q | 0x20) != expChar; ++q) {
            if (*q == '.') {
                seenPoint = true;
            } else if (!seenDigit && *q == '0') {
                if (seenPoint)
                    --magnitude;
            } else {
                seenDigit = true;
                if (!seenPoint)
                    ++magnitude;
            }
        }
        long long exponent = 0;
        if (q != end) {
            ++q;
            const bool negative = q != end && *q == '-';
            if (q != end && (*q == '+' || *q == '-'))
                ++q;
            for (; q != end && *q >= '0' && *q <= '9'; ++q)
                if (exponent < 1000000000000LL) // saturate long before overflow
                    exponent = exponent * 10 + (*q - '0');
            if (negative)
                exponent = -exponent;
        }
        return (hex ? 4 * magnitude : magnitude) + exponent > 0 ? huge : 0.0f;
    }
};
