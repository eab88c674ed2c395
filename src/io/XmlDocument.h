#pragma once

#include "io/XmlNode.h"

#include <memory>
#include <string>

/// Reads a whole XML file and finds the element a format starts at. Checking
/// (syntax, entities, encodings) is ours, so every failure has one of a fixed
/// set of messages with the line and column of the fault; pugixml builds the
/// tree once the text has passed. No DTD is ever expanded: the only entities
/// are the five predefined ones and character references.
class XmlDocument {
public:
    /// Why a read failed: one of the message texts below, the 1-based position of
    /// the fault, and whether the expected tag was missing (the report then ends
    /// with a line naming it).
    struct Failure {
        const char* message = nullptr;
        int line = 0;
        int column = 0;
        bool missingTag = false;
    };

    static constexpr const char* kFileNotFound = "Error: File not found";
    static constexpr const char* kNoXmlData = "Error: No XML data";
    static constexpr const char* kFirstTagNotFound = "Error: First Tag not found";
    static constexpr const char* kCharConversion =
        "Error: unable to convert between UNICODE and MultiByte chars";
    static constexpr const char* kUnmatchedEndTagWarning = "Warning: Unmatched end tag";
    static constexpr const char* kFirstTokenNotStartTag = "Error: First token not start tag";
    static constexpr const char* kMissingStartTagName = "Error: Missing start tag name";
    static constexpr const char* kMissingEndTagName = "Error: Missing end tag name";
    static constexpr const char* kUnmatchedQuote = "Error: Unmatched quote";
    static constexpr const char* kUnmatchedEndTag = "Error: Unmatched end tag";
    static constexpr const char* kUnmatchedClearTagEnd = "Error: Unmatched clear tag end";
    static constexpr const char* kUnexpectedToken = "Error: Unexpected token found";
    static constexpr const char* kInvalidTag = "Error: Invalid tag found";
    static constexpr const char* kNoElements = "Error: No elements found";
    static constexpr const char* kUnknownEntity = "Error: Unknown character entity";

    /// Reads the file at `path` and finds `tag`: the document element when it is
    /// so named, else the first child of the document element so named. Returns
    /// false on any failure; failure() and report() then say why.
    bool open(const char* path, const char* tag);
    /// The same for a file's bytes already in memory; `path` only names it in the report.
    bool parse(std::string bytes, const char* path, const char* tag);

    /// The element found by the last successful open() or parse().
    XmlNode root() const { return root_; }
    const Failure& failure() const { return failure_; }
    /// The failure report of the last failed read, "" after a success.
    const std::string& report() const { return report_; }

    /// A valueless attribute (`<camera pos>`) is not XML, but old scene files may
    /// hold one; the tree stores it with this mark as its value so that
    /// XmlNode::getAttribute can answer null. The mark is a control character
    /// that the checks reject everywhere else, so no written value can equal it.
    static constexpr const char* kValuelessMark = "=\"\x01\"";
    static constexpr int kValuelessMarkLength = 4;
    static bool isValuelessMark(const char* value) { return value[0] == '\x01' && value[1] == 0; }

    /// 1-based line and column of a byte offset in UTF-8 text. Columns count
    /// characters, and a carriage return before a line feed is not counted, so
    /// files with either line end give the same positions.
    static void lineColumn(const std::string& text, std::ptrdiff_t offset, int* line, int* column);
    /// Moves the position (*line, *column) of byte `from` on to byte `to`, by the
    /// rules of lineColumn; `byteColumn`, when given, moves along counting bytes
    /// instead of characters (the column the findings about a file give).
    static void advancePosition(const std::string& text, std::size_t from, std::size_t to,
                                int* line, int* column, int* byteColumn = nullptr);

private:
    /// Records the failure and its report; `missingTag` names the tag that was not
    /// found (null for every other fault).
    bool fail(const char* message, int line, int column, const char* missingTag, const char* path);

    XmlNode root_;
    Failure failure_;
    std::string report_;
};
