/*
 * Scans XML text once from front to back and stops at the first fault, keeping its message and
 * byte offset. The loop in check hands the construct at the current offset to one scan step, which
 * either moves the offset past it or records a fault and returns false. Start tags push onto a
 * stack of open elements and end tags pop it; that stack and the flag for a seen element decide
 * what may stand at the top level, and finish tests both at the end. No tree is built and no text
 * is changed, so XmlDocument can use the offsets directly on the text it passed in.
 */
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
    // Plain char may be signed, which would turn bytes from 0x80 up negative and make the last
    // test fail for them.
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

// Leaves out zero, the surrogates 0xD800 to 0xDFFF, 0xFFFE and 0xFFFF, and all above 0x10FFFF, the
// value at which referenceLength parks an oversized number.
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
    // Only a lower-case x marks a hexadecimal reference; with "&#X41;" the digit loop stops at
    // once and the result is 0.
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
        // Holding the value at 0x110000 keeps the next multiplication by 16 within 32 bits however
        // many digits follow, and it stays outside what isXmlChar accepts.
        if (value > 0x10FFFF) // stop growing long before overflow; already invalid
            value = 0x110000;
    }
    // At least one digit, the semicolon and an allowed character are all required. For "&#x41;"
    // the value is 65, i stops at the semicolon 5 bytes in, and the length returned is 6.
    if (i == digitsStart || i >= t.size() || t[i] != ';' || !isXmlChar(value))
        return 0;
    return i + 1 - at;
}

XmlChecker::Result XmlChecker::check(std::string_view text) {
    XmlChecker checker(text);
    // A step that returns true has moved i_ forward by at least one byte, so the loop ends. A new
    // step must keep to that.
    while (checker.i_ < text.size())
        if (!checker.scanConstruct())
            return checker.result_;
    checker.finish();
    return checker.result_;
}

// Returns false in every case, so a scan step can record its fault and stop the check in a single
// return statement.
bool XmlChecker::fail(const char* message, std::size_t at) {
    result_.message = message;
    result_.offset = at;
    return false;
}

std::size_t XmlChecker::nameEnd(std::size_t i) const {
    std::size_t j = i;
    if (j < t_.size() && isNameStart(t_[j]))
        for (++j; j < t_.size() && isNameChar(t_[j]);)
            ++j;
    return j;
}

std::size_t XmlChecker::skipSpace(std::size_t i) const {
    while (i < t_.size() && isSpace(t_[i]))
        ++i;
    return i;
}

const char* XmlChecker::outsideElementFault() const {
    return seenElement_ ? XmlDocument::kUnexpectedToken : XmlDocument::kFirstTokenNotStartTag;
}

bool XmlChecker::scanConstruct() {
    if (t_[i_] != '<')
        return scanCharacter();
    // Comments, CDATA, declarations and processing instructions: the "clear"
    // constructs whose content is not markup.
    if (startsWith(t_, i_, "<!--"))
        return scanComment();
    // Must be tested before the plain "<!" below, or scanDoctype would refuse the section as an
    // invalid tag.
    if (startsWith(t_, i_, "<![CDATA["))
        return scanCdata();
    if (startsWith(t_, i_, "<!"))
        return scanDoctype();
    if (startsWith(t_, i_, "<?"))
        return scanProcessingInstruction();
    if (i_ + 1 < t_.size() && t_[i_ + 1] == '/')
        return scanEndTag();
    // Any other '<' lands here, even one that ends the text; scanStartTag then reports the missing
    // name.
    return scanStartTag();
}

bool XmlChecker::scanCharacter() {
    const char c = t_[i_];
    if (c == '&') {
        const std::size_t len = referenceLength(t_, i_);
        if (len == 0)
            return fail(XmlDocument::kUnknownEntity, i_);
        // Even a reference to a space, such as "&#32;", is refused outside the elements, where
        // only literal white space may stand.
        if (open_.empty())
            return fail(outsideElementFault(), i_);
        i_ += len;
        return true;
    }
    if (isForbiddenControl(c))
        return fail(XmlDocument::kUnexpectedToken, i_);
    // Text between the top-level constructs: only white space may stand there.
    if (open_.empty() && !isSpace(c))
        return fail(outsideElementFault(), i_);
    ++i_;
    return true;
}

bool XmlChecker::scanComment() {
    // The search starts after the four opening bytes, so the dashes of "<!-->" can't serve as the
    // comment's own end.
    const std::size_t end = t_.find("-->", i_ + 4);
    if (end == std::string_view::npos)
        return fail(XmlDocument::kUnmatchedClearTagEnd, i_);
    i_ = end + 3;
    return true;
}

bool XmlChecker::scanCdata() {
    if (open_.empty())
        return fail(XmlDocument::kInvalidTag, i_);
    const std::size_t end = t_.find("]]>", i_ + 9);
    if (end == std::string_view::npos)
        return fail(XmlDocument::kUnmatchedClearTagEnd, i_);
    for (std::size_t k = i_ + 9; k < end; ++k)
        if (isForbiddenControl(t_[k]))
            return fail(XmlDocument::kUnexpectedToken, k);
    i_ = end + 3;
    return true;
}

bool XmlChecker::scanDoctype() {
    // Only a document type declaration, and only before the document element.
    // It is skipped whole, internal subset included: its entity declarations
    // are never used, so "&e;" stays an unknown entity.
    if (!startsWith(t_, i_, "<!DOCTYPE") || seenElement_)
        return fail(XmlDocument::kInvalidTag, i_);
    std::size_t k = i_ + 9;
    int depth = 0;
    char quote = 0;
    // A '>' ends the declaration only outside quotes and brackets. In <!DOCTYPE a [<!ENTITY e
    // ">">]> the first '>' is quoted and the second stands at depth 1, so the last one ends it.
    for (; k < t_.size(); ++k) {
        const char d = t_[k];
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
    if (k >= t_.size())
        return fail(XmlDocument::kUnmatchedClearTagEnd, i_);
    i_ = k + 1;
    return true;
}

bool XmlChecker::scanProcessingInstruction() {
    if (nameEnd(i_ + 2) == i_ + 2)
        return fail(XmlDocument::kInvalidTag, i_);
    const std::size_t end = t_.find("?>", i_ + 2);
    if (end == std::string_view::npos)
        return fail(XmlDocument::kUnmatchedClearTagEnd, i_);
    i_ = end + 2;
    return true;
}

bool XmlChecker::scanEndTag() {
    const std::size_t end = nameEnd(i_ + 2);
    if (end == i_ + 2)
        return fail(XmlDocument::kMissingEndTagName, i_);
    const std::string_view name = t_.substr(i_ + 2, end - i_ - 2);
    const std::size_t close = skipSpace(end);
    if (close >= t_.size() || t_[close] != '>')
        return fail(XmlDocument::kUnexpectedToken, close);
    // End tags match their start tags byte for byte, case included.
    if (open_.empty() || open_.back().name != name) {
        // An end tag that closes an element further out (leaving inner ones
        // unclosed) is the milder fault; one that closes nothing open is the
        // plain error. Both stop the read.
        bool outer = false;
        // Runs only on a mismatch. For "<a><b></a>" the name "a" is found below the open "b",
        // giving the warning message; "</c>" in its place would match nothing.
        for (const Open& o : open_)
            outer = outer || o.name == name;
        return fail(outer ? XmlDocument::kUnmatchedEndTagWarning : XmlDocument::kUnmatchedEndTag,
                    i_);
    }
    open_.pop_back();
    i_ = close + 1;
    return true;
}

bool XmlChecker::scanStartTag() {
    const std::size_t end = nameEnd(i_ + 1);
    if (end == i_ + 1)
        return fail(XmlDocument::kMissingStartTagName, i_);
    if (open_.empty() && seenElement_)
        return fail(XmlDocument::kUnexpectedToken, i_); // a second document element
    // The name is a view into the checked text, so it costs no copy. The offset is that of the
    // '<', where finish places an element left open.
    const Open element{t_.substr(i_ + 1, end - i_ - 1), i_};
    std::size_t k = end;
    for (;;) {
        // Remembers where the last name or value ended: if skipSpace doesn't move k, nothing
        // separates the next attribute, and <a b="1"c="2"> is refused at the c.
        const std::size_t before = k;
        k = skipSpace(k);
        if (k >= t_.size())
            return fail(XmlDocument::kUnexpectedToken, k);
        if (t_[k] == '>') {
            open_.push_back(element);
            ++k;
            break;
        }
        if (t_[k] == '/') {
            if (k + 1 >= t_.size() || t_[k + 1] != '>')
                return fail(XmlDocument::kUnexpectedToken, k);
            // An empty element is never pushed, as no end tag will come for it, but it still
            // counts as seen below, so "<a/>" alone is a complete document.
            k += 2;
            break;
        }
        // An attribute must be separated from what stands before it.
        if (!isNameStart(t_[k]) || k == before)
            return fail(XmlDocument::kUnexpectedToken, k);
        if (!scanAttribute(k))
            return false;
    }
    seenElement_ = true;
    i_ = k;
    return true;
}

bool XmlChecker::scanAttribute(std::size_t& k) {
    const std::size_t attrEnd = nameEnd(k);
    const std::size_t eq = skipSpace(attrEnd);
    if (eq >= t_.size() || t_[eq] != '=') {
        // In <camera pos fov="2"> the name ends at 11 and eq is 12, the f, so 11 is noted. Setting
        // k back to 11 rather than 12 leaves the space for the caller's separation test. Offsets
        // are noted in ascending order, which XmlDocument::parse needs to insert its marks in one
        // pass.
        result_.valueless.push_back(static_cast<std::ptrdiff_t>(attrEnd));
        k = attrEnd;
        return true;
    }
    const std::size_t q = skipSpace(eq + 1);
    if (q >= t_.size() || (t_[q] != '"' && t_[q] != '\''))
        return fail(XmlDocument::kUnexpectedToken, q);
    // Only the same kind of quote closes the value, so the other kind may stand inside it.
    const std::size_t end = t_.find(t_[q], q + 1);
    if (end == std::string_view::npos)
        return fail(XmlDocument::kUnmatchedQuote, q);
    for (std::size_t v = q + 1; v < end;) {
        if (t_[v] == '&') {
            const std::size_t len = referenceLength(t_, v);
            if (len == 0)
                return fail(XmlDocument::kUnknownEntity, v);
            v += len;
            continue;
        }
        // Refusing '<' also stops a value whose closing quote was forgotten once it runs into the
        // next tag.
        if (isForbiddenControl(t_[v]) || t_[v] == '<')
            return fail(XmlDocument::kUnexpectedToken, v);
        ++v;
    }
    k = end + 1;
    return true;
}

// Of several open elements the innermost is reported: "<a><b>" gives offset 3. Text holding only
// white space, comments or the like has no element, and the fault is placed at its end.
void XmlChecker::finish() {
    if (!open_.empty())
        fail(XmlDocument::kUnmatchedEndTag, open_.back().offset);
    else if (!seenElement_)
        fail(XmlDocument::kNoElements, t_.size());
}
