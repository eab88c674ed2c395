#include "io/LineReader.h"

#include <cstring>

namespace {
// What an over-long line comes back as.
const char kEmptyLine[1] = {'\0'};
} // namespace

LineReader::LineReader(std::istream& in, std::size_t maxLineLength)
    : in_(in), maxLineLength_(maxLineLength), buffer_(kBlockSize + 1) {}

std::string LineReader::tooLongMessage(std::size_t maxLineLength) {
    return "line skipped: longer than " + std::to_string(maxLineLength) + " characters";
}

bool LineReader::fill() {
    if (eof_)
        return false;
    // Keep the partial line and make room behind it; a line longer than the
    // whole buffer doubles it, which is the only growth there is.
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, size_ - pos_);
        size_ -= pos_;
        pos_ = 0;
    }
    if (size_ + 1 >= buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    in_.read(buffer_.data() + size_, static_cast<std::streamsize>(buffer_.size() - 1 - size_));
    const std::streamsize got = in_.gcount();
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    size_ += static_cast<std::size_t>(got);
    return true;
}

void LineReader::skipRestOfLine() {
    for (;;) {
        pos_ = size_ = 0; // nothing of the line is kept
        if (!fill())
            return;
        if (const void* nl = std::memchr(buffer_.data(), '\n', size_)) {
            pos_ = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data()) + 1;
            return;
        }
    }
}

bool LineReader::next(const char*& begin, const char*& end) {
    tooLong_ = false;
    std::size_t searchFrom = pos_;
    for (;;) {
        char* data = buffer_.data();
        void* nl = std::memchr(data + searchFrom, '\n', size_ - searchFrom);
        std::size_t lineEnd;
        if (nl) {
            lineEnd = static_cast<std::size_t>(static_cast<char*>(nl) - data);
        } else {
            const std::size_t scanned = size_ - pos_;
            // Past the limit even if the last byte is the CR of a CR LF: give up
            // on the line before the buffer has to grow any further.
            if (scanned > maxLineLength_ + 1) {
                skipRestOfLine();
                tooLong_ = true;
                ++lineNumber_;
                begin = end = kEmptyLine;
                return true;
            }
            if (fill()) {
                searchFrom = pos_ + scanned; // fill() moved the partial line to pos_ == 0
                continue;
            }
            if (pos_ == size_)
                return false;
            data = buffer_.data(); // fill() may have moved the buffer
            lineEnd = size_;       // last line without a line end
        }
        const std::size_t next = lineEnd < size_ ? lineEnd + 1 : size_;
        if (lineEnd > pos_ && data[lineEnd - 1] == '\r')
            --lineEnd;
        ++lineNumber_;
        if (lineEnd - pos_ > maxLineLength_) {
            tooLong_ = true;
            pos_ = next;
            begin = end = kEmptyLine;
            return true;
        }
        data[lineEnd] = '\0';
        begin = data + pos_;
        end = data + lineEnd;
        pos_ = next;
        return true;
    }
}
