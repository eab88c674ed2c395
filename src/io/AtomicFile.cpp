#include "io/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Bytes gathered before they go to the file: a producer that writes a row or a
// field at a time does not pay a system call for each.
constexpr std::size_t kBufferBytes = 1 << 16;
// Links followed before giving up, as the kernel's own limit for a path.
constexpr int kMaxLinks = 40;
// The temporary file's name is ".NAME.XXXXXXXX": NAME is cut to this many
// bytes, so that the whole stays within the 255 a file name may have.
constexpr std::size_t kMaxNameBytes = 200;
// Fresh names tried before the folder is taken to refuse new files.
constexpr int kNameAttempts = 64;

std::string cause(int code) {
    return std::strerror(code);
}

// Names under /proc stand for open files (/dev/stdout leads to
// /proc/self/fd/1): the name cannot be replaced, only the file written.
bool namesDescriptor(const std::string& path) {
    return path.rfind("/proc/", 0) == 0;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Eight letters and digits that no other writer in this folder is likely to
// pick at the same moment; O_EXCL settles any clash.
std::string uniqueSuffix() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (std::uint64_t(::getpid()) << 40) ^
                      (counter.fetch_add(1) * 0x9e3779b97f4a7c15ull);
    // splitmix64's finaliser spreads nearby inputs over every bit.
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    x ^= x >> 31;
    static constexpr char kDigits[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s(8, '0');
    for (char& c : s) {
        c = kDigits[x % 62];
        x /= 62;
    }
    return s;
}

// Flushes the folder's entry for the renamed file. A failure here is not
// reported: the file is complete and in place, only its durability across a
// power cut is less certain.
void syncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::fail(int code) {
    error_ = cause(code);
    return false;
}

bool AtomicFile::resolve(Target& target) {
    std::string at = path_;
    for (int links = 0;; ++links) {
        if (namesDescriptor(at)) {
            target.path = path_;
            target.inPlace = true;
            return true;
        }
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return fail(errno);
            // A new file: its folder, if there is one, is asked when the
            // temporary file is made.
            target.path = at;
            return !nameOf(at).empty() || fail(EISDIR);
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == kMaxLinks)
                return fail(ELOOP);
            std::string link(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
            const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
            if (n < 0)
                return fail(errno);
            link.resize(std::size_t(n));
            at = !link.empty() && link[0] == '/' ? link : folderOf(at) + link;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        target.path = at;
        if (!S_ISREG(st.st_mode)) {
            target.inPlace = true; // a FIFO, a device or a socket
            return true;
        }
        target.exists = true;
        target.mode = st.st_mode & 07777;
        target.owner = st.st_uid;
        target.group = st.st_gid;
        return true;
    }
}

bool AtomicFile::open() {
    discard();
    error_.clear();
    target_ = Target();
    if (!resolve(target_))
        return false;
    if (target_.inPlace) {
        fd_ = ::open(target_.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        return fd_ >= 0 || fail(errno);
    }
    if (target_.exists) {
        // A file this process may not write is refused, never replaced, even
        // where its folder would allow the rename.
        const int probe = ::open(target_.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (probe < 0)
            return fail(errno);
        ::close(probe);
    }
    std::string name = nameOf(target_.path);
    if (name.size() > kMaxNameBytes)
        name.resize(kMaxNameBytes);
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        std::string candidate = folderOf(target_.path) + "." + name + "." + uniqueSuffix();
        // Mode 0666 as for any new file: the umask takes its bits away.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0)
            temporary_ = std::move(candidate);
        else if (target_.exists && (errno == EACCES || errno == EPERM))
            return openToOverwrite();
        else if (errno != EEXIST)
            return fail(errno);
    }
    if (fd_ < 0)
        return fail(EEXIST);
    if (target_.exists) {
        // The owner first: giving a file away clears its set-ID bits. A
        // process that may not give files away keeps the new file as its own,
        // as any editor's save does.
        if (target_.owner != ::geteuid() || target_.group != ::getegid())
            (void)!::fchown(fd_, target_.owner, target_.group);
        if (::fchmod(fd_, target_.mode) != 0) {
            const int code = errno;
            discard();
            return fail(code);
        }
    }
    return true;
}

bool AtomicFile::openToOverwrite() {
    // Not truncated: nothing of the old bytes changes before commit().
    fd_ = ::open(target_.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        return fail(errno);
    target_.overwritten = true;
    return true;
}

bool AtomicFile::commitOverwrite() {
    const auto failed = [this](int code) {
        closeQuietly();
        buffer_.clear();
        return code ? fail(code) : false;
    };
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return failed(errno);
    const off_t size = off_t(buffer_.size());
    // The blocks of the new length first: a full disk refuses them here, with
    // the old bytes untouched. A refusal that grew the file takes back the
    // zeros it added.
    if (size > 0) {
        if (const int code = ::posix_fallocate(fd_, 0, size); code != 0) {
            struct stat now;
            if (::fstat(fd_, &now) == 0 && now.st_size != st.st_size)
                (void)!::ftruncate(fd_, st.st_size);
            return failed(code);
        }
    }
    // From here a failure leaves the file part new: what writing in place
    // cannot avoid.
    if (!flushBuffer())
        return failed(0);
    if (::ftruncate(fd_, size) != 0 || ::fsync(fd_) != 0)
        return failed(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    return closed == 0 || errno == EINTR || fail(errno);
}

bool AtomicFile::flushBuffer() {
    if (buffer_.empty())
        return true;
    error_ = writeTo(fd_, buffer_);
    buffer_.clear();
    return error_.empty();
}

bool AtomicFile::write(std::string_view bytes) {
    if (!error_.empty())
        return false;
    if (fd_ < 0)
        return fail(EBADF);
    // An overwritten file keeps every byte until commit(), which needs its
    // whole length first.
    if (target_.overwritten || buffer_.size() + bytes.size() <= kBufferBytes) {
        buffer_.append(bytes);
        return true;
    }
    if (!flushBuffer())
        return false;
    if (bytes.size() <= kBufferBytes) {
        buffer_.append(bytes);
        return true;
    }
    error_ = writeTo(fd_, bytes);
    return error_.empty();
}

bool AtomicFile::commit() {
    if (fd_ < 0)
        return error_.empty() ? fail(EBADF) : false;
    const auto failed = [this](int code) {
        discard();
        return code ? fail(code) : false;
    };
    if (target_.overwritten)
        return error_.empty() ? commitOverwrite() : failed(0);
    if (!error_.empty() || !flushBuffer())
        return failed(0);
    if (target_.inPlace) {
        const int closed = ::close(fd_);
        fd_ = -1;
        // Linux releases the descriptor even when close is interrupted.
        return closed == 0 || errno == EINTR || fail(errno);
    }
    // Only bytes on the disk may replace the old ones: a full disk or a
    // failing device shows here, or at the latest in close.
    if (::fsync(fd_) != 0)
        return failed(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR)
        return failed(errno);
    if (::rename(temporary_.c_str(), target_.path.c_str()) != 0)
        return failed(errno);
    temporary_.clear();
    syncFolder(folderOf(target_.path));
    return true;
}

void AtomicFile::closeQuietly() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void AtomicFile::discard() {
    closeQuietly();
    buffer_.clear();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::string AtomicFile::whyUnwritable(const std::string& path) {
    AtomicFile probe(path);
    Target target;
    if (!probe.resolve(target))
        return probe.error_;
    if (target.inPlace)
        return ::access(target.path.c_str(), W_OK) == 0 ? std::string() : cause(errno);
    if (!probe.open())
        return probe.error_;
    probe.discard();
    return {};
}

std::string AtomicFile::save(const std::string& path, std::string_view bytes) {
    return save(path, [bytes](AtomicFile& file) {
        file.write(bytes);
        return std::string();
    });
}

std::string AtomicFile::save(const std::string& path, const Producer& produce) {
    AtomicFile file(path);
    if (!file.open())
        return file.error();
    std::string why = produce(file);
    if (why.empty())
        why = file.error();
    if (!why.empty()) {
        file.discard();
        return why;
    }
    return file.commit() ? std::string() : file.error();
}

std::string AtomicFile::writeTo(int fd, std::string_view bytes) {
    // A single write moves at most about 2 GiB on Linux.
    constexpr std::size_t kMaxChunk = std::size_t(1) << 30;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kMaxChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return cause(errno);
        if (n == 0)
            return cause(EIO);
        bytes.remove_prefix(std::size_t(n));
    }
    return {};
}
