#include "io/XmlNode.h"

#include "io/XmlDocument.h"

bool XmlNode::namesEqual(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (;; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b)))
            return false;
        if (*a == '\0')
            return true;
    }
}

int XmlNode::nChildNode(const char* name) const {
    int n = 0;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && namesEqual(c.name(), name))
            ++n;
    return n;
}

XmlNode XmlNode::getChildNode(const char* name, int i) const {
    if (i < 0)
        return XmlNode();
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && namesEqual(c.name(), name) && i-- == 0)
            return XmlNode(file_, c);
    return XmlNode();
}

const char* XmlNode::getAttribute(const char* name) const {
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
        if (namesEqual(a.name(), name))
            return XmlDocument::isValuelessMark(a.value()) ? nullptr : a.value();
    return nullptr;
}

void XmlNode::sourcePosition(int* line, int* column) const {
    *line = *column = 0;
    if (!node_ || !file_)
        return;
    // The tree was built from a copy with a mark inserted after each valueless
    // attribute; undo those shifts to get back to the text the user wrote.
    // pugixml places an element at its name; the user's view is its '<'.
    std::ptrdiff_t offset = node_.offset_debug() - 1;
    std::ptrdiff_t shift = 0;
    for (std::ptrdiff_t at : file_->insertions) {
        if (at + shift >= offset)
            break;
        shift += XmlDocument::kValuelessMarkLength;
    }
    XmlDocument::lineColumn(file_->text, offset - shift, line, column);
}
