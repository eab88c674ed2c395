#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace StandardOutput {

namespace {

// The first cause seen. glibc drops its buffer after a failed write and sets
// the stream's error flag, but a later flush of the then empty buffer succeeds
// and leaves errno as it finds it, so the cause is taken when it shows.
int firstCause = 0;

} // namespace

void flush() {
    const bool flushed = std::fflush(stdout) == 0;
    if (firstCause == 0 && (!flushed || std::ferror(stdout)))
        // errno still holds the failed write's cause: nothing since has set it.
        firstCause = errno != 0 ? errno : EIO;
}

std::string failure() {
    flush();
    return std::ferror(stdout) ? std::string(std::strerror(firstCause ? firstCause : EIO))
                               : std::string();
}

int exitStatus(int status, const std::string& failure) {
    if (failure.empty())
        return status;
    return status == 0 || status == 4 || status == 5 || status == 6 ? 1 : status;
}

} // namespace StandardOutput
