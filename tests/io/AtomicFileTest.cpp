#include "io/AtomicFile.h"

#include "support/ScratchMount.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The names in `dir`, so that a test sees any temporary file left behind.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class AtomicFileTest : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        std::string tmpl = (fs::path(testing::TempDir()) / "atomicXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }

    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
};

TEST_F(AtomicFileTest, ReplacesAFileWholeKeepingItsPermissionsAndLeavesNothingBeside) {
    const fs::path target = dir / "image.png";
    writeFile(target, "the old bytes, longer than the new ones");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    EXPECT_EQ(AtomicFile::save(target.string(), "new"), "");
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(modeOf(target), mode_t(0640));
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"image.png"});

    // A new file gets what a plain creation gives: 0666 less the umask.
    const mode_t old = ::umask(027);
    EXPECT_EQ(AtomicFile::save((dir / "fresh.png").string(), "x"), "");
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "fresh.png"), mode_t(0640));

    // A name near the longest a file may have still leaves room for the
    // temporary file's name.
    const std::string longName(250, 'n');
    EXPECT_EQ(AtomicFile::save((dir / longName).string(), "long"), "");
    EXPECT_EQ(readFile(dir / longName), "long");
    EXPECT_EQ(namesIn(dir).size(), 3u);
}

TEST_F(AtomicFileTest, AProducerWritesInPiecesOrGivesUpLeavingTheOldFile) {
    const fs::path target = dir / "scene.xml";
    writeFile(target, "old");
    // More than the buffer holds, in pieces small and large.
    std::string expected;
    const std::string why = AtomicFile::save(target.string(), [&](AtomicFile& file) {
        for (int k = 0; k < 5000; ++k) {
            const std::string piece =
                std::to_string(k) + (k % 1000 == 0 ? std::string(70000, '.') : std::string(","));
            expected += piece;
            if (!file.write(piece))
                return file.error();
        }
        return std::string();
    });
    EXPECT_EQ(why, "");
    EXPECT_TRUE(readFile(target) == expected);

    const std::string gaveUp = AtomicFile::save(target.string(), [](AtomicFile& file) {
        file.write(std::string(100000, 'x'));
        return std::string("the encoder refused the image");
    });
    EXPECT_EQ(gaveUp, "the encoder refused the image");
    EXPECT_TRUE(readFile(target) == expected);
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"scene.xml"});

    // An object that goes without commit() leaves no trace either.
    {
        AtomicFile file(target.string());
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(file.write("abandoned"));
        EXPECT_EQ(namesIn(dir).size(), 2u);
    }
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"scene.xml"});
}

TEST_F(AtomicFileTest, ALinkIsFollowedAndStaysALink) {
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "target.png", "old");
    fs::create_symlink("real/target.png", dir / "link.png");      // relative
    fs::create_symlink(dir / "link.png", dir / "chain.png");      // to a link
    fs::create_symlink("real/not-yet.png", dir / "dangling.png"); // to nothing yet
    EXPECT_EQ(AtomicFile::save((dir / "chain.png").string(), "through two links"), "");
    EXPECT_TRUE(fs::is_symlink(dir / "chain.png"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(readFile(dir / "real" / "target.png"), "through two links");
    EXPECT_EQ(AtomicFile::save((dir / "dangling.png").string(), "made"), "");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.png"));
    EXPECT_EQ(readFile(dir / "real" / "not-yet.png"), "made");
    // The temporary files were made beside the targets and are gone.
    EXPECT_EQ(namesIn(dir / "real"), (std::set<std::string>{"target.png", "not-yet.png"}));
    EXPECT_EQ(namesIn(dir),
              (std::set<std::string>{"real", "link.png", "chain.png", "dangling.png"}));

    // A loop of links is refused with the system's word for it.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_EQ(AtomicFile::save((dir / "loop-a").string(), "x"), std::string(std::strerror(ELOOP)));
}

// A FIFO, a device and a descriptor's name cannot be replaced by a rename:
// they are written as they are, and stay what they were.
TEST_F(AtomicFileTest, FifosDevicesAndDescriptorNamesAreWrittenInPlace) {
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Asking whether it can be written must not block on the missing reader.
    EXPECT_EQ(AtomicFile::whyUnwritable(fifo.string()), "");
    std::string received;
    std::thread reader([&] { received = readFile(fifo); });
    EXPECT_EQ(AtomicFile::save(fifo.string(), "through the pipe"), "");
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));

    EXPECT_EQ(AtomicFile::save("/dev/null", "gone"), "");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A link to an open descriptor's name (as /dev/stdout is) writes into the
    // file behind the descriptor, which keeps its inode.
    const fs::path behind = dir / "behind";
    writeFile(behind, "");
    const int fd = ::open(behind.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    struct stat before {};
    ASSERT_EQ(::fstat(fd, &before), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(fd), dir / "out.png");
    EXPECT_EQ(AtomicFile::save((dir / "out.png").string(), "to the descriptor"), "");
    ::close(fd);
    EXPECT_EQ(readFile(behind), "to the descriptor");
    struct stat after {};
    ASSERT_EQ(::stat(behind.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(fs::is_symlink(dir / "out.png"));
}

TEST_F(AtomicFileTest, TargetsThatCannotBeWrittenAreRefusedUntouched) {
    writeFile(dir / "file", "a file");
    fs::create_directory(dir / "folder");
    struct Case {
        std::string path;
        int code;
    };
    const Case cases[] = {
        {(dir / "folder").string(), EISDIR},
        {(dir / "missing" / "x.png").string(), ENOENT},
        {(dir / "file" / "x.png").string(), ENOTDIR},
        {(dir / "new-folder/").string(), EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AtomicFile::whyUnwritable(c.path), std::strerror(c.code));
        EXPECT_EQ(AtomicFile::save(c.path, "x"), std::strerror(c.code));
    }
    EXPECT_EQ(readFile(dir / "file"), "a file");
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"file", "folder"}));

    // Asking leaves everything as it was: no new file, no temporary one.
    EXPECT_EQ(AtomicFile::whyUnwritable((dir / "file").string()), "");
    EXPECT_EQ(AtomicFile::whyUnwritable((dir / "new.png").string()), "");
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"file", "folder"}));
    EXPECT_EQ(readFile(dir / "file"), "a file");
}

// Permissions bind only a process without root's powers; as root, a read-only
// file system stands in for them.
TEST_F(AtomicFileTest, AReadOnlyFileOrFolderIsRefusedNeverReplaced) {
    if (::geteuid() == 0) {
        ScratchMount disk(64 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << disk.whyNot();
        const fs::path kept = disk.path() / "kept.png";
        writeFile(kept, "old bytes");
        ASSERT_TRUE(disk.makeReadOnly());
        for (const fs::path& path : {kept, disk.path() / "new.png"}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(AtomicFile::whyUnwritable(path.string()), std::strerror(EROFS));
            EXPECT_EQ(AtomicFile::save(path.string(), "new"), std::strerror(EROFS));
        }
        EXPECT_EQ(readFile(kept), "old bytes");
        return;
    }
    const fs::path readOnly = dir / "read-only.png";
    writeFile(readOnly, "old bytes");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    EXPECT_EQ(AtomicFile::save(readOnly.string(), "new"), std::strerror(EACCES));
    EXPECT_EQ(readFile(readOnly), "old bytes");
    // A new file in a folder that takes no new names cannot be made.
    fs::create_directory(dir / "closed");
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0555), 0);
    EXPECT_EQ(AtomicFile::whyUnwritable((dir / "closed" / "new.png").string()),
              std::strerror(EACCES));
    EXPECT_EQ(AtomicFile::save((dir / "closed" / "new.png").string(), "new"),
              std::strerror(EACCES));
    EXPECT_EQ(namesIn(dir / "closed"), std::set<std::string>{});
}

/// What `ask` says (an AtomicFile call), asked by a process that the
/// permission bits bind: this one, or as root a child that has become the
/// unprivileged user `nobody` (root may write anywhere). Empty `skip` unless
/// no such process could be had.
struct Unprivileged {
    std::string result;
    std::string skip;
};

Unprivileged askWithoutPrivileges(const std::function<std::string()>& ask) {
    if (::geteuid() != 0)
        return {ask(), {}};
    int fds[2];
    if (::pipe(fds) != 0)
        return {{}, std::strerror(errno)};
    const pid_t child = ::fork();
    if (child < 0)
        return {{}, std::strerror(errno)};
    if (child == 0) {
        ::close(fds[0]);
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        const std::string why = ask();
        (void)!::write(fds[1], why.data(), why.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string why;
    char chunk[256];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
        why.append(chunk, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {{}, "no unprivileged child process could be had"};
    return {why, {}};
}

Unprivileged saveWithoutPrivileges(const fs::path& path, const std::string& bytes) {
    return askWithoutPrivileges([&] { return AtomicFile::save(path.string(), bytes); });
}

/// A folder that takes no new names, holding a file anyone may write, on the
/// way to which `nobody` may pass.
fs::path closedFolderWithOpenFile(const fs::path& in, const std::string& old) {
    std::error_code ec;
    fs::permissions(in, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec, ec);
    const fs::path closed = in / "closed";
    fs::create_directory(closed);
    writeFile(closed / "open.png", old);
    ::chmod((closed / "open.png").c_str(), 0666);
    ::chmod(closed.c_str(), 0555);
    return closed / "open.png";
}

// A file that may be written in a folder that takes no new names is written
// in place, as a plain write would: whole, shorter or longer than before,
// with nothing left beside it.
TEST_F(AtomicFileTest, AWritableFileInAClosedFolderIsWrittenInPlace) {
    const fs::path target = closedFolderWithOpenFile(dir, std::string(3000, 'o'));
    // Asked first (as rtrender asks before a render), it is writable and
    // stays as it was.
    const Unprivileged asked =
        askWithoutPrivileges([&] { return AtomicFile::whyUnwritable(target.string()); });
    if (!asked.skip.empty())
        GTEST_SKIP() << asked.skip;
    EXPECT_EQ(asked.result, "");
    EXPECT_TRUE(readFile(target) == std::string(3000, 'o'));
    for (const std::string& bytes :
         {std::string("shorter"), std::string(9000, 'l'), std::string()}) {
        SCOPED_TRACE(bytes.size());
        const Unprivileged saved = saveWithoutPrivileges(target, bytes);
        if (!saved.skip.empty())
            GTEST_SKIP() << saved.skip;
        EXPECT_EQ(saved.result, "");
        EXPECT_TRUE(readFile(target) == bytes);
        EXPECT_EQ(namesIn(target.parent_path()), std::set<std::string>{"open.png"});
        EXPECT_EQ(modeOf(target), mode_t(0666));
    }
}

// In place, a full disk is found before anything is written: the new size
// is reserved first, and the old file survives byte for byte. Bytes that fit
// where the old ones were still go in.
TEST_F(AtomicFileTest, InPlaceOnAFullDiskTheOldFileSurvives) {
    ScratchMount disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const std::string old(5000, 'o');
    const fs::path target = closedFolderWithOpenFile(disk.path(), old);
    ASSERT_TRUE(disk.fill());
    const Unprivileged refused = saveWithoutPrivileges(target, std::string(40000, 'n'));
    if (!refused.skip.empty())
        GTEST_SKIP() << refused.skip;
    EXPECT_EQ(refused.result, std::strerror(ENOSPC));
    EXPECT_TRUE(readFile(target) == old);
    const Unprivileged fitted = saveWithoutPrivileges(target, "fits in the old blocks");
    EXPECT_EQ(fitted.result, "");
    EXPECT_EQ(readFile(target), "fits in the old blocks");
}

TEST_F(AtomicFileTest, OnAFullDiskTheOldFileSurvivesByteForByte) {
    ScratchMount disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const fs::path target = disk.path() / "image.png";
    const std::string old(5000, 'o');
    writeFile(target, old);
    ASSERT_TRUE(disk.fill());
    const std::set<std::string> before = namesIn(disk.path());
    EXPECT_EQ(AtomicFile::save(target.string(), std::string(20000, 'n')), std::strerror(ENOSPC));
    EXPECT_TRUE(readFile(target) == old);
    EXPECT_EQ(AtomicFile::save((disk.path() / "new.png").string(), std::string(20000, 'n')),
              std::strerror(ENOSPC));
    EXPECT_EQ(namesIn(disk.path()), before);
}

// As root the replaced file keeps its owner and group too.
TEST_F(AtomicFileTest, RootKeepsTheReplacedFilesOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away";
    const fs::path target = dir / "theirs.png";
    writeFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02644), 0);
    EXPECT_EQ(AtomicFile::save(target.string(), "new"), "");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(1234));
    EXPECT_EQ(st.st_gid, gid_t(5678));
    EXPECT_EQ(st.st_mode & 07777, mode_t(02644));
}

} // namespace
