#pragma once

#include <cstddef>
#include <cstring>
#include <istream>
#include <string>
#include <vector>

/// Splits a stream into lines, with LF or CR LF line ends and an optional
/// unterminated last line. Reads in large blocks into one buffer that grows only
/// to hold the longest line, so there is no allocation per line. A line longer
/// than the limit is not kept: it is read past without storing it and comes back
/// empty with tooLong() set, so memory stays bounded whatever the input (a file
/// of one endless line included) and callers that ignore the flag see a blank line.
class LineReader {
public:
    /// Far beyond any line an exporter writes, small enough that a hostile file
    /// cannot make the buffer grow with it.
    static constexpr std::size_t kDefaultMaxLineLength = std::size_t(1) << 20;

    explicit LineReader(std::istream& in, std::size_t maxLineLength = kDefaultMaxLineLength);

    /// Next line as [begin, end), line end removed; *end is a NUL, so the text is
    /// also a C string. Valid until the next call. False at end of input or on a
    /// read error.
    bool next(const char*& begin, const char*& end);

    /// Whether the line last returned was longer than the limit (and so is empty).
    bool tooLong() const { return tooLong_; }
    /// What the readers say of such a line.
    std::string tooLongMessage() const { return tooLongMessage(maxLineLength_); }
    static std::string tooLongMessage(std::size_t maxLineLength);
    std::size_t maxLineLength() const { return maxLineLength_; }

    /// 1-based number of the line last returned.
    long lineNumber() const { return lineNumber_; }

    /// Whether the line [b, e) starts with `keyword` (of length n) followed by a
    /// space or a tab, as exporters write either.
    static bool isKeyword(const char* b, const char* e, const char* keyword, std::size_t n) {
        return static_cast<std::size_t>(e - b) > n && std::memcmp(b, keyword, n) == 0 &&
               (b[n] == ' ' || b[n] == '\t');
    }

    /// The mesh and material readers' loop: every line that is neither blank
    /// nor a comment ('#' first) goes to `read(begin, end)`, every over-long one
    /// to `skipped(message)`.
    template <class Read, class Skipped> void readContent(Read&& read, Skipped&& skipped) {
        const char *b, *e;
        while (next(b, e)) {
            if (tooLong_)
                skipped(tooLongMessage());
            else if (b != e && *b != '#')
                read(b, e);
        }
    }

private:
    static constexpr std::size_t kBlockSize = 1 << 16;

    bool fill();
    /// Reads past the rest of an over-long line, keeping nothing of it.
    void skipRestOfLine();

    std::istream& in_;
    std::size_t maxLineLength_;
    std::vector<char> buffer_; ///< one spare byte past the data for the final NUL
    std::size_t pos_ = 0;      ///< start of unread data
    std::size_t size_ = 0;     ///< end of valid data
    bool eof_ = false;
    bool tooLong_ = false;
    long lineNumber_ = 0;
};
