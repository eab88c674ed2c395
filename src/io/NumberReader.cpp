/*
 * Turns NUL-terminated text into the character range NumberParser needs, with null read as holding
 * no number.
 */
#include "io/NumberReader.h"

#include "io/NumberParser.h"

#include <cstring>

int NumberReader::readFloats(const char* text, float* values, int count) {
    if (!text)
        return 0;
    const char* p = text;
    const char* end = text + std::strlen(text);
    int n = 0;
    // For "1 2 x" and a count of 3 this returns 2 and leaves values[2] untouched.
    while (n < count && NumberParser::parseFloat(p, end, values[n]))
        ++n;
    return n;
}

bool NumberReader::readInt(const char* text, int* value) {
    if (!text)
        return false;
    const char* p = text;
    // Without digits, *value keeps what it held.
    return NumberParser::parseInt(p, text + std::strlen(text), *value);
}
