#include "io/InputFile.h"

#include <sys/stat.h>

bool InputFile::isRegular(const char* path) {
    // stat, not open-then-check: opening a FIFO for reading blocks until a
    // writer appears.
    struct stat st;
    return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool InputFile::canOpen(const char* path) {
    std::ifstream in;
    return open(in, path);
}

bool InputFile::open(std::ifstream& in, const char* path) {
    if (!isRegular(path))
        return false;
    in.open(path, std::ios::binary);
    return in.is_open();
}
