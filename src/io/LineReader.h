#pragma once

#include <cstddef>
#include <istream>
#include <vector>

/// Splits a stream into lines of any length, with LF or CR LF line ends and an
/// optional unterminated last line. Reads in large blocks into one buffer that
/// grows only to hold the longest line, so there is no allocation per line.
class LineReader {
public:
    explicit LineReader(std::istream& in);

    /// Next line as [begin, end), line end removed; *end is a NUL, so the text is
    /// also a C string. Valid until the next call. False at end of input or on a
    /// read error.
    bool next(const char*& begin, const char*& end);

    /// 1-based number of the line last returned.
    long lineNumber() const { return lineNumber_; }

private:
    static constexpr std::size_t kBlockSize = 1 << 16;

    bool fill();

    std::istream& in_;
    std::vector<char> buffer_; ///< one spare byte past the data for the final NUL
    std::size_t pos_ = 0;      ///< start of unread data
    std::size_t size_ = 0;     ///< end of valid data
    bool eof_ = false;
    long lineNumber_ = 0;
};
