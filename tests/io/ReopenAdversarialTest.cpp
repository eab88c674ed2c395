// Opening scenes again and again (meshes with material libraries included) and
// rendering each: nothing may be left behind. Under the sanitizer build
// LeakSanitizer checks the whole process at exit; in a plain glibc build the
// heap in use is compared directly.

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"
#include "support/TempFolder.h"

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>

namespace {

/// Bytes glibc has handed out (0 under a sanitizer's allocator). glibc counts
/// the small blocks its per-thread cache keeps for reuse as handed out, and
/// what that cache holds at a given moment follows the sizes allocated last,
/// not what is still in use: so the cache is filled to its limit (7 blocks of
/// each of its sizes up to 1032 bytes) before every count, which makes its
/// part of the count the same each time.
std::size_t heapInUse() {
    constexpr std::size_t kCachedPerSize = 7, kLargestCached = 1032;
    for (std::size_t size = 8; size <= kLargestCached; size += 16) {
        void* blocks[kCachedPerSize];
        for (void*& b : blocks)
            b = std::malloc(size);
        for (void* b : blocks)
            std::free(b);
    }
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

/// A scene of every kind of surface and a mesh whose library holds 40 materials
/// (each cycle allocates tens of kilobytes, so a leak of any part shows).
std::string writeScene(const std::filesystem::path& dir) {
    std::ofstream lib(dir / "lib.mtl");
    for (int k = 0; k < 40; ++k)
        lib << "newmtl m" << k << "\nKd 0." << k % 10 << " 0.5 0.5\nNi 1.3\n";
    std::ofstream obj(dir / "mesh.obj");
    obj << "mtllib lib.mtl\n";
    for (int k = 0; k < 200; ++k)
        obj << "v " << k % 20 << " " << k / 20 << " 0\nvn 0 0 1\n";
    for (int k = 0; k < 180; ++k)
        obj << (k % 20 == 0 ? "usemtl m" + std::to_string(k / 5) + "\n" : "") << "f " << k + 1
            << "//1 " << k + 2 << "//1 " << k + 21 << "//1 " << k + 20 << "//1\n";
    std::ofstream scene(dir / "reopen.xml");
    scene
        << "<scene><camera pos='0 2 12' dir='0 0 0' up='0 1 0' focallength='1'"
           " window='-1 -1 1 1'/><materials>"
           "<material id='0' type='phong' ambient='0.1 0.1 0.1' specular='0.5 0.5 0.5'"
           " refractive='0 0 0' refractiveIndex='1' diffuse='0.5 0.5 0.5' shininess='10'/>"
           "<material id='1' type='phong' ambient='0 0 0' specular='0.1 0.1 0.1'"
           " refractive='0.9 0.9 0.9' refractiveIndex='1.5' diffuse='0 0 0' shininess='50'/>"
           "<material id='1' type='phong' ambient='0 0 0' specular='0.1 0.1 0.1'"
           " refractive='0.9 0.9 0.9' refractiveIndex='1.5' diffuse='0 0 0' shininess='50'/>"
           "<background color='0.2 0.2 0.3'/></materials><geometry>"
           "<surface type='meshfile'><meshfile position='0 0 0' scale='4 4 4' materialId='0'"
           " unitize='1' filename='mesh.obj'/></surface>"
           "<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' materialId='7'"
           " unitize='0' filename='nosuch.obj'/></surface>"
           "<surface type='sphere'><sphere center='0 1 0' radius='1' materialId='1'/></surface>"
           "<surface type='plane'><plane pos='0 -1 0' normal='0 1 0' materialId='0'/></surface>"
           "<surface type='checkerboard'><checkerboard pos='0 -1 0' pos1='0 -1 1' pos2='1 -1 0'"
           " materialId1='0' materialId2='1' xRaster='1' yRaster='1'/></surface>"
           "<surface type='torus'><torus position='2 0 0' c='0.3' a='1' materialId='0'/></surface>"
           "<surface type='sphere'><sphere center='0 0 0' radius='1' materialId='9'/></surface>"
           "</geometry><lights><light type='pointLight' position='5 5 5' color='1 1 1'/>"
           "<light type='directionalLight' direction='-1 1 1' color='0.3 0.3 0.3'/>"
           "</lights></scene>";
    return (dir / "reopen.xml").string();
}

/// Opens and renders every scene once; true when all of them loaded.
bool openAndRenderAll(const std::vector<std::string>& paths, Raytracer& tracer, SurfaceList& scene,
                      std::vector<Shader*>& shaders) {
    bool all = true;
    for (const std::string& path : paths) {
        MessageLog quiet;
        const bool ok = loadScene(path.c_str(), tracer, scene, shaders, &quiet).ok;
        all = all && ok;
        QImage image(16, 12, QImage::Format_RGB32);
        tracer.render(&scene, 5, &image, RENDER_TIMED, AABB_TREE);
    }
    return all;
}

} // namespace

TEST(Reopen, OpeningAndRenderingAgainAndAgainLeavesNothingBehind) {
    const TempFolder temp;
    std::vector<std::string> paths = {writeScene(temp.path())};
    // The bundled scenes too (their meshes are found beside them).
    for (const auto& entry : std::filesystem::directory_iterator(RT_SOURCE_DIR "/scenes"))
        if (entry.path().extension() == ".xml")
            paths.push_back(entry.path().string());

    SceneDocument document;
    Raytracer& tracer = document.tracer();
    SurfaceList& scene = document.scene();
    std::vector<Shader*>& shaders = document.materials();
    // One thread: worker threads bring per-thread allocator caches that come and
    // go with them and would blur the count (the sanitizer run covers them).
    tracer.setThreadCount(1);
    // The first rounds fill the caches that live for the whole process (locale,
    // stream buffers, thread arenas).
    ASSERT_TRUE(openAndRenderAll(paths, tracer, scene, shaders));
    ASSERT_TRUE(openAndRenderAll({paths[0]}, tracer, scene, shaders));
    // Ids 0, 1, 1 give three entries; the library's materials come after them.
    EXPECT_EQ(shaders.size(), 3u + 40u);
    ASSERT_EQ(scene.triangleSoups.size(), 2u);
    EXPECT_EQ(scene.triangleSoups[0]->triangles.size(), 360u);
    ASSERT_TRUE(openAndRenderAll(paths, tracer, scene, shaders));
    const std::size_t before = heapInUse();
    for (int round = 0; round < 20; ++round)
        ASSERT_TRUE(openAndRenderAll(paths, tracer, scene, shaders));
    const std::size_t after = heapInUse();
    // Twenty rounds of a leak of even one material per scene would show here.
    if (before != 0) {
        EXPECT_LT(after, before + 2048) << "heap grew by " << after - before << " bytes";
    }
}
