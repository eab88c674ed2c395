#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

/// Checks XML text (UTF-8) before a tree is built from it: well-formed tags,
/// quotes, comments, CDATA, processing instructions and the document type
/// declaration, properly nested elements, text only inside the elements, and no
/// entity beyond the five predefined ones and character references. Finds the
/// first fault in file order and names it with one of XmlDocument's messages.
/// Also notes every attribute written without a value (`<camera pos>`), which
/// old scene files may hold and which the tree cannot store as such.
class XmlChecker {
public:
    struct Result {
        const char* message = nullptr; ///< null when the text passed
        std::size_t offset = 0;        ///< byte offset of the fault
        std::vector<std::ptrdiff_t>
            valueless; ///< offsets just after each valueless attribute's name
    };

    static Result check(std::string_view text);

    /// Length of the entity or character reference at text[at] (which is '&'),
    /// or 0 when it is none we replace. A character reference must name a
    /// character XML allows, so "&#0;" and "&#xD800;" are refused too.
    static std::size_t referenceLength(std::string_view text, std::size_t at);

private:
    /// An element whose end tag is still to come.
    struct Open {
        std::string_view name;
        std::size_t offset;
    };

    explicit XmlChecker(std::string_view text) : t_(text) {}

    // Each step reads one construct at t_[i_] and moves past it; false when it
    // found the fault (recorded in result_), which ends the check.
    bool scanConstruct();
    bool scanCharacter();
    bool scanComment();
    bool scanCdata();
    bool scanDoctype();
    bool scanProcessingInstruction();
    bool scanEndTag();
    bool scanStartTag();
    /// One attribute from its name at `k`; moves `k` past its value.
    bool scanAttribute(std::size_t& k);
    /// What must hold at the end of the text.
    void finish();

    bool fail(const char* message, std::size_t at);
    /// The end of a name starting at `i` (`i` itself when none starts there).
    std::size_t nameEnd(std::size_t i) const;
    std::size_t skipSpace(std::size_t i) const;
    /// Outside every element only white space may stand; the message for
    /// anything else depends on whether the document element has been seen.
    const char* outsideElementFault() const;

    std::string_view t_;
    std::size_t i_ = 0;
    std::vector<Open> open_;
    bool seenElement_ = false;
    Result result_;
};
