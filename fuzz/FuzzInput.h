/*
 * Writes a byte buffer to a uniquely named temporary file, offers its path to code that opens
 * files by name, and deletes it on destruction. Check ok() before using path(), which is empty
 * when the file could not be created.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

/// The readers take file names, so each fuzz input is written to a private
/// temporary file that lives for one call.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size, const char* suffix) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir ? dir : "/tmp") + "/rtfuzz-XXXXXX" + suffix;
        // The length tells mkstemps where the X's end: for ".obj" it is 4.
        const int fd = mkstemps(path_.data(), int(std::char_traits<char>::length(suffix)));
        if (fd < 0) {
            path_.clear();
            return;
        }
        size_t written = 0;
        // write may take fewer bytes than asked, so each round continues from the offset reached.
        while (written < size) {
            const ssize_t n = write(fd, data + written, size - written);
            if (n <= 0)
                break;
            written += size_t(n);
        }
        close(fd);
    }
    ~FuzzInput() {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    FuzzInput(const FuzzInput&) = delete;
    FuzzInput& operator=(const FuzzInput&) = delete;

    bool ok() const { return !path_.empty(); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};
