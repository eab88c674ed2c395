#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

/// What a parsed file leaves behind for its nodes: the tree, the text as it was
/// checked (UTF-8) and where marks for valueless attributes were inserted into
/// the copy that the tree was built from, so nodes map back to lines and columns.
struct XmlParsedFile {
    /// Line and column at every kStride-th byte of `text`, so that finding a
    /// position costs at most kStride bytes of counting, not the whole file before
    /// it (a loader that names every element of a big file would be quadratic).
    static constexpr std::size_t kStride = 128;
    struct Position {
        int line;
        int column;     ///< in characters
        int byteColumn; ///< in bytes
    };

    std::string text;
    std::vector<std::ptrdiff_t> insertions; ///< offsets in `text`, ascending
    std::string treeText;                   ///< `text` with the marks; `tree` points into it
    pugi::xml_document tree;
    std::vector<Position> positions; ///< positions[k]: at byte k * kStride

    /// Offset in `text` of an offset in `treeText`: the marks before it taken out.
    std::ptrdiff_t textOffset(std::ptrdiff_t treeOffset) const;
    /// Fills `positions` from `text`.
    void indexPositions();
    /// 1-based line and column of a byte offset in `text` (see XmlDocument::lineColumn).
    void lineColumn(std::ptrdiff_t offset, int* line, int* column) const;
    /// The same with the column counted in bytes, as the findings about a file
    /// place what they name.
    void lineByteColumn(std::ptrdiff_t offset, int* line, int* column) const;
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
    /// The i-th (from 0) child element called `name`, or an empty node. Asking for
    /// i, i + 1, ... in turn costs constant time per call, not time growing with i:
    /// the node remembers where the last answer stood (so a node object must not be
    /// queried from two threads at once).
    XmlNode getChildNode(const char* name, int i) const;
    /// Value of the first attribute called `name`, entities replaced; null when the
    /// attribute is absent, written without a value, or the node is empty.
    const char* getAttribute(const char* name) const;

    /// 1-based line and column of the element's start tag in the file (0, 0 for
    /// an empty node), the column in characters, as a text view counts them.
    void sourcePosition(int* line, int* column) const;
    /// The same with the column in bytes from the line's start, as compilers
    /// count it: where findings place an element. So do the positions below.
    void sourceBytePosition(int* line, int* column) const;

    /// Calls `visit(child)` for every child element in document order, until it
    /// returns false.
    template <class Visit> void forEachChild(Visit&& visit) const {
        for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && !visit(XmlNode(file_, c)))
                return;
    }

    /// An attribute as written: its name and its value (null when written
    /// without one).
    struct Attribute {
        const char* name;
        const char* value;
    };
    /// Calls `visit(attribute)` for every attribute in document order, until it
    /// returns false.
    template <class Visit> void forEachAttribute(Visit&& visit) const {
        for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
            if (!visit(Attribute{a.name(), attributeValue(a)}))
                return;
    }
    /// 1-based line and column in the file of the name of an attribute that
    /// forEachAttribute gave (0, 0 for anything else).
    void attributePosition(const Attribute& attribute, int* line, int* column) const;
    /// The same for the first attribute called `name`; false (and 0, 0) when
    /// there is none.
    bool attributePosition(const char* name, int* line, int* column) const;
    /// Where the value of the first attribute called `name` begins in the
    /// file: its first character after the quote. False (and 0, 0) when the
    /// attribute is absent or has no value.
    bool valuePosition(const char* name, int* line, int* column) const;

    /// ASCII-only case-insensitive comparison; locale independent on purpose, so
    /// "CAMERA" matches "camera" in every locale and nothing else is folded.
    static bool namesEqual(const char* a, const char* b);

private:
    /// The value as the loader sees it: null for a valueless attribute.
    static const char* attributeValue(const pugi::xml_attribute& a);
    /// Line and byte column of a name or value the tree points to (0, 0 when
    /// it points elsewhere).
    void placeInTree(const char* at, int* line, int* column) const;

    std::shared_ptr<const XmlParsedFile> file_;
    pugi::xml_node node_;
    // The last child found by getChildNode and its index among the children of
    // its (case-folded) name; a later search for the same name at a greater or
    // equal index starts there.
    mutable pugi::xml_node lastChild_;
    mutable int lastChildIndex_ = 0;
};
