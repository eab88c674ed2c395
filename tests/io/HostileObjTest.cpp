// Hostile OBJ input: absurd face indices, faces that are not faces, numbers that
// are not finite, a line of 50 MB, binary garbage, and names that are not files.
// Each must give a usable mesh, a message where one helps, and no crash, hang or
// allocation that grows with the input.

#include "io/LineReader.h"
#include "io/ReaderFixture.h"
#include "scene/Triangle.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <malloc.h>
#include <random>
#include <sstream>
#include <streambuf>
#include <sys/stat.h>

namespace {

std::vector<std::string> linesWith(const std::string& text, const std::string& what) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(what) != std::string::npos)
            found.push_back(line);
    return found;
}

/// Bytes glibc has handed out, from its arenas and as separate mappings (0 under a
/// sanitizer's allocator).
std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

/// A seekable stream of `prefix`, then `count` copies of `fill`, then `suffix`,
/// made up as it is read: tests can feed a reader a line of any length without
/// holding it anywhere. Records the most heap in use seen while it was read.
class GeneratedText : public std::streambuf {
public:
    GeneratedText(std::string prefix, std::size_t count, char fill, std::string suffix)
        : prefix_(std::move(prefix)), count_(count), fill_(fill), suffix_(std::move(suffix)) {}

    std::size_t size() const { return prefix_.size() + count_ + suffix_.size(); }
    std::size_t peakHeapInUse() const { return peak_; }

protected:
    int_type underflow() override {
        sampleHeap();
        if (at_ >= size())
            return traits_type::eof();
        const std::size_t n = std::min(chunk_.size(), size() - at_);
        const std::size_t fillBegin = prefix_.size(), fillEnd = prefix_.size() + count_;
        if (at_ >= fillBegin && at_ + n <= fillEnd) {
            std::fill_n(chunk_.data(), n, fill_);
        } else {
            for (std::size_t k = 0; k < n; ++k)
                chunk_[k] = charAt(at_ + k);
        }
        at_ += n;
        setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
        return traits_type::to_int_type(chunk_[0]);
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        const off_type here = off_type(at_) - off_type(egptr() - gptr());
        const off_type target = dir == std::ios_base::beg   ? off
                                : dir == std::ios_base::cur ? here + off
                                                            : off_type(size()) + off;
        return seekpos(pos_type(target), std::ios_base::in);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override {
        if (off_type(pos) < 0 || std::size_t(off_type(pos)) > size())
            return pos_type(off_type(-1));
        at_ = std::size_t(off_type(pos));
        setg(chunk_.data(), chunk_.data(), chunk_.data());
        return pos;
    }

private:
    char charAt(std::size_t i) const {
        if (i < prefix_.size())
            return prefix_[i];
        i -= prefix_.size();
        return i < count_ ? fill_ : suffix_[i - count_];
    }
    void sampleHeap() { peak_ = std::max(peak_, heapInUse()); }

    std::string prefix_;
    std::size_t count_;
    char fill_;
    std::string suffix_;
    std::vector<char> chunk_ = std::vector<char>(1 << 16);
    std::size_t at_ = 0;
    std::size_t peak_ = 0;
};

// An empty mesh says so rather than printing the empty box's float limits.
const std::string kEmptySummary = "vertices:        0\n"
                                  "normals:         0\n"
                                  "normals created: 0\n"
                                  "faces:           0\n"
                                  "min:   none (empty mesh)\n"
                                  "max:   none (empty mesh)\n";

} // namespace

using HostileObj = ReaderFixture;

TEST_F(HostileObj, AbsurdIndicesAndNonFacesAreSkippedOneMessageEach) {
    struct Case {
        const char* face;
        const char* message; ///< what the line's message must say
        bool kept = false;   ///< good vertices, bad normals: kept without normals
        int column = 0;      ///< of the corner at fault; 1 when the line is no face
    };
    const std::vector<Case> cases = {
        {"f 0 1 2", "vertex index 0 out of range", false, 3},
        {"f 1 2 0", "vertex index 0 out of range", false, 7},
        {"f -4 1 2", "vertex index -4 out of range", false, 3}, // before the first vertex
        {"f 1 2 4", "vertex index 4 out of range", false, 7},   // one past the count
        {"f 1 2 2147483647", "vertex index 2147483647 out of range", false, 7},
        // Beyond int the number saturates: still a huge index, never a wrapped one.
        {"f 1 2 2147483648", "vertex index 2147483647 out of range", false, 7},
        {"f 1 2 3 4294967299", "vertex index 2147483647 out of range", false, 9},
        {"f 1 2 99999999999999999999999999999", "vertex index 2147483647 out of range", false, 7},
        {"f -2147483648 1 2", "vertex index -2147483648 out of range", false, 3},
        {"f -2147483649 1 2", "vertex index -2147483648 out of range", false, 3},
        {"f 1//1 2//2147483648 3//1", "normal index 2147483647 out of range", true, 8},
        {"f 1//1 2//0 3//1", "normal index 0 out of range", true, 8},
        {"f 1//-2 2//1 3//1", "normal index -2 out of range", true, 3},
        {"f 1", "no known face form", false, 1},
        {"f 1 2", "no known face form", false, 1},
        {"f 1//1 2//1", "no known face form", false, 1},
        {"f ", "no known face form", false, 1},
        {"f a b c", "no known face form", false, 1},
        {"f 1 b 3", "no known face form", false, 1},
        {"f 1/x 2/y 3/z", "no known face form", false, 1},
        // ("1// 2// 3//" is three vertex-only corners: empty slots name nothing.)
        {"f 1/// 2/// 3///", "no known face form", false, 1},
        {"f --1 2 3", "no known face form", false, 1},
    };
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n";
    for (const Case& c : cases)
        text += std::string(c.face) + "\n";
    text += "f 1 2 3\n"; // the one good face, still read after all of them
    const std::string path = write("indices.obj", text);
    auto mesh = load(path);

    // The three faces with good vertices and bad normals are kept, without
    // vertex normals, then the good face.
    ASSERT_EQ(mesh->triangles.size(), 4u);
    for (const Triangle* t : mesh->triangles) {
        EXPECT_EQ(t->vertexIndices[2], 2);
        EXPECT_EQ(t->normalIndices[0], -1);
    }
    const std::vector<std::string> messages = linesWith(err, "face ");
    ASSERT_EQ(messages.size(), cases.size()) << err;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string expected =
            path + ":" + std::to_string(5 + i) + ":" + std::to_string(cases[i].column) +
            (cases[i].kept ? ": face kept without vertex normals: " : ": face skipped: ") +
            cases[i].message;
        EXPECT_EQ(messages[i], expected) << cases[i].face;
    }
    EXPECT_NE(out.find("faces:           4\n"), std::string::npos) << out;
}

TEST_F(HostileObj, NonFiniteNumbersKeepTheIndicesButNoFaceUsesThem) {
    const std::string path = write("nan.obj", "v 0 0 0\n"
                                              "v nan 0 0\n"     // 2
                                              "v 0 inf 0\n"     // 3
                                              "v -inf 0 1e39\n" // 4: 1e39 is no float
                                              "v 2 0 0\n"       // 5
                                              "v 0 2 0\n"       // 6
                                              "vn 0 0 1\n"
                                              "vn nan nan nan\n"   // normal 2
                                              "f 1 2 5\n"          // line 9
                                              "f 1 5 6\n"          // good
                                              "f 3 5 6 1\n"        // 11
                                              "f 1//1 5//2 6//1\n" // 12: kept
                                              "f 1//1 5//1 6//1\n" // good
                                              "f -5 -2 -1\n");     // 14: -5 is vertex 2
    auto mesh = load(path);
    // Every v line counts, so vertex 5 is still the fifth.
    ASSERT_EQ(mesh->vertices.size(), 6u);
    EXPECT_EQ(mesh->vertices[4], Vec3(2, 0, 0));
    EXPECT_TRUE(std::isnan(mesh->vertices[1][0]));
    EXPECT_TRUE(std::isinf(mesh->vertices[3][2]));
    // A non-finite normal costs its face the vertex normals, not the face.
    ASSERT_EQ(mesh->triangles.size(), 3u);
    EXPECT_EQ(mesh->triangles[0]->vertexIndices[1], 4);
    EXPECT_EQ(mesh->triangles[1]->vertexIndices[1], 4);
    EXPECT_EQ(mesh->triangles[1]->normalIndices[1], -1);
    EXPECT_EQ(mesh->triangles[2]->normalIndices[1], 0);

    EXPECT_EQ(linesWith(err, "is not finite; faces using it are skipped"),
              (std::vector<std::string>{
                  path + ":2:3: vertex 2 is not finite; faces using it are skipped",
                  path + ":3:3: vertex 3 is not finite; faces using it are skipped",
                  path + ":4:3: vertex 4 is not finite; faces using it are skipped",
                  path + ":8:4: normal 2 is not finite; faces using it are skipped"}));
    EXPECT_EQ(linesWith(err, "face skipped"),
              (std::vector<std::string>{path + ":9:5: face skipped: vertex 2 is not finite",
                                        path + ":11:3: face skipped: vertex 3 is not finite",
                                        path + ":14:3: face skipped: vertex 2 is not finite"}));
    EXPECT_EQ(linesWith(err, "face kept"),
              (std::vector<std::string>{
                  path + ":12:8: face kept without vertex normals: normal 2 is not finite"}));

    // The box spans the finite vertices only, so unitizing still means something.
    EXPECT_EQ(mesh->boundingBox.min, Vec3(0, 0, 0));
    EXPECT_EQ(mesh->boundingBox.max, Vec3(2, 2, 0));
    EXPECT_NE(out.find("min:   0 0 0\nmax:   2 2 0\n"), std::string::npos) << out;
    mesh->unitizeMax();
    EXPECT_EQ(mesh->vertices[5], Vec3(0, 1, 0));
}

// Takes about a tenth of a second: 50 MB are written and read twice.
TEST_F(HostileObj, FiftyMegabytesInOneLineAreSkippedQuickly) {
    const std::string path = (dir / "oneline.obj").string();
    {
        std::ofstream file(path, std::ios::binary);
        const std::string block = std::string(1 << 20, ' ').replace(0, 2, "1 ");
        file << "f 1 2 3";
        for (int k = 0; k < 50; ++k)
            file << block;
    }
    auto mesh = load(path);
    EXPECT_TRUE(mesh->triangles.empty());
    EXPECT_EQ(out, kEmptySummary);
    EXPECT_EQ(err, " reading " + path + "\n reading " + path + "\n" + path +
                       ":1:1: line skipped: longer than 1048576 characters\n");
}

TEST_F(HostileObj, OverLongLinesCostBoundedMemoryAndReadingGoesOnAfterThem) {
    // 64 MB of one line between good lines, made up while it is read, through the
    // stream entry (read twice, as a file is).
    GeneratedText text("v 0 0 0\nv 1 0 0\nv 0 1 0\nv ", std::size_t(64) << 20, '7',
                       " 0 0\r\nf 1 2 3\nf 1 2 4\n");
    std::istream in(&text);
    const std::size_t before = heapInUse();
    auto mesh = loadStream(in, "generated.obj");

    // The long vertex line is skipped, so vertex 4 does not exist.
    EXPECT_EQ(mesh->vertices.size(), 3u);
    EXPECT_EQ(mesh->triangles.size(), 1u);
    EXPECT_EQ(
        linesWith(err, "generated.obj:"),
        (std::vector<std::string>{"generated.obj:4:1: line skipped: longer than 1048576 characters",
                                  "generated.obj:6:7: face skipped: vertex index 4 out of range"}));
    // A few MB at most (the line buffer stops growing at the limit), not the 64
    // MB of the line.
    if (text.peakHeapInUse() != 0) {
        EXPECT_LT(text.peakHeapInUse() - std::min(before, text.peakHeapInUse()), std::size_t(8)
                                                                                     << 20);
    }
}

TEST_F(HostileObj, TextThatChangesBetweenThePassesKeepsNoFace) {
    // The second pass sees what a file rewritten meanwhile would show: the
    // vertices that the face was checked against are gone.
    struct ChangingText : std::stringbuf {
        std::string second;
        ChangingText(const std::string& first, std::string then)
            : std::stringbuf(first, std::ios::in), second(std::move(then)) {}
        pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override {
            if (!second.empty()) {
                str(second);
                second.clear();
            }
            return std::stringbuf::seekpos(pos, mode);
        }
    } text("f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", "f 1 2 3\nv 0 0 0\n");
    std::istream in(&text);
    auto mesh = loadStream(in, "changing.obj");
    EXPECT_TRUE(mesh->triangles.empty());
    EXPECT_EQ(mesh->vertices.size(), 1u);
    EXPECT_NE(err.find("changing.obj: the file changed while it was read; its faces are dropped\n"),
              std::string::npos)
        << err;
}

TEST(LineReader, LinesAtTheLimitAreKeptAndLongerOnesComeBackEmpty) {
    std::istringstream in("12345\n123456\r\n12345\r\n1234567\n\n123456");
    LineReader reader(in, 5);
    const char *b, *e;
    std::vector<std::pair<std::string, bool>> lines;
    while (reader.next(b, e))
        lines.emplace_back(std::string(b, e), reader.tooLong());
    EXPECT_EQ(
        lines,
        (std::vector<std::pair<std::string, bool>>{
            {"12345", false}, {"", true}, {"12345", false}, {"", true}, {"", false}, {"", true}}));
    EXPECT_EQ(reader.lineNumber(), 6);
}

TEST_F(HostileObj, BinaryGarbageGivesAMeshAndTheSummary) {
    std::mt19937 random(20240607);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    // Keyword starts at line starts, with garbage after them.
    bytes.replace(1000, 3, "\nv ");
    bytes.replace(5000, 3, "\nf ");
    bytes.replace(9000, 8, "\nmtllib ");
    bytes.replace(13000, 8, "\nusemtl ");
    auto mesh = load(write("garbage.obj", bytes));
    EXPECT_NE(out.find("vertices:        "), std::string::npos);
    EXPECT_NE(out.find("max:   "), std::string::npos);
    for (const Triangle* t : mesh->triangles)
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(std::size_t(t->vertexIndices[k]), mesh->vertices.size());
}

TEST_F(HostileObj, EmptyFileIsAnEmptyMeshWithoutComplaint) {
    const std::string path = write("empty.obj", "");
    auto mesh = load(path);
    EXPECT_EQ(err, " reading " + path + "\n reading " + path + "\n");
    EXPECT_EQ(out, kEmptySummary);
}

TEST_F(HostileObj, NamesThatAreNoRegularFileCannotBeRead) {
    const std::string fifo = (dir / "fifo.obj").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A directory reads as nothing, /dev/zero never ends and a FIFO blocks the
    // open itself until a writer comes: each must be refused, not read.
    for (const std::string& path : {dir.string(), std::string("/dev/zero"), fifo}) {
        if (path == "/dev/zero" && !std::filesystem::exists(path))
            continue;
        auto mesh = load(path);
        EXPECT_EQ(err,
                  "could not read " + path + "\n reading " + path + "\n reading " + path + "\n");
        EXPECT_EQ(out, kEmptySummary);
    }
}
