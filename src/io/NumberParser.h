#pragma once

#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>
#include <system_error>

/// Reads numbers from a character range the way glibc's scanf conversions
/// "%f", "%d" and "%s" read them in the "C" locale (leading white space
/// skipped, then the characters the conversion's scanner accepts), without
/// locale, allocation or NUL termination. On success the cursor moves past
/// what the conversion consumed; on failure it is left alone.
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

    /// "%f". glibc's scanner takes an optional sign, then either a word ("nan";
    /// "inf", or "infinity" once an 'i' follows "inf", any case) or the longest
    /// run of digits with one point and an exponent ("e", or "p" after "0x" with
    /// hexadecimal digits), where the exponent letter needs a digit before it
    /// and may stand without digits or with only a sign after it. All of the run
    /// is consumed, and the value is that of its longest prefix strtof can
    /// read, rounded once to single precision: "1e" and "1e+" read as 1,
    /// "0x." as 0, "nan(1)" as a NaN followed by "(1)". It fails for a sign or a
    /// "0x" alone, for "." and for an unfinished "infinity". Out-of-range values
    /// become ±infinity or ±0 as strtof gives them.
    static bool parseFloat(const char*& cursor, const char* end, float& out) {
        const char* p = skipSpace(cursor, end);
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        float value = 0.0f;
        const char* run = p;
        if (p != end && (lower(*p) == 'n' || lower(*p) == 'i')) {
            run = scanWord(p, end);
            if (!run)
                return false;
            std::from_chars(p, run, value); // "nan", "inf", "infinity": always read
        } else if (end - p >= 2 && p[0] == '0' && lower(p[1]) == 'x') {
            run = scanHexDigits(p + 2, end);
            if (run == p + 2)
                return false; // "0x" with nothing the scanner takes after it
            // Without a hexadecimal digit ("0x.") strtof reads only the 0.
            if (!convert(p + 2, run, std::chars_format::hex, value))
                value = 0.0f;
        } else {
            // from_chars takes exactly the scanner's digits, point and exponent,
            // except an exponent letter without digits (with or without its
            // sign), which the scanner takes too and strtof leaves unread. It
            // would take a sign after the sign; the scanner does not.
            if (p != end && *p == '-')
                return false;
            const std::from_chars_result r = std::from_chars(p, end, value);
            if (r.ec == std::errc::invalid_argument)
                return false; // nothing, or a point without digits
            if (r.ec == std::errc::result_out_of_range)
                value = outOfRange(p, r.ptr, std::chars_format::general);
            run = r.ptr;
            if (run != end && lower(*run) == 'e' && !endsInExponent(p, run)) {
                ++run;
                if (run != end && (*run == '+' || *run == '-'))
                    ++run;
            }
        }
        out = negative ? -value : value;
        cursor = run;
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
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHexDigit(char c) { return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

    /// The end of "nan", "inf" or "infinity" (any case) starting at `p`, or null
    /// where the scanner gives up: after "inf" an 'i' commits it to "infinity".
    static const char* scanWord(const char* p, const char* end) {
        auto follows = [&p, end](const char* word) {
            for (; *word; ++word, ++p)
                if (p == end || lower(*p) != *word)
                    return false;
            return true;
        };
        if (lower(*p) == 'n')
            return follows("nan") ? p : nullptr;
        if (!follows("inf"))
            return nullptr;
        if (p == end || lower(*p) != 'i')
            return p;
        return follows("inity") ? p : nullptr;
    }

    /// Whether the decimal number [begin, end) ends with an exponent: digits
    /// after an 'e' and perhaps a sign.
    static bool endsInExponent(const char* begin, const char* end) {
        const char* q = end;
        while (q != begin && isDigit(q[-1]))
            --q;
        if (q != begin && (q[-1] == '+' || q[-1] == '-'))
            --q;
        return q != end && q != begin && lower(q[-1]) == 'e';
    }

    /// The end of the run glibc's scanner accepts for a hexadecimal number's
    /// digits from `p` (after its "0x"): hexadecimal digits with one point,
    /// then, after a digit, a "p" exponent with a sign at once and decimal digits.
    static const char* scanHexDigits(const char* p, const char* end) {
        bool digit = false, point = false, inExponent = false;
        for (; p != end; ++p) {
            const char c = *p;
            if (isDigit(c) || (!inExponent && isHexDigit(c))) {
                digit = true;
            } else if (inExponent && (c == '+' || c == '-') && lower(p[-1]) == 'p') {
                // a sign straight after the exponent letter
            } else if (digit && !inExponent && lower(c) == 'p') {
                inExponent = point = true;
            } else if (!point && c == '.') {
                point = true;
            } else {
                break;
            }
        }
        return p;
    }

    /// strtof of the longest readable prefix of [begin, end); false when there
    /// is none.
    static bool convert(const char* begin, const char* end, std::chars_format format,
                        float& value) {
        const std::from_chars_result r = std::from_chars(begin, end, value, format);
        if (r.ec == std::errc::invalid_argument)
            return false;
        if (r.ec == std::errc::result_out_of_range)
            value = outOfRange(begin, r.ptr, format);
        return true;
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
