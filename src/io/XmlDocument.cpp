#include "io/XmlDocument.h"

#include "io/InputFile.h"
#include "io/XmlChecker.h"

#include <fstream>

namespace {

void appendUtf8(std::string& out, unsigned long c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 text (from `start`, in the given byte order) to UTF-8. Fails on an odd
// byte count or an unpaired surrogate; `out` then holds the text converted so
// far, which places the fault.
bool utf16ToUtf8(const std::string& in, std::size_t start, bool bigEndian, std::string& out) {
    auto unit = [&in, bigEndian](std::size_t at) {
        const auto a = static_cast<unsigned char>(in[at]);
        const auto b = static_cast<unsigned char>(in[at + 1]);
        return bigEndian ? (unsigned long)(a << 8 | b) : (unsigned long)(b << 8 | a);
    };
    out.clear();
    std::size_t i = start;
    while (i + 1 < in.size()) {
        unsigned long c = unit(i);
        i += 2;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= in.size())
                return false;
            const unsigned long low = unit(i);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            i += 2;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        appendUtf8(out, c);
    }
    return i == in.size();
}

} // namespace

void XmlDocument::lineColumn(const std::string& text, std::ptrdiff_t offset, int* line,
                             int* column) {
    *line = *column = 1;
    const auto end =
        offset <= 0 ? std::size_t(0) : std::min(static_cast<std::size_t>(offset), text.size());
    advancePosition(text, 0, end, line, column);
}

void XmlDocument::advancePosition(const std::string& text, std::size_t from, std::size_t to,
                                  int* line, int* column, int* byteColumn) {
    int l = *line, c = *column, b = byteColumn ? *byteColumn : 1;
    for (std::size_t i = from; i < to; ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u == '\n') {
            ++l;
            c = b = 1;
        } else if (u == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // counted with its line feed
        } else {
            ++b;
            if ((u & 0xC0) != 0x80) // not a UTF-8 continuation byte
                ++c;
        }
    }
    *line = l;
    *column = c;
    if (byteColumn)
        *byteColumn = b;
}

bool XmlDocument::fail(const char* message, int line, int column, const char* missingTag,
                       const char* path) {
    root_ = XmlNode();
    failure_ = Failure{message, line, column, missingTag != nullptr};
    report_ = std::string("XML Parsing error inside file '") + path + "'.\n" + message +
              "\nAt line " + std::to_string(line) + ", column " + std::to_string(column) + ".\n";
    if (missingTag)
        report_ += std::string("First Tag should be '") + missingTag + "'.\n";
    return false;
}

bool XmlDocument::open(const char* path, const char* tag) {
    // A directory or a device is no scene file; /dev/zero would never end.
    std::ifstream in;
    if (!InputFile::open(in, path))
        return fail(kFileNotFound, 1, 1, nullptr, path);
    // Read in large blocks until the end, whatever size the file claimed.
    std::string bytes;
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kBlock);
        in.read(bytes.data() + had, static_cast<std::streamsize>(kBlock));
        bytes.resize(had + static_cast<std::size_t>(in.gcount()));
        if (!in)
            break;
    }
    if (in.bad())
        return fail(kFileNotFound, 1, 1, nullptr, path);
    return parse(std::move(bytes), path, tag);
}

bool XmlDocument::parse(std::string bytes, const char* path, const char* tag) {
    auto file = std::make_shared<XmlParsedFile>();
    std::string& text = file->text;

    // Byte order marks decide the encoding; without one, a '<' paired with a
    // zero byte gives UTF-16 away. Everything else is taken as UTF-8.
    const auto b0 = bytes.size() > 0 ? static_cast<unsigned char>(bytes[0]) : 0u;
    const auto b1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0u;
    bool utf16 = false, bigEndian = false;
    std::size_t start = 0;
    if (b0 == 0xFF && b1 == 0xFE) {
        utf16 = true;
        start = 2;
    } else if (b0 == 0xFE && b1 == 0xFF) {
        utf16 = bigEndian = true;
        start = 2;
    } else if (b0 == '<' && b1 == 0 && bytes.size() > 1) {
        utf16 = true;
    } else if (b0 == 0 && b1 == '<') {
        utf16 = bigEndian = true;
    }
    if (utf16) {
        if (!utf16ToUtf8(bytes, start, bigEndian, text)) {
            int line, column;
            lineColumn(text, static_cast<std::ptrdiff_t>(text.size()), &line, &column);
            return fail(kCharConversion, line, column, nullptr, path);
        }
    } else {
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
            bytes.erase(0, 3);
        text = std::move(bytes);
    }
    if (text.empty())
        return fail(kNoXmlData, 1, 1, nullptr, path);

    const XmlChecker::Result checked = XmlChecker::check(text);
    if (checked.message) {
        int line, column;
        lineColumn(text, static_cast<std::ptrdiff_t>(checked.offset), &line, &column);
        return fail(checked.message, line, column, nullptr, path);
    }
    file->insertions = checked.valueless;

    // The copy that the tree is built from, with the marks, made in one pass (a
    // file may hold millions of valueless attributes). pugixml parses it in place
    // and its nodes point into it, so it lives as long as the tree.
    std::string& tree = file->treeText;
    tree.reserve(text.size() + checked.valueless.size() * kValuelessMarkLength);
    std::size_t from = 0;
    for (const std::ptrdiff_t at : checked.valueless) {
        tree.append(text, from, static_cast<std::size_t>(at) - from);
        tree.append(kValuelessMark, kValuelessMarkLength);
        from = static_cast<std::size_t>(at);
    }
    tree.append(text, from, std::string::npos);
    const std::size_t treeSize = tree.size();
    file->indexPositions();
    // The default flags replace the predefined entities and character references
    // and skip the document type declaration without reading it (no
    // parse_doctype): nothing is ever expanded from a DTD.
    const pugi::xml_parse_result parsed = file->tree.load_buffer_inplace(
        tree.data(), treeSize, pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed) {
        // The checks above accept nothing that pugixml refuses; should the two
        // ever disagree, the fault is still reported, never hidden.
        int line, column;
        file->lineColumn(file->textOffset(parsed.offset), &line, &column);
        return fail(kUnexpectedToken, line, column, nullptr, path);
    }

    const pugi::xml_node top = file->tree.document_element();
    pugi::xml_node found;
    if (XmlNode::namesEqual(top.name(), tag)) {
        found = top;
    } else {
        for (pugi::xml_node c = top.first_child(); c && !found; c = c.next_sibling())
            if (c.type() == pugi::node_element && XmlNode::namesEqual(c.name(), tag))
                found = c;
    }
    if (!found) {
        int line, column;
        XmlNode(file, top).sourcePosition(&line, &column);
        return fail(kFirstTagNotFound, line, column, tag, path);
    }
    root_ = XmlNode(file, found);
    failure_ = Failure();
    report_.clear();
    return true;
}
