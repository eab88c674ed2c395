#pragma once

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

/// What a parsed file leaves behind for its nodes: the tree, the text as it was
/// checked (UTF-8) and where marks for valueless attributes were inserted into
/// the copy that the tree was built from, so nodes map back to lines and columns.
struct XmlParsedFile {
    pugi::xml_document tree;
    std::string text;
    std::vector<std::ptrdiff_t> insertions; ///< offsets in `text`, ascending
};

/// A read-only view of one element of a parsed document, cheap to copy. A node
/// keeps its document alive, so nodes may outlive the XmlDocument they came from.
/// Element and attribute names match without regard to ASCII case; an "empty"
/// node (no such element) answers every query with nothing.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(std::shared_ptr<const XmlParsedFile> file, pugi::xml_node node)
        : file_(std::move(file)), node_(node) {}

    bool isEmpty() const { return !node_; }
    /// The element's name as written; "" for an empty node.
    const char* name() const { return node_.name(); }

    /// Number of child elements called `name`; 0 for an empty node.
    int nChildNode(const char* name) const;
    /// First child element called `name`, or an empty node.
    XmlNode getChildNode(const char* name) const { return getChildNode(name, 0); }
    /// The i-th (from 0) child element called `name`, or an empty node.
    XmlNode getChildNode(const char* name, int i) const;
    /// Value of the first attribute called `name`, entities replaced; null when the
    /// attribute is absent, written without a value, or the node is empty.
    const char* getAttribute(const char* name) const;

    /// 1-based line and column of the element's start tag in the file (0, 0 for
    /// an empty node); for messages that point the user at an element.
    void sourcePosition(int* line, int* column) const;

    /// ASCII-only case-insensitive comparison; locale independent on purpose, so
    /// "CAMERA" matches "camera" in every locale and nothing else is folded.
    static bool namesEqual(const char* a, const char* b);

private:
    std::shared_ptr<const XmlParsedFile> file_;
    pugi::xml_node node_;
};
