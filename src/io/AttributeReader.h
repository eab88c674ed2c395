#pragma once

#include "geometry/Color3T.h"
#include "geometry/VectorT.h"

#include <string>

class XmlNode;

/// Reads the attributes of one element as the scene format writes them: "%f"
/// floats widened to double, "%d" integers, text as written. The first
/// attribute that cannot be read is remembered and later ones are not tried,
/// so an element gets one warning, about the first fault in reading order.
class AttributeReader {
public:
    explicit AttributeReader(const XmlNode& node) : node_(node) {}

    Vec3 vector(const char* name);
    Color3 colour(const char* name);
    double number(const char* name);
    int integer(const char* name);
    /// The value as written; null when absent or written without a value.
    const char* text(const char* name);

    bool failed() const { return failed_ != nullptr; }
    /// "attribute 'NAME' is missing, has no value or is not SYNTAX" for the
    /// first attribute that could not be read.
    std::string problem() const { return problem(failed_, failedSyntax_); }
    static std::string problem(const char* name, const char* syntax);

private:
    bool floats(const char* name, float* values, int count, const char* syntax);
    void fail(const char* name, const char* syntax);

    const XmlNode& node_;
    const char* failed_ = nullptr;
    const char* failedSyntax_ = nullptr;
};
