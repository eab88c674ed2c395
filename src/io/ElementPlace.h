#pragma once

#include "io/Message.h"

#include <string>

class XmlNode;

/// Where an element of a scene file stands and what it is, for the loader's
/// messages: "FILE line L, column C" and "NAME N (TYPE)", N counting the
/// elements of that name from 1 (elements read once have no number).
class ElementPlace {
public:
    /// `index` -1 for an element read once; `type` null when it has none.
    ElementPlace(const char* path, const XmlNode& node, const char* what, int index,
                 const char* type);

    const std::string& element() const { return element_; }

    /// "Warning: PLACE: ELEMENT: PROBLEM; CONSEQUENCE.", at this place.
    Message warning(const std::string& problem, const char* consequence) const;
    /// "ELEMENT: BODY" as a note, which the console does not print.
    Message note(const std::string& body) const;

private:
    std::string place() const;

    std::string file_;
    int line_ = 0;
    int column_ = 0;
    std::string element_;
};
