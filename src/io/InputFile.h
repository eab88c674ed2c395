#pragma once

#include <fstream>

/// Opens the files the readers take by name. Only regular files (links
/// followed) are opened: a directory, a device such as /dev/zero or a FIFO counts
/// as unopenable, where reading it would give nothing, never end, or block.
class InputFile {
public:
    /// Whether `path` names a regular file (it may still be unreadable).
    static bool isRegular(const char* path);

    /// Whether `path` is a regular file that can be opened for reading.
    static bool canOpen(const char* path);

    /// Opens `path` for binary reading when it is a regular file; false (and `in`
    /// left closed) otherwise or when it cannot be opened.
    static bool open(std::ifstream& in, const char* path);
};
