#pragma once

#include "io/Message.h"

#include <string>

class XmlNode;

/// Where an element of a scene file stands and what it is, for the loader's
/// messages: "FILE line L, column C" and "NAME N (TYPE)", N counting the
/// elements of that name from 1 (elements read once have no number). Both
/// are worked out only when a message is made: most elements never need one.
/// The place refers to its node and texts, which must outlive it.
class ElementPlace {
public:
    /// `index` -1 for an element read once; `type` null when it has none.
    ElementPlace(const char* path, const XmlNode& node, const char* what, int index,
                 const char* type)
        : path_(path), node_(node), what_(what), index_(index), type_(type) {}

    /// "surface 3 (sphere)", "camera", ...
    std::string element() const;

    /// "Warning: PLACE: ELEMENT: PROBLEM; CONSEQUENCE.", at this place.
    Message warning(const std::string& problem, const char* consequence) const;
    /// "ELEMENT: BODY" as a note, which the console does not print.
    Message note(const std::string& body) const;

private:
    /// A message of `kind` about this element, placed at its start tag.
    Message at(Message::Kind kind, const std::string& body) const;

    const char* path_;
    const XmlNode& node_;
    const char* what_;
    int index_;
    const char* type_;
};
