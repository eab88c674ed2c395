#include "io/XmlNode.h"

#include "io/XmlDocument.h"

#include <algorithm>
#include <array>

bool XmlNode::namesEqual(const char* a, const char* b) {
    // Every lookup of an element or attribute compares names: a table folds
    // the ASCII capitals without a branch per character.
    static constexpr std::array<unsigned char, 256> kFolded = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[std::size_t(c)] =
                static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return t;
    }();
    for (;; ++a, ++b) {
        const unsigned char x = kFolded[static_cast<unsigned char>(*a)];
        if (x != kFolded[static_cast<unsigned char>(*b)])
            return false;
        if (x == '\0')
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
    // Names that equal the remembered child's name select the same children, so
    // its index holds for them too.
    pugi::xml_node c = node_.first_child();
    int index = 0;
    if (lastChild_ && lastChildIndex_ <= i && namesEqual(lastChild_.name(), name)) {
        c = lastChild_;
        index = lastChildIndex_;
    }
    for (; c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || !namesEqual(c.name(), name))
            continue;
        if (index == i) {
            lastChild_ = c;
            lastChildIndex_ = i;
            return XmlNode(file_, c);
        }
        ++index;
    }
    return XmlNode();
}

const char* XmlNode::getAttribute(const char* name) const {
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
        if (namesEqual(a.name(), name))
            return attributeValue(a);
    return nullptr;
}

void XmlNode::sourcePosition(int* line, int* column) const {
    *line = *column = 0;
    if (!node_ || !file_)
        return;
    // The tree was built from a copy with a mark inserted after each valueless
    // attribute; undo those shifts to get back to the text the user wrote.
    // pugixml places an element at its name; the user's view is its '<'.
    file_->lineColumn(file_->textOffset(node_.offset_debug() - 1), line, column);
}

void XmlNode::sourceBytePosition(int* line, int* column) const {
    *line = *column = 0;
    if (!node_ || !file_)
        return;
    file_->lineByteColumn(file_->textOffset(node_.offset_debug() - 1), line, column);
}

std::ptrdiff_t XmlParsedFile::textOffset(std::ptrdiff_t treeOffset) const {
    // The k-th mark (from 0) stands at insertions[k] + k * length in treeText;
    // count the marks before the offset by bisection (there may be millions).
    constexpr std::ptrdiff_t length = XmlDocument::kValuelessMarkLength;
    std::size_t lo = 0, hi = insertions.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (insertions[mid] + static_cast<std::ptrdiff_t>(mid) * length < treeOffset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return treeOffset - static_cast<std::ptrdiff_t>(lo) * length;
}

void XmlParsedFile::indexPositions() {
    positions.clear();
    positions.reserve(text.size() / kStride + 1);
    Position p{1, 1, 1};
    for (std::size_t base = 0; base <= text.size(); base += kStride) {
        positions.push_back(p);
        XmlDocument::advancePosition(text, base, std::min(base + kStride, text.size()), &p.line,
                                     &p.column, &p.byteColumn);
    }
}

void XmlParsedFile::lineColumn(std::ptrdiff_t offset, int* line, int* column) const {
    if (positions.empty()) { // not indexed: count from the start
        XmlDocument::lineColumn(text, offset, line, column);
        return;
    }
    const auto end =
        offset <= 0 ? std::size_t(0) : std::min(static_cast<std::size_t>(offset), text.size());
    const std::size_t k = std::min(end / kStride, positions.size() - 1);
    *line = positions[k].line;
    *column = positions[k].column;
    XmlDocument::advancePosition(text, k * kStride, end, line, column);
}

void XmlParsedFile::lineByteColumn(std::ptrdiff_t offset, int* line, int* column) const {
    const auto end =
        offset <= 0 ? std::size_t(0) : std::min(static_cast<std::size_t>(offset), text.size());
    Position p{1, 1, 1};
    std::size_t from = 0;
    if (!positions.empty()) {
        const std::size_t k = std::min(end / kStride, positions.size() - 1);
        p = positions[k];
        from = k * kStride;
    }
    XmlDocument::advancePosition(text, from, end, &p.line, &p.column, &p.byteColumn);
    *line = p.line;
    *column = p.byteColumn;
}

const char* XmlNode::attributeValue(const pugi::xml_attribute& a) {
    return XmlDocument::isValuelessMark(a.value()) ? nullptr : a.value();
}

void XmlNode::attributePosition(const Attribute& attribute, int* line, int* column) const {
    placeInTree(attribute.name, line, column);
}

void XmlNode::placeInTree(const char* at, int* line, int* column) const {
    *line = *column = 0;
    if (!file_)
        return;
    // The tree was parsed in place, so its names and values point into the
    // copy it was built from (a value at its first character: pugixml decodes
    // entities towards its start); the offset there, less the marks before
    // it, is where the user wrote it.
    const std::ptrdiff_t offset = at - file_->treeText.data();
    if (offset >= 0 && static_cast<std::size_t>(offset) < file_->treeText.size())
        file_->lineByteColumn(file_->textOffset(offset), line, column);
}

bool XmlNode::attributePosition(const char* name, int* line, int* column) const {
    *line = *column = 0;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
        if (namesEqual(a.name(), name)) {
            placeInTree(a.name(), line, column);
            return *line > 0;
        }
    return false;
}

bool XmlNode::valuePosition(const char* name, int* line, int* column) const {
    *line = *column = 0;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
        if (namesEqual(a.name(), name)) {
            if (!attributeValue(a))
                return false;
            placeInTree(a.value(), line, column);
            return *line > 0;
        }
    return false;
}
