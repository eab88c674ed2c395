// A mesh file is parsed on the threads of the run: the tracer's thread count
// reaches the reader through the scene loader, so that a run asked for one
// thread (rtrender -j 1) starts none for its meshes.

#include "io/MessageLog.h"
#include "io/ObjReader.h"
#include "io/SceneLoader.h"
#include "parallel/ThreadPool.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace {

/// A strip of triangles in a file of two of the reader's blocks (of 1 MiB),
/// so that a read on two threads parses on two.
std::string stripObj() {
    std::string text;
    const int columns = 40000;
    for (int i = 0; i < columns; ++i) {
        text += "v " + std::to_string(i) + " 0 0\n";
        text += "v " + std::to_string(i) + " 1 0.5\n";
    }
    for (int i = 0; i + 1 < columns; ++i) {
        const int a = 2 * i + 1, b = a + 1, c = a + 2, d = a + 3;
        text += "f " + std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(b) +
                "\nf " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) +
                "\n";
    }
    return text;
}

std::string sceneWith(const std::string& mesh) {
    return "<scene><camera pos=\"0 0 5\" dir=\"0 0 0\" up=\"0 1 0\" focallength=\"1\" window=\"-1 "
           "-1 1 1\"/><materials><material id=\"0\" type=\"phong\" ambient=\"0 0 0\" "
           "specular=\"0 0 0\" refractive=\"0 0 0\" refractiveIndex=\"1\" diffuse=\"1 1 1\" "
           "shininess=\"1\"/><background color=\"0 0 0\"/></materials><geometry><surface "
           "type=\"meshfile\"><meshfile position=\"0 0 0\" scale=\"1 1 1\" materialId=\"0\" "
           "unitize=\"0\" filename=\"" +
           mesh + "\"/></surface></geometry><lights/></scene>";
}

size_t trianglesRead(unsigned threads, const std::string& scene, const char* name) {
    SceneDocument document;
    document.tracer().setThreadCount(threads);
    MessageLog log;
    EXPECT_TRUE(loadSceneText(scene, name, document, &log).ok);
    const SurfaceList& list = document.scene();
    return list.triangleSoups.empty() ? 0 : list.triangleSoups.front()->triangles.size();
}

TEST(ObjReadThreads, AMeshIsParsedOnTheTracersThreadsAndNoMore) {
    TempFolder folder;
    const std::string text = stripObj();
    ASSERT_GT(text.size(), 2u * 1024 * 1024);
    const std::string mesh = folder.write("strip.obj", text);
    const std::string scene = sceneWith(mesh);
    const std::string name = (folder.path() / "scene.xml").string();

    ThreadPool& pool = ThreadPool::shared();
    const size_t before = pool.threadCount();
    EXPECT_EQ(trianglesRead(1, scene, name.c_str()), 79998u);
    EXPECT_EQ(pool.threadCount(), before) << "a read on one thread started threads";

    // Two threads parse on the calling one and one of the pool's.
    EXPECT_EQ(trianglesRead(2, scene, name.c_str()), 79998u);
    EXPECT_GE(pool.threadCount(), 1u);
}

TEST(ObjReadThreads, EveryThreadGetsBlocksOfAMeshOfAFewMegabytes) {
    constexpr std::size_t kKiB = 1024, kMiB = 1024 * kKiB;
    const std::size_t smallest = ObjReader::kSmallestBlockBytes, largest = ObjReader::kBlockBytes;
    // size, threads, the block size expected
    const std::tuple<std::size_t, unsigned, std::size_t> cases[] = {
        {0, 8, smallest},                 // an empty file: no division by zero
        {10 * kKiB, 8, smallest},         // a small file is one block
        {2400 * kKiB, 8, 75 * kKiB},      // the bunny: 32 blocks, not 2
        {2400 * kKiB, 1, 600 * kKiB},     // one thread: four blocks
        {2400 * kKiB, 0, 600 * kKiB},     // 0 threads counts as one
        {2400 * kKiB, 64, smallest},      // never below the smallest block
        {41 * kMiB, 8, largest},          // a large file keeps the large blocks
        {32 * kMiB, 8, largest},          // exactly four of them a thread
        {32 * kMiB - 32, 8, largest - 1}, // 32 bytes less: a byte less a block
    };
    for (const auto& [size, threads, expected] : cases)
        EXPECT_EQ(ObjReader::blockBytesFor(size, threads), expected)
            << size << " bytes on " << threads << " threads";
}

} // namespace
