// The block reader (ObjReader::readText, what a mesh file is read by) against
// the line reader (ObjReader::read, what a stream is read by): the same mesh,
// triangle for triangle, the same material runs and the same messages in the
// same order, for blocks of every size on any number of threads, over files
// that provoke every message: relative and forward indices, bad corners,
// elements that are not finite, libraries and materials between the faces,
// over-long lines, Windows line ends and a missing final line end.

#include "io/LineReader.h"
#include "io/MessageLog.h"
#include "io/ObjReader.h"
#include "render/PhongShader.h"
#include "scene/Shader.h"
#include "scene/Triangle.h"
#include "support/SharedData.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Owns the shaders the reader hands back as raw pointers, and deletes them when the read goes out
// of scope. A copy would delete the same shaders twice, so a Read is filled and compared by
// reference.
struct Read {
    TriangleSoup mesh;
    std::vector<Shader*> shaders;
    MessageLog log;
    ~Read() {
        for (Shader* s : shaders)
            delete s;
    }
};

void readByLines(const std::string& text, const char* name, Read& r) {
    std::istringstream in(text);
    MeshReadOptions options;
    // Messages go to the log beside the mesh, so that difference() can compare both from one
    // object.
    options.sink = &r.log;
    ObjReader(r.mesh, name, &r.shaders, options).read(in);
}

void readByBlocks(const std::string& text, const char* name, unsigned threads,
                  std::size_t blockBytes, Read& r) {
    // Each call makes its own byte buffer, so the text stays as it was for the next block size and
    // thread count.
    std::vector<char> bytes(text.begin(), text.end());
    MeshReadOptions options;
    options.sink = &r.log;
    ObjReader(r.mesh, name, &r.shaders, options).readText(bytes, threads, blockBytes);
}

/// Bit for bit, so that NaN equals NaN.
bool sameBits(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    // The sizes are compared first so that memcmp stays within both arrays. Empty vectors skip it,
    // since their data() may be null. Comparing bytes also tells -0 from 0.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

/// Everything two reads must share; an empty string when they do.
std::string difference(const Read& a, const Read& b) {
    if (!sameBits(a.mesh.vertices, b.mesh.vertices))
        return "vertices";
    if (!sameBits(a.mesh.normals, b.mesh.normals))
        return "normals";
    // Equal counts are established here because the loop below indexes both lists with the same k.
    if (a.mesh.triangles.size() != b.mesh.triangles.size())
        return "triangle count " + std::to_string(a.mesh.triangles.size()) + " against " +
               std::to_string(b.mesh.triangles.size());
    for (std::size_t k = 0; k < a.mesh.triangles.size(); ++k) {
        const Triangle &s = *a.mesh.triangles[k], &t = *b.mesh.triangles[k];
        for (int j = 0; j < 3; ++j)
            if (s.vertexIndices[j] != t.vertexIndices[j] ||
                s.normalIndices[j] != t.normalIndices[j])
                return "triangle " + std::to_string(k);
        // A triangle must point back to the soup that holds it, so the link is checked against b's
        // own mesh and not against s.mesh, which differs by design. Only b's links are checked,
        // which is why callers pass the block read second.
        if (s.triangleIndex != t.triangleIndex || t.mesh != &b.mesh)
            return "triangle " + std::to_string(k) + "'s place";
    }
    if (a.mesh.materials.size() != b.mesh.materials.size())
        return "material runs";
    for (std::size_t k = 0; k < a.mesh.materials.size(); ++k) {
        const ActMaterial &s = a.mesh.materials[k], &t = b.mesh.materials[k];
        // Each read owns its shader objects, so their addresses can't be compared; only whether a
        // run has a shader at all is.
        if (s.firstTriangle != t.firstTriangle || s.endTriangle != t.endTriangle ||
            (s.shader == nullptr) != (t.shader == nullptr))
            return "material run " + std::to_string(k);
    }
    if (a.shaders.size() != b.shaders.size())
        return "materials read";
    const std::vector<Message>&m = a.log.messages(), &n = b.log.messages();
    // Running to the longer length reports the first message that differs before a mere difference
    // in count: with 3 messages against 2 that agree, k = 2 returns "message count".
    for (std::size_t k = 0; k < std::max(m.size(), n.size()); ++k) {
        if (k >= m.size() || k >= n.size())
            return "message count";
        if (m[k].kind != n[k].kind || m[k].text != n[k].text || m[k].body != n[k].body ||
            m[k].line != n[k].line)
            return "message " + std::to_string(k) + ": '" + m[k].located() + "' against '" +
                   n[k].located() + "'";
    }
    return {};
}

// One read by lines serves as the reference for fifteen reads by blocks: five block sizes, each on
// three thread counts. Sizes 1 and 7 are shorter than a line such as "v 0 0 0" with its line end
// (8 bytes), so block limits fall inside lines.
void expectSameReads(const std::string& text, const std::string& what) {
    Read lines;
    readByLines(text, "mesh.obj", lines);
    for (std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(64), std::size_t(1000),
                              ObjReader::kBlockBytes})
        for (unsigned threads : {1u, 3u, 8u}) {
            // A fresh Read for each combination keeps triangles and messages from adding up across
            // reads.
            Read blocks;
            readByBlocks(text, "mesh.obj", threads, block, blocks);
            const std::string d = difference(lines, blocks);
            EXPECT_TRUE(d.empty())
                << what << ", blocks of " << block << " bytes on " << threads << " threads: " << d;
        }
}

} // namespace

TEST(ObjBlockRead, EveryMessageInItsPlace) {
    // The two characters of "# " and the five extra make the line seven characters longer than the
    // default limit.
    const std::string longLine = "# " + std::string(LineReader::kDefaultMaxLineLength + 5, 'x');
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1 2 3\n"},
        {"relative and forward indices",
         "v 0 0 0\nv 1 0 0\nf -1 -2 3\nv 0 1 0\nf 1 -1 -2\nf 4 1 2\nv 1 1 1\nvn 0 1 0\nf 1//-1 "
         "2//1 3//9\n"},
        {"bad corners and faces",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2\nf a b c\nf 1 2 99\nf 0 1 2\nf 1/2/3 2/3/4 "
         "3/4/5\nf 1 2 3 4 5x\nf 1//1 2//2 3//3\n"},
        {"elements that are not finite",
         "v 0 0 0\nv nan 0 0\nv 1 0 0\nv 0 1e999 0\nv 0 1 0\nvn inf 0 0\nvn 0 0 1\nf 1 3 5\nf 1 2 "
         "3\nf 1//1 3//2 5//2\nf 4 3 1\nv 1\nv\n"},
        {"materials between the faces",
         "mtllib missing.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl none\nf 1 2 3\nusemtl\nf 1 2 "
         "3\nmtllib also-missing.mtl other.mtl\nf 3 2 1\n"},
        {"Windows line ends, comments, blank lines and no final line end",
         "# a comment\r\nv 0 0 0\r\n\r\nv 1 0 0\r\nv 0 1 0 \r\n\tf 1 2 3\r\nf 1 2 3\r\nf\t3 2 1"},
        {"an over-long line between faces",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" + longLine + "\nf 3 2 1\nf 1 2 99\n"},
        {"nothing", ""},
        {"only line ends", "\n\n\r\n\n"},
    };
    for (const auto& c : cases)
        expectSameReads(c.text, c.name);
}

TEST(ObjBlockRead, ALargeRandomMeshTriangleForTriangle) {
    // The fixed seed gives the same mesh on each run, so a failure can be repeated.
    std::mt19937 rng(31);
    std::ostringstream text;
    int vertices = 0, normals = 0;
    for (int i = 0; i < 30000; ++i) {
        const int r = int(rng() % 100);
        // Of a hundred draws, 30 give a vertex, 10 a normal, 2 a material, 2 a comment with a
        // blank line and 56 a face. Until three vertices exist each draw gives a vertex, so the
        // relative indices -1 to -3 below have something to refer to.
        if (r < 30 || vertices < 3) {
            text << "v " << (rng() % 1000) * 0.001 << ' ' << (rng() % 1000) * 0.01 << ' '
                 << int(rng() % 7) - 3 << '\n';
            ++vertices;
        } else if (r < 40) {
            text << "vn 0 " << (rng() % 3) << " 1\n";
            ++normals;
        } else if (r < 42) {
            text << "usemtl m" << rng() % 3 << '\n';
        } else if (r < 44) {
            text << "# " << rng() << "\n\n";
        } else {
            const int corners = 3 + int(rng() % 3);
            text << 'f';
            for (int k = 0; k < corners; ++k) {
                // One corner in five is relative. The others run from 1 to vertices + 2: with 10
                // vertices so far, 11 and 12 point forward to vertices that later lines may or may
                // not supply.
                const int v =
                    rng() % 5 == 0 ? -1 - int(rng() % 3) : 1 + int(rng() % (vertices + 2));
                text << ' ' << v;
                // Normal indices start once a normal exists and reach one past the count: with 4
                // normals, 1 to 5.
                if (normals && rng() % 2)
                    text << "//" << 1 + int(rng() % (normals + 1));
            }
            text << (rng() % 10 == 0 ? "\r\n" : "\n");
        }
    }
    expectSameReads(text.str(), "random mesh");
}

TEST(ObjBlockRead, ThePublicTestFilesAsTheLineReaderReadsThem) {
    const std::filesystem::path licence = sharedDataFile("obj-corpus/tinyobjloader/LICENSE.txt");
    if (licence.empty())
        GTEST_SKIP() << "no shared OBJ corpus";
    // Two steps up from the licence file lead from its project's folder to the corpus root, so the
    // other folders there are searched too.
    const std::filesystem::path corpus = licence.parent_path().parent_path();
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        // The regular-file test comes first, so file_size() isn't asked of a directory. Files
        // above 4 MiB (1 << 22 bytes) are passed over.
        if (!entry.is_regular_file() || entry.path().extension() != ".obj" ||
            entry.file_size() > (std::uintmax_t(1) << 22))
            continue;
        // Binary mode keeps line ends as they are in the file, so both readers get the same bytes.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        Read lines, blocks;
        readByLines(text, "mesh.obj", lines);
        readByBlocks(text, "mesh.obj", 4, 512, blocks);
        EXPECT_EQ(difference(lines, blocks), "") << entry.path();
        ++files;
    }
    // Without this, a corpus folder that holds no matching files would pass with nothing compared.
    EXPECT_GT(files, 10);
}
