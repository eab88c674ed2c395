/*
 * Turns one element's attribute texts into floats, integers and strings through NumberReader,
 * noting the first failure and any leftover text on the way. vector, colour, number and numbers
 * all go through floats, while integer and text follow the same pattern on their own. Once fail
 * has set failed_, each of these returns before it touches the node, so a caller can read a run of
 * attributes and test failed() once at the end. Until that test, a returned value may stand for a
 * failure.
 */
#include "io/AttributeReader.h"

#include "io/NumberReader.h"
#include "io/XmlNode.h"

#include <cassert>
#include <charconv>
#include <string_view>

namespace {

/// A value as a message quotes it: a long one cut (at a character's start)
/// after what is enough to recognise it.
std::string quoted(std::string_view text) {
    constexpr std::size_t kLongest = 60;
    if (text.size() <= kLongest)
        return "'" + std::string(text) + "'";
    std::size_t cut = kLongest;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character fills bytes
    // 59 and 60, the cut moves from 60 to 59 and drops it whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return "'" + std::string(text.substr(0, cut)) + "...'";
}

} // namespace

std::string AttributeReader::problem(const char* name, const char* syntax) {
    return std::string("attribute '") + name + "' is missing, has no value or is not " + syntax;
}

std::string AttributeReader::floatsText(const float* values, int count) {
    std::string s;
    for (int k = 0; k < count; ++k) {
        char buffer[32];
        // to_chars writes no terminating null, so the string must end at r.ptr.
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, values[k]);
        s += (k ? " " : "") + std::string(buffer, r.ptr);
    }
    return s;
}

std::string AttributeReader::shortRead(const char* name, const char* text, const std::string& read,
                                       const char* stop) {
    const std::string_view rest = NumberReader::rest(stop);
    if (rest.empty())
        return {};
    return std::string("attribute '") + name + "': " + quoted(text) + " is read as " + read + "; " +
           quoted(rest) + " is ignored";
}

void AttributeReader::fail(const char* name, const char* syntax) {
    // Only the pointers are kept, so both strings must outlive their use by problem(); string
    // literals do.
    failed_ = name;
    failedSyntax_ = syntax;
}

bool AttributeReader::floats(const char* name, float* values, int count, const char* syntax) {
    if (failed_)
        return false;
    const char* text = node_.getAttribute(name);
    const char* stop = nullptr;
    if (NumberReader::readFloats(text, values, count, &stop) != count) {
        fail(name, syntax);
        return false;
    }
    // Only what is left unread costs a message; nearly every value has none.
    if (!NumberReader::rest(stop).empty())
        shortReads_.push_back({name, shortRead(name, text, floatsText(values, count), stop)});
    return true;
}

Vec3 AttributeReader::vector(const char* name) {
    float v[3] = {0, 0, 0};
    floats(name, v, 3, "three numbers");
    return Vec3(double(v[0]), double(v[1]), double(v[2]));
}

Color3 AttributeReader::colour(const char* name) {
    const Vec3 v = vector(name);
    return Color3(v[0], v[1], v[2]);
}

double AttributeReader::number(const char* name) {
    float v = 0;
    floats(name, &v, 1, "a number");
    return double(v);
}

void AttributeReader::numbers(const char* name, double* values, int count, const char* syntax) {
    // The floats land here first, so a failed read leaves the caller's array untouched. The four
    // slots are what limits count.
    float v[4];
    assert(count <= 4);
    if (!floats(name, v, count, syntax))
        return;
    for (int k = 0; k < count; ++k)
        values[k] = double(v[k]);
}

int AttributeReader::integer(const char* name) {
    int v = 0;
    if (failed_)
        return v;
    const char* text = node_.getAttribute(name);
    const char* stop = nullptr;
    if (!NumberReader::readInt(text, &v, &stop)) {
        fail(name, "an integer");
        return v;
    }
    if (!NumberReader::rest(stop).empty())
        shortReads_.push_back({name, shortRead(name, text, std::to_string(v), stop)});
    return v;
}

const char* AttributeReader::text(const char* name) {
    if (failed_)
        return nullptr;
    const char* t = node_.getAttribute(name);
    if (!t)
        fail(name, "text");
    return t;
}
