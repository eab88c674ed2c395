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
};
