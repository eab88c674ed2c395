#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

/// A small memory file system (tmpfs) mounted on a fresh folder for the life
/// of the object, so that a test can fill a disk or make it read-only.
/// Mounting needs root (CAP_SYS_ADMIN); where it is refused, mounted() is
/// false, whyNot() says why, and the test skips.
class ScratchMount {
public:
    explicit ScratchMount(std::size_t bytes) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rt-mountXXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            why_ = std::strerror(errno);
            return;
        }
        path_ = tmpl;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            why_ = std::string("mounting a tmpfs is not allowed here: ") + std::strerror(errno);
        else
            mounted_ = true;
    }

    ~ScratchMount() {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        }
    }

    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return why_; }
    const std::filesystem::path& path() const { return path_; }

    /// Takes every byte left with one file, so that the next write finds the
    /// disk full (creating an empty file still works: tmpfs counts inodes
    /// apart). Returns false when the disk did not fill.
    bool fill() {
        const std::string filler = (path_ / ".filler").string();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        static const char block[4096] = {};
        for (;;) {
            const ssize_t n = ::write(fd, block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const bool full = n < 0 && errno == ENOSPC;
                ::close(fd);
                return full;
            }
        }
    }

    /// Mounts it again read-only, files and all.
    bool makeReadOnly() {
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string why_;
};
