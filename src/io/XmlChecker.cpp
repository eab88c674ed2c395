#include "io/XmlChecker.h"

#include "io/XmlDocument.h"

#include <string>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Names as XML allows them, simplified: every byte of a multi-byte UTF-8
// sequence counts as a name character, ASCII follows the XML rules.
bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// C0 controls other than tab, line feed and carriage return are not XML
// characters; refusing them also keeps the valueless-attribute mark unique.
bool isForbiddenControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

bool isXmlChar(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool startsWith(std::string_view t, std::size_t at, std::string_view prefix) {
    return t.substr(at, prefix.size()) == prefix;
}

} // namespace

std::size_t XmlChecker::referenceLength(std::string_view t, std::size_t at) {
    static constexpr std::string_view kNames[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
    for (std::string_view name : kNames)
        if (startsWith(t, at, name))
            return name.size();
    if (!startsWith(t, at, "&#"))
        return 0;
    std::size_t i = at + 2;
    const bool hex = i < t.size() && t[i] == 'x';
    if (hex)
        ++i;
    const std::size_t digitsStart = i;
    unsigned long value = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        if (value > 0x10FFFF) // stop growing long before overflow; already invalid
            value = 0x110000;
    }
    if (i == digitsStart || i >= t.size() || t[i] != ';' || !isXmlChar(value))
        return 0;
    return i + 1 - at;
}

XmlChecker::Result XmlChecker::check(std::string_view t) {
    Result r;
    const std::size_t n = t.size();
    struct Open {
        std::string_view name;
        std::size_t offset;
    };
    std::vector<Open> open;
    bool seenElement = false;
    auto fail = [&r](const char* message, std::size_t at) {
        r.message = message;
        r.offset = at;
        return r;
    };
    auto readName = [&t, n](std::size_t i) {
        std::size_t j = i;
        if (j < n && isNameStart(t[j]))
            for (++j; j < n && isNameChar(t[j]);)
                ++j;
        return j;
    };
    auto skipSpace = [&t, n](std::size_t i) {
        while (i < n && isSpace(t[i]))
            ++i;
        return i;
    };

    std::size_t i = 0;
    while (i < n) {
        const char c = t[i];
        if (c != '<') {
            if (c == '&') {
                const std::size_t len = referenceLength(t, i);
                if (len == 0)
                    return fail(XmlDocument::kUnknownEntity, i);
                if (open.empty())
                    return fail(seenElement ? XmlDocument::kUnexpectedToken
                                            : XmlDocument::kFirstTokenNotStartTag,
                                i);
                i += len;
                continue;
            }
            if (isForbiddenControl(c))
                return fail(XmlDocument::kUnexpectedToken, i);
            // Text between the top-level constructs: only white space may stand there.
            if (open.empty() && !isSpace(c))
                return fail(seenElement ? XmlDocument::kUnexpectedToken
                                        : XmlDocument::kFirstTokenNotStartTag,
                            i);
            ++i;
            continue;
        }

        // Comments, CDATA, declarations and processing instructions: the
        // "clear" constructs whose content is not markup.
        if (startsWith(t, i, "<!--")) {
            const std::size_t end = t.find("-->", i + 4);
            if (end == std::string_view::npos)
                return fail(XmlDocument::kUnmatchedClearTagEnd, i);
            i = end + 3;
            continue;
        }
        if (startsWith(t, i, "<![CDATA[")) {
            if (open.empty())
                return fail(XmlDocument::kInvalidTag, i);
            const std::size_t end = t.find("]]>", i + 9);
            if (end == std::string_view::npos)
                return fail(XmlDocument::kUnmatchedClearTagEnd, i);
            for (std::size_t k = i + 9; k < end; ++k)
                if (isForbiddenControl(t[k]))
                    return fail(XmlDocument::kUnexpectedToken, k);
            i = end + 3;
            continue;
        }
        if (startsWith(t, i, "<!")) {
            // Only a document type declaration, and only before the document
            // element. It is skipped whole, internal subset included: its entity
            // declarations are never used, so "&e;" stays an unknown entity.
            if (!startsWith(t, i, "<!DOCTYPE") || seenElement)
                return fail(XmlDocument::kInvalidTag, i);
            std::size_t k = i + 9;
            int depth = 0;
            char quote = 0;
            for (; k < n; ++k) {
                const char d = t[k];
                if (quote) {
                    if (d == quote)
                        quote = 0;
                } else if (d == '"' || d == '\'') {
                    quote = d;
                } else if (d == '[') {
                    ++depth;
                } else if (d == ']') {
                    --depth;
                } else if (d == '>' && depth <= 0) {
                    break;
                }
            }
            if (k >= n)
                return fail(XmlDocument::kUnmatchedClearTagEnd, i);
            i = k + 1;
            continue;
        }
        if (startsWith(t, i, "<?")) {
            if (readName(i + 2) == i + 2)
                return fail(XmlDocument::kInvalidTag, i);
            const std::size_t end = t.find("?>", i + 2);
            if (end == std::string_view::npos)
                return fail(XmlDocument::kUnmatchedClearTagEnd, i);
            i = end + 2;
            continue;
        }

        if (i + 1 < n && t[i + 1] == '/') {
            const std::size_t nameEnd = readName(i + 2);
            if (nameEnd == i + 2)
                return fail(XmlDocument::kMissingEndTagName, i);
            const std::string_view name = t.substr(i + 2, nameEnd - i - 2);
            const std::size_t close = skipSpace(nameEnd);
            if (close >= n || t[close] != '>')
                return fail(XmlDocument::kUnexpectedToken, close);
            if (open.empty() || open.back().name != name) {
                // An end tag that closes an element further out (leaving inner
                // ones unclosed) is the milder fault; one that closes nothing open is
                // the plain error. Both stop the read.
                bool outer = false;
                for (const Open& o : open)
                    outer = outer || o.name == name;
                return fail(outer ? XmlDocument::kUnmatchedEndTagWarning
                                  : XmlDocument::kUnmatchedEndTag,
                            i);
            }
            open.pop_back();
            i = close + 1;
            continue;
        }

        const std::size_t nameEnd = readName(i + 1);
        if (nameEnd == i + 1)
            return fail(XmlDocument::kMissingStartTagName, i);
        if (open.empty() && seenElement)
            return fail(XmlDocument::kUnexpectedToken, i); // a second document element
        const Open element{t.substr(i + 1, nameEnd - i - 1), i};
        std::size_t k = nameEnd;
        bool closed = false;
        while (!closed) {
            const std::size_t before = k;
            k = skipSpace(k);
            if (k >= n)
                return fail(XmlDocument::kUnexpectedToken, k);
            if (t[k] == '>') {
                open.push_back(element);
                ++k;
                closed = true;
            } else if (t[k] == '/') {
                if (k + 1 >= n || t[k + 1] != '>')
                    return fail(XmlDocument::kUnexpectedToken, k);
                k += 2;
                closed = true;
            } else if (isNameStart(t[k]) && k > before) {
                const std::size_t attrEnd = readName(k);
                const std::size_t eq = skipSpace(attrEnd);
                if (eq >= n || t[eq] != '=') {
                    r.valueless.push_back(static_cast<std::ptrdiff_t>(attrEnd));
                    k = attrEnd;
                    continue;
                }
                const std::size_t q = skipSpace(eq + 1);
                if (q >= n || (t[q] != '"' && t[q] != '\''))
                    return fail(XmlDocument::kUnexpectedToken, q);
                const std::size_t end = t.find(t[q], q + 1);
                if (end == std::string_view::npos)
                    return fail(XmlDocument::kUnmatchedQuote, q);
                for (std::size_t v = q + 1; v < end;) {
                    if (t[v] == '&') {
                        const std::size_t len = referenceLength(t, v);
                        if (len == 0)
                            return fail(XmlDocument::kUnknownEntity, v);
                        v += len;
                        continue;
                    }
                    if (isForbiddenControl(t[v]) || t[v] == '<')
                        return fail(XmlDocument::kUnexpectedToken, v);
                    ++v;
                }
                k = end + 1;
            } else {
                return fail(XmlDocument::kUnexpectedToken, k);
            }
        }
        seenElement = true;
        i = k;
    }
    if (!open.empty())
        return fail(XmlDocument::kUnmatchedEndTag, open.back().offset);
    if (!seenElement)
        return fail(XmlDocument::kNoElements, n);
    return r;
}
