/*
 * Formats doubles through std::to_chars, which ignores the locale; triple() builds on number() for
 * each part.
 */
#include "render/NumberStyle.h"

#include <charconv>
#include <cmath>

std::string NumberStyle::number(double x) const {
    if (nonFinite && !std::isfinite(x))
        return nonFinite;
    // 17 digits need at most 24 characters, as in -1.2345678901234567e-308.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::general, digits);
    return std::string(text, end.ptr);
}

std::string NumberStyle::triple(double a, double b, double c) const {
    return open + number(a) + separator + number(b) + separator + number(c) + close;
}
