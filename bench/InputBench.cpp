// How long the readers take on the large hostile inputs: a scene of many
// surfaces, a document of millions of attributes, an OBJ file of one 50 MB line;
// and what the scene check adds to a load, which every render now runs.
//   build/bench/InputBench [--benchmark_filter=...]

#include "io/Message.h"
#include "io/MessageSink.h"
#include "io/SceneCheck.h"
#include "io/SceneLoader.h"
#include "io/XmlDocument.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"
#include "scene/TriangleSoup.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

/// A private folder for the generated files, removed at exit.
const std::filesystem::path& scratch() {
    // The lambda runs on the first call only. mkdtemp overwrites the six X's in place, so it needs
    // the writable string; without a folder no input can be written, hence the abort.
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rtbenchXXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        return std::filesystem::path(tmpl);
    }();
    // Declared after dir and therefore destroyed before it, so the path is still valid when the
    // folder is removed. The error_code overload keeps a failed removal from throwing out of a
    // destructor.
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup;
    return dir;
}

// The count is part of the file name, so a file is generated once and reused when the library
// calls the benchmark again to settle its iteration count.
std::string sceneOfSpheres(int count) {
    const std::string path = (scratch() / ("spheres" + std::to_string(count) + ".xml")).string();
    if (std::filesystem::exists(path))
        return path;
    std::ofstream file(path);
    file << "<scene><camera pos='0 0 10' dir='0 0 0' up='0 1 0' focallength='1'"
            " window='-1 -1 1 1'/><materials><material id='0' type='phong' ambient='0.1 0.1 0.1'"
            " specular='0 0 0' refractive='0 0 0' refractiveIndex='1' diffuse='0.5 0.5 0.5'"
            " shininess='10'/></materials><geometry>\n";
    // Rows of 100 spheres at unit spacing, which with radius 0.5 just touch: k = 250 gives the
    // centre (50, 2, 0).
    for (int k = 0; k < count; ++k)
        file << "<surface type='sphere'><sphere center='" << k % 100 << " " << k / 100
             << " 0' radius='0.5' materialId='0'/></surface>\n";
    file << "</geometry><lights><light type='pointLight' position='0 0 10' color='1 1 1'/>"
            "</lights></scene>\n";
    return path;
}

// Opening a scene file of N spheres: read, check, parse, build every surface.
void BM_LoadSceneOfSpheres(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::string path = sceneOfSpheres(count);
    Raytracer tracer;
    SurfaceList scene;
    std::vector<Shader*> shaders;
    for (auto _ : state) {
        // Every pass loads into the same tracer, scene and shader list. The size check therefore
        // also requires that a load replaces the earlier surfaces: appending would give 2 * count
        // on the second pass.
        const SceneLoadStatus status = loadScene(path.c_str(), tracer, scene, shaders);
        if (!status.ok || scene.surfaces.size() != std::size_t(count))
            state.SkipWithError("scene did not load");
        benchmark::DoNotOptimize(scene.surfaces.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(path)));
    releaseMaterials(shaders);
}
BENCHMARK(BM_LoadSceneOfSpheres)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// Takes every message and keeps none, so that loads print nothing.
class Discard : public MessageSink {
public:
    void send(const Message&) override {}
};

/// Loads `path` as a render does, through the check (`checked`) or the loader
/// alone, and says how many surfaces came of it.
std::size_t loadOrCheck(const std::string& path, SceneDocument& document, bool checked) {
    Discard discard;
    const SceneLoadStatus status =
        checked ? SceneCheck::checkFile(path.c_str(), document, &discard).status
                : loadScene(path.c_str(), document, &discard);
    return status.ok ? document.scene().surfaces.size() : 0;
}

// What a render pays for its check: the same scene of N spheres loaded alone
// (0) and through the check (1), which walks every element, names and
// attribute once more and judges the camera.
void BM_CheckSceneOfSpheres(benchmark::State& state) {
    const int count = int(state.range(0));
    const bool checked = state.range(1) != 0;
    const std::string path = sceneOfSpheres(count);
    SceneDocument document;
    for (auto _ : state)
        if (loadOrCheck(path, document, checked) != std::size_t(count))
            state.SkipWithError("scene did not load");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CheckSceneOfSpheres)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

/// A mesh of side x side quads (2 side^2 triangles) on a checkerboard: the
/// board reaches everywhere, so the check gathers the box of every triangle to
/// judge how far the camera stands from the rest.
std::string meshOnABoard(int side) {
    const std::string obj = (scratch() / ("grid" + std::to_string(side) + ".obj")).string();
    const std::string xml = (scratch() / ("grid" + std::to_string(side) + ".xml")).string();
    if (std::filesystem::exists(xml))
        return xml;
    std::ofstream mesh(obj);
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            mesh << "v " << x << " " << y << " " << (x * y) % 7 << "\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * (side + 1) + x + 1;
            mesh << "f " << a << " " << a + 1 << " " << a + side + 2 << " " << a + side + 1 << "\n";
        }
    std::ofstream file(xml);
    file << "<scene><camera pos='0 2 8' dir='0 0.5 0' up='0 1 0' focallength='1.5'"
            " window='-1 -1 1 1'/><materials><material id='0' type='phong' ambient='0.1 0.1 0.1'"
            " specular='0 0 0' refractive='0 0 0' refractiveIndex='1' diffuse='0.5 0.5 0.5'"
            " shininess='10'/></materials><geometry><surface type='checkerboard'><checkerboard"
            " pos='0 0 0' pos1='0 0 1' pos2='1 0 0' materialId1='0' materialId2='0' xRaster='1'"
            " yRaster='1'/></surface><surface type='meshfile'><meshfile position='0 0.5 0'"
            " scale='1 1 1' materialId='0' unitize='1' filename='"
         << obj << "'/></surface></geometry></scene>\n";
    return xml;
}

// The same for a scene of a mesh on a board: loaded alone (0) and through the
// check (1).
void BM_CheckMeshOnABoard(benchmark::State& state) {
    const int side = int(state.range(0));
    const bool checked = state.range(1) != 0;
    const std::string path = meshOnABoard(side);
    SceneDocument document;
    for (auto _ : state)
        if (loadOrCheck(path, document, checked) != std::size_t(2 * side * side + 1))
            state.SkipWithError("scene did not load");
    state.SetItemsProcessed(state.iterations() * 2 * side * side);
}
BENCHMARK(BM_CheckMeshOnABoard)->ArgsProduct({{300}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same into a scene document, as the programs load, with the places of
// the elements recorded (ScenePlaces) as the window asks (argument 1) or not,
// as rtrender loads (0).
void BM_LoadSceneOfSpheresIntoADocument(benchmark::State& state) {
    const int count = int(state.range(0));
    const bool places = state.range(1) != 0;
    const std::string path = sceneOfSpheres(count);
    SceneDocument document;
    document.places().record(places);
    for (auto _ : state) {
        const SceneLoadStatus status = loadScene(path.c_str(), document);
        if (!status.ok || document.places().surfaceCount() != (places ? std::size_t(count) : 0))
            state.SkipWithError("scene did not load");
        benchmark::DoNotOptimize(document.scene().surfaces.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadSceneOfSpheresIntoADocument)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Checking and parsing one element with N attributes, half of them valueless.
void BM_ParseManyAttributes(benchmark::State& state) {
    // Each pair adds one attribute with an empty value and one with none, so 1000000 becomes
    // 500000 pairs. The names a and b repeat throughout, and parse must accept that for the run to
    // count.
    const int pairs = int(state.range(0)) / 2;
    std::string text = "<scene><camera";
    for (int k = 0; k < pairs; ++k)
        text += " a='' b";
    // Placed last, so finding it shows that the parser got through the whole list. It is left out
    // of the item count.
    text += " pos='1 2 3'/></scene>";
    for (auto _ : state) {
        // A new document for each pass, so freeing the parsed tree is timed along with building
        // it.
        XmlDocument doc;
        if (!doc.parse(text, "attributes.xml", "scene") ||
            !doc.root().getChildNode("camera").getAttribute("pos"))
            state.SkipWithError("document did not parse");
    }
    state.SetItemsProcessed(state.iterations() * pairs * 2);
}
BENCHMARK(BM_ParseManyAttributes)
    ->Arg(1000000)
    ->Arg(3000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

// Both passes of the mesh reader over a file that is one line of 50 MB.
void BM_ObjFileOfOneLongLine(benchmark::State& state) {
    const std::string path = (scratch() / "oneline.obj").string();
    {
        std::ofstream file(path, std::ios::binary);
        // A single face followed by 50 blocks of 1 MiB of spaces and no newline: 52,428,807 bytes
        // in all. There are no vertex lines, so the face's indices refer to nothing.
        file << "f 1 2 3";
        const std::string block(1 << 20, ' ');
        for (int k = 0; k < 50; ++k)
            file << block;
    }
    std::vector<Shader*> shaders;
    std::ostringstream sink;
    std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
    std::streambuf* err = std::cerr.rdbuf(sink.rdbuf());
    for (auto _ : state) {
        TriangleSoup mesh(path.c_str(), &shaders);
        benchmark::DoNotOptimize(mesh.triangles.data());
        // Empties the captured output, which would otherwise grow with every pass.
        sink.str("");
    }
    // Both streams must get their own buffers back before sink goes out of scope, or they would
    // keep pointers to a destroyed one.
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    state.SetBytesProcessed(state.iterations() * std::int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ObjFileOfOneLongLine)->Unit(benchmark::kMillisecond);

} // namespace
