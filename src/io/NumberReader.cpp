/*
 * Scans NUL-terminated text through NumberParser and reports where it stopped, a position rest()
 * turns into the trimmed leftover.
 */
#include "io/NumberReader.h"

#include "io/NumberParser.h"

#include <cstring>

int NumberReader::readFloats(const char* text, float* values, int count, const char** stop) {
    // Set before the null test, so null text gives a null stop, which rest() accepts.
    if (stop)
        *stop = text;
    if (!text)
        return 0;
    const char* p = text;
    const char* end = text + std::strlen(text);
    int n = 0;
    // Testing the count first keeps values[n] inside the array.
    while (n < count && NumberParser::parseFloat(p, end, values[n]))
        ++n;
    if (stop)
        *stop = p;
    return n;
}

bool NumberReader::readInt(const char* text, int* value, const char** stop) {
    if (stop)
        *stop = text;
    if (!text)
        return false;
    const char* p = text;
    const bool read = NumberParser::parseInt(p, text + std::strlen(text), *value);
    if (stop)
        *stop = p;
    return read;
}

std::string_view NumberReader::rest(const char* stop) {
    if (!stop)
        return {};
    const char* end = stop + std::strlen(stop);
    const char* p = NumberParser::skipSpace(stop, end);
    while (end != p && NumberParser::isSpace(end[-1]))
        --end;
    // Points into the caller's text, which must outlive the view; " px " gives "px".
    return std::string_view(p, std::size_t(end - p));
}
