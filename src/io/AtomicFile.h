#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

/// A file written so that its path holds either the old bytes or all the new
/// ones, never a part: the bytes go to a temporary file in the target's folder
/// (the folder of the file a symbolic link leads to), are flushed to the disk
/// and checked, and the temporary file is renamed over the target only once
/// it is complete. The replaced file's permission bits carry over, and its
/// owner where the process may give a file away; a new file gets the mode a
/// plain creation gives (0666 less the umask).
///
/// What renaming cannot replace is written in place: FIFOs, devices and the
/// names under /dev and /proc that stand for open descriptors (/dev/stdout).
///
/// So is a file the process may write in a folder that takes no new names
/// (the temporary file cannot be made beside it), as any plain write would
/// write it; but not atomically against a kill or a failing device, which
/// may leave it part new, part old. The bytes are gathered first, the file's
/// new size is reserved on the disk before anything of it is changed (a full
/// disk leaves it as it was), then it is written from its start and cut to
/// its new length.
///
/// Every failure is told in the system's own words ("No space left on
/// device"); after one, the target is as it was and no temporary file is left.
class AtomicFile {
public:
    /// Writes the file's bytes through write() and returns why it gave up, or
    /// empty; a failed write() is reported by itself.
    using Producer = std::function<std::string(AtomicFile&)>;

    explicit AtomicFile(std::string path);
    /// Discards the temporary file of a write that was not committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// Finds out whether the target may be written and opens the file the
    /// bytes go to. False, with error(), when the target is a folder, cannot
    /// be written (a read-only file, a missing or unwritable folder) or the
    /// temporary file cannot be made.
    bool open();
    /// Appends `bytes`; false (and error()) when they could not be written.
    bool write(std::string_view bytes);
    /// Writes out what is buffered, flushes it to the disk and renames the
    /// temporary file over the target; false (and error()) when any step
    /// fails, the target then as it was.
    bool commit();
    /// Removes the temporary file: the target stays as it was.
    void discard();
    /// Why the last step failed, in the system's words; empty when none did.
    const std::string& error() const { return error_; }

    /// Why `path` could not be written, found out without changing anything
    /// (a FIFO is not opened, which could block without a reader); empty when
    /// it can be.
    static std::string whyUnwritable(const std::string& path);
    /// Writes `bytes` to `path` as a whole; why it failed, or empty.
    static std::string save(const std::string& path, std::string_view bytes);
    /// As save(path, bytes), with the bytes that `produce` writes.
    static std::string save(const std::string& path, const Producer& produce);
    /// Writes all of `bytes` to the open descriptor `fd` (standard output,
    /// say), through short writes and interruptions; why it failed, or empty.
    static std::string writeTo(int fd, std::string_view bytes);

private:
    /// Where the bytes go, and how.
    struct Target {
        std::string path;     ///< the file itself, links resolved (or as given, in place)
        bool inPlace = false; ///< a FIFO, a device or a descriptor's name
        bool exists = false;  ///< a regular file is replaced
        /// An existing file written over where it is: its folder refuses the
        /// temporary file.
        bool overwritten = false;
        mode_t mode = 0; ///< its permission bits
        uid_t owner = 0;
        gid_t group = 0;
    };

    /// What `path` leads to, or false with error_ set.
    bool resolve(Target& target);
    bool fail(int code);
    bool flushBuffer();
    /// Opens the existing target for writing over it, once its folder has
    /// refused the temporary file.
    bool openToOverwrite();
    /// commit() of an overwritten file.
    bool commitOverwrite();
    void closeQuietly();

    std::string path_;
    Target target_;
    std::string temporary_; ///< empty when none exists
    int fd_ = -1;
    std::string buffer_;
    std::string error_;
};
