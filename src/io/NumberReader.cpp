#include "io/NumberReader.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One float at p; returns the end of what was read, or null when nothing was.
const char* readFloat(const char* p, float* value) {
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* end = p + std::strlen(p);
    float v = 0.0f;
    const char* stop = nullptr;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        auto [q, ec] = std::from_chars(p + 2, end, v, std::chars_format::hex);
        if (ec == std::errc()) {
            stop = q;
        } else if (ec == std::errc::result_out_of_range) {
            double d = 0.0;
            auto [q2, ec2] = std::from_chars(p + 2, end, d, std::chars_format::hex);
            v = ec2 == std::errc() && std::fabs(d) > FLT_MAX ? INFINITY : float(d);
            stop = q2;
        } else {
            stop = p + 1; // "0x" without digits reads as the 0 before the x
        }
    } else {
        auto [q, ec] = std::from_chars(p, end, v, std::chars_format::general);
        if (ec == std::errc::result_out_of_range) {
            // Too large becomes infinity, too small the nearest float (possibly
            // zero), as strtof gives them.
            double d = 0.0;
            std::from_chars(p, end, d, std::chars_format::general);
            v = std::fabs(d) > FLT_MAX ? INFINITY : float(d);
        } else if (ec != std::errc()) {
            return nullptr;
        }
        stop = q;
    }
    *value = negative ? -v : v;
    return stop;
}

} // namespace

int NumberReader::readFloats(const char* text, float* values, int count) {
    if (!text)
        return 0;
    const char* p = text;
    int n = 0;
    while (n < count) {
        const char* q = readFloat(p, &values[n]);
        if (!q)
            break;
        p = q;
        ++n;
    }
    return n;
}

bool NumberReader::readInt(const char* text, int* value) {
    if (!text)
        return false;
    const char* p = text;
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v <= INT_MAX)
            v = v * 10 + (*p - '0');
    if (negative)
        v = -v;
    *value = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
    return true;
}
