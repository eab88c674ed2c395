#pragma once

#include "geometry/Color3T.h"
#include "geometry/VectorT.h"

#include <string>
#include <vector>

class XmlNode;

/// Reads the attributes of one element as the scene format writes them: "%f"
/// floats widened to double, "%d" integers, text as written. The first
/// attribute that cannot be read is remembered and later ones are not tried,
/// so an element gets one warning, about the first fault in reading order.
/// A value read in full but followed by more text ("1,5", "1.5cm") is read as
/// scanf reads it, and what was left over is remembered too.
class AttributeReader {
public:
    explicit AttributeReader(const XmlNode& node) : node_(node) {}

    Vec3 vector(const char* name);
    Color3 colour(const char* name);
    double number(const char* name);
    int integer(const char* name);
    /// `count` numbers into `values` (the camera's window); the values stay
    /// as they were when they cannot be read.
    void numbers(const char* name, double* values, int count, const char* syntax);
    /// The value as written; null when absent or written without a value.
    const char* text(const char* name);

    bool failed() const { return failed_ != nullptr; }
    /// The attribute that could not be read; null when all could.
    const char* failedName() const { return failed_; }
    /// "attribute 'NAME' is missing, has no value or is not SYNTAX" for the
    /// first attribute that could not be read.
    std::string problem() const { return problem(failed_, failedSyntax_); }
    static std::string problem(const char* name, const char* syntax);

    /// A value whose scan stopped short of its end: the attribute and
    /// "attribute 'NAME': 'TEXT' is read as READ; 'REST' is ignored".
    struct ShortRead {
        const char* name;
        std::string body;
    };
    /// Those of the values read so far, in reading order.
    const std::vector<ShortRead>& shortReads() const { return shortReads_; }
    /// The body of a ShortRead: `text` as written, `read` what the numbers
    /// read came to, `stop` where the scan ended in `text`; "" when nothing
    /// but white space follows.
    static std::string shortRead(const char* name, const char* text, const std::string& read,
                                 const char* stop);
    /// Numbers as a shortRead names them: each float as its shortest text.
    static std::string floatsText(const float* values, int count);

private:
    bool floats(const char* name, float* values, int count, const char* syntax);
    void fail(const char* name, const char* syntax);

    const XmlNode& node_;
    const char* failed_ = nullptr;
    const char* failedSyntax_ = nullptr;
    std::vector<ShortRead> shortReads_;
};
