#pragma once

#include "io/Message.h"

#include <string>
#include <vector>

class XmlNode;

/// The findings of a check about one scene file, each placed where the user
/// mends it: an attribute's name, or an element's start tag when it
/// concerns no attribute or one that is absent. A body is what is wrong,
/// without its place; the list ends it with a full stop.
class FindingList {
public:
    explicit FindingList(const char* path) : path_(path) {}

    void at(int line, int column, const std::string& body);
    /// At the element's start tag.
    void at(const XmlNode& element, const std::string& body);
    /// At the name of `element`'s attribute `attribute`, or at the element
    /// when it has none so called.
    void atAttribute(const XmlNode& element, const char* attribute, const std::string& body);

    std::vector<Message>& messages() { return messages_; }

private:
    const char* path_;
    std::vector<Message> messages_;
};
