#include "app/RtrenderFixture.h"
#include "support/PngChunks.h"
#include "support/ScratchMount.h"

#include <cstring>
#include <set>

#if defined(RT_RTRENDER_PATH)

namespace {

// One finding: --check exits 4 with it on standard output.
const std::string kSceneWithAFinding = "<scene>\n<geometery/>\n</scene>\n";

std::set<std::string> namesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Memory limits cannot be tested under a sanitizer, which reserves far more
// address space than any limit that would still let the program start.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

} // namespace

class RtrenderOutput : public RtrenderFixture {
protected:
    /// rtrender run by `shell` with `redirect` in place of the fixture's
    /// capture of standard output (its error stream is still kept).
    Result rtrenderWith(const std::string& prefix, const std::vector<std::string>& args,
                        const std::string& redirect) {
        std::string command =
            "cd " + quoted(dir.string()) + " && " + prefix + quoted(RT_RTRENDER_PATH);
        for (const std::string& a : args)
            command += " " + quoted(a);
        const std::filesystem::path errPath = dir / ".stderr";
        command += " " + redirect + " 2>" + quoted(errPath.string()) + " </dev/null";
        const int raw = std::system(("bash -c " + quoted(command)).c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = readFile(errPath);
        std::filesystem::remove(errPath);
        return r;
    }
};

// On a full disk the render, a tile and the merge each fail with the system's
// reason, and the image already at the path survives byte for byte.
TEST_F(RtrenderOutput, AFullDiskKeepsTheOldImageAndSaysWhy) {
    ScratchMount disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    write("s.xml", kColourScene);
    ASSERT_EQ(
        rtrender({"-q", "-s", "32x16", "--region", "0,0,16,16", "-o", "a.png", "s.xml"}).status, 0);
    ASSERT_EQ(
        rtrender({"-q", "-s", "32x16", "--region", "16,0,32,16", "-o", "b.png", "s.xml"}).status,
        0);
    const std::string old = (disk.path() / "old.png").string();
    ASSERT_EQ(rtrender({"-q", "-s", "4", "-o", old, "s.xml"}).status, 0);
    const std::string oldBytes = readFile(old);
    ASSERT_TRUE(disk.fill());
    const std::set<std::string> before = namesIn(disk.path());

    const std::string fresh = (disk.path() / "fresh.png").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string target;
    };
    const Case cases[] = {
        {"render over the old image", {"-s", "64", "-o", old, "s.xml"}, old},
        {"render to a new file", {"-s", "64", "-o", fresh, "s.xml"}, fresh},
        {"tile over the old image", {"-s", "64", "--region", "0,0,32,32", "-o", old, "s.xml"}, old},
        {"merge over the old image", {"--merge", old, "a.png", "b.png"}, old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = rtrender(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("rtrender: could not write the image to '" + c.target +
                             "': " + std::strerror(ENOSPC) + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Wrote"), std::string::npos) << r.err;
        EXPECT_TRUE(readFile(old) == oldBytes);
        EXPECT_EQ(namesIn(disk.path()), before) << "a temporary file was left";
    }
}

// What was asked for on standard output is the result: when it cannot be
// written, the run fails, whatever status it would have had.
TEST_F(RtrenderOutput, StandardOutputThatCannotTakeItsTextFailsEveryPrintingOption) {
    write("s.xml", kColourScene);
    write("finding.xml", kSceneWithAFinding);
    ASSERT_EQ(rtrender({"-q", "-s", "8", "--region", "0,0,8,8", "-o", "t.png", "s.xml"}).status, 0);
    ASSERT_EQ(rtrender({"-q", "-s", "8", "-o", "reference.png", "s.xml"}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int statusOnAFile; ///< the status when standard output takes it all
    };
    const Case cases[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"-s", "8", "--trace-pixel", "4,4", "-o", "x.png", "s.xml"}, 0},
        {{"-s", "8", "--explain-pixel", "4,4", "-o", "x.png", "s.xml"}, 0},
        {{"-s", "8", "--explain-pixel", "4,4", "--explain-format", "json", "-o", "x.png", "s.xml"},
         0},
        {{"-s", "8", "--explain-pixel", "4,4", "s.xml"}, 0}, // the pixel alone, no image
        {{"-s", "8", "--compare-accels", "s.xml"}, 0},
        {{"--check", "finding.xml"}, 4},
        {{"-s", "8", "-o", "-", "s.xml"}, 0},
        {{"--merge", "-", "t.png"}, 0},
        {{"-s", "8", "--compare", "reference.png", "s.xml"}, 0},
    };
    const std::string full = std::string("rtrender: could not write to standard output: ") +
                             std::strerror(ENOSPC) + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[c.args.size() > 2 ? 2 : 0]);
        const Result onAFile = rtrenderWith("", c.args, ">out.txt");
        EXPECT_EQ(onAFile.status, c.statusOnAFile) << onAFile.err;
        EXPECT_FALSE(readFile(dir / "out.txt").empty());

        const Result r = rtrenderWith("", c.args, ">/dev/full");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(r.err.ends_with(full)) << r.err;
        EXPECT_EQ(r.err.find(full), r.err.size() - full.size()) << "said twice: " << r.err;
    }
    // A closed standard output, as `>&-` leaves it.
    const Result closed = rtrenderWith("", {"--version"}, ">&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, std::string("rtrender: could not write to standard output: ") +
                              std::strerror(EBADF) + "\n");
}

// Images whose memory cannot be had are refused with a message; neither an
// assertion nor a null image's copy ends the process.
TEST_F(RtrenderOutput, MemoryThatCannotBeHadIsRefusedNotCrashedOn) {
    if (kSanitized)
        GTEST_SKIP() << "address space limits do not work under a sanitizer";
    write("s.xml", kColourScene);
    // A 16384 x 16384 tile as far as its header and fields tell; its pixels
    // are never reached.
    const std::string tile = "t.png";
    ASSERT_EQ(rtrender({"-q", "-s", "4", "--region", "0,0,4,4", "-o", tile, "s.xml"}).status, 0);
    std::vector<PngChunk> chunks = withHeaderSize(pngChunks(readFile(dir / tile)), 16384, 16384);
    chunks = withoutField(withoutField(chunks, "Region"), "Full size");
    chunks = withChunk(chunks, PngChunk::text("Region", "0,0,16384,16384"));
    chunks = withChunk(chunks, PngChunk::text("Full size", "16384x16384"));
    write("huge.png", pngFile(chunks));

    // About 400 MB of address space: room for the program and its libraries,
    // not for a 1 GiB image.
    const std::string limited = "ulimit -v 400000; ";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message; ///< the last line on the error stream
    };
    const Case cases[] = {
        {{"-q", "-j", "2", "-s", "16", "-o", "small.png", "s.xml"}, 0, ""},
        {{"-q", "-j", "2", "-s", "16384", "-o", "big.png", "s.xml"},
         1,
         "rtrender: not enough memory for the 16384x16384 image (1024 MiB)\n"},
        {{"-q", "-j", "2", "-s", "16384x8192", "--region", "0,0,16384,8192", "-o", "half.png",
          "s.xml"},
         1,
         "rtrender: not enough memory for the 16384x8192 image (512 MiB)\n"},
        {{"-q", "--merge", "m.png", "huge.png"},
         1,
         "rtrender: not enough memory for the 16384x16384 image (1024 MiB)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        const Result r = rtrenderWith(limited, c.args, ">/dev/null");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(r.err.ends_with(c.message)) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "big.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "m.png"));
}

#endif // RT_RTRENDER_PATH
