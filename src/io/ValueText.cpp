/*
 * Turns numbers, vectors and colours into text that the loader's float reading gives back, and
 * tells whether an existing text still reads to a given value. Writing narrows each double to
 * float first; reading widens the float back to double. The comparisons are by bits on the widened
 * value, so a double that no float holds exactly matches no text.
 */
#include "io/ValueText.h"

#include "io/NumberReader.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

/// Same bits: +0 and -0 differ, and a NaN equals a NaN of the same payload.
bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Goes through NumberReader so that a text is judged by what that reader makes of it; comparing
// bits keeps -0 apart from 0.
bool readsBack(const std::string& text, float f) {
    float back = 0.0f;
    return NumberReader::readFloats(text.c_str(), &back, 1) == 1 &&
           std::memcmp(&back, &f, sizeof f) == 0;
}

} // namespace

std::string ValueText::number(double value) {
    const float f = static_cast<float>(value);
    // The text keeps a NaN's sign but not its payload.
    if (std::isnan(f))
        return std::signbit(f) ? "-nan" : "nan";
    if (std::isinf(f))
        return f < 0 ? "-inf" : "inf";
    // The shortest form of a float that reads back to it, in the C locale's
    // notation whatever the program's locale is.
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, f);
    // to_chars writes no terminating null, so the end pointer sets the length.
    std::string text(buffer, r.ptr);
    if (readsBack(text, f))
        return text;
    // Nine significant digits always identify a float.
    const std::to_chars_result g =
        std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::general, 9);
    return std::string(buffer, g.ptr);
}

std::string ValueText::vector(const Vec3& v) {
    return number(v[0]) + " " + number(v[1]) + " " + number(v[2]);
}

std::string ValueText::colour(const Color3& c) {
    return vector(Vec3(c.r, c.g, c.b));
}

std::string ValueText::integer(int value) {
    return std::to_string(value);
}

bool ValueText::read(const std::string& text, double& value) {
    float f = 0.0f;
    if (NumberReader::readFloats(text.c_str(), &f, 1) != 1)
        return false;
    value = double(f);
    return true;
}

// On failure `value` is left untouched, even when one or two numbers were read.
bool ValueText::read(const std::string& text, Vec3& value) {
    float f[3] = {0.0f, 0.0f, 0.0f};
    if (NumberReader::readFloats(text.c_str(), f, 3) != 3)
        return false;
    value = Vec3(double(f[0]), double(f[1]), double(f[2]));
    return true;
}

// For example, "0.5" reads as 0.5, but "0.1" does not read as the double 0.1: the float widens to
// about 0.1000000015.
bool ValueText::readsAs(const std::string& text, double value) {
    double back = 0.0;
    return read(text, back) && sameDouble(back, value);
}

bool ValueText::sameBits(const Vec3& a, const Vec3& b) {
    return sameDouble(a[0], b[0]) && sameDouble(a[1], b[1]) && sameDouble(a[2], b[2]);
}

bool ValueText::readsAs(const std::string& text, const Vec3& value) {
    Vec3 back;
    return read(text, back) && sameBits(back, value);
}

bool ValueText::readsAs(const std::string& text, const Color3& value) {
    return readsAs(text, Vec3(value.r, value.g, value.b));
}

bool ValueText::readsAsInteger(const std::string& text, int value) {
    int back = 0;
    return NumberReader::readInt(text.c_str(), &back) && back == value;
}
