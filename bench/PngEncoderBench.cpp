// What writing a rendered image as PNG costs, and what it weighs: Qt's writer
// (zlib level 6, libpng's adaptive filters, one thread) against PngEncoder at
// each zlib level and filter, on one thread and on eight. The images are
// scenes/demo.xml at 512 x 512 and the Stanford bunny on a floor at
// 1024 x 1024, rendered once. The counter `bytes` is the file's size, `ratio`
// that size against Qt's file of the same image.
//   [RT_SHARED_DATA_DIR=...] build/bench/PngEncoderBench [--benchmark_filter=...]
//
// Picked from it (PngEncoder::Settings): level 6 without filters. Measured on
// a shared 15-thread machine: the demo written by Qt's writer in 13.7 ms,
// 76.3 KB; by the encoder at level 6 unfiltered in 5.3 ms on one thread and
// 1.7 ms on eight, 73.7 KB (0.97 of Qt's); the bunny at 1024 x 1024 37.4 ms
// and 190 KB against 14.4 and 2.3 ms and 183 KB. The filters cost more than
// they save on rendered images (adaptive at level 6: 13.7 ms, 0.98 of Qt's
// size on the demo); level 1 is twice as fast again on one thread but 16 to
// 23 % larger, and on eight threads gains a few tenths of a millisecond.

#include "io/MessageLog.h"
#include "io/PngEncoder.h"
#include "io/SceneLoader.h"
#include "render/Raytracer.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

std::string bunnyPath() {
    const char* dir = std::getenv("RT_SHARED_DATA_DIR");
    return (std::filesystem::path(dir ? dir : RT_SHARED_DATA_DIR) / "meshes" / "stanford-bunny.obj")
        .string();
}

std::string bunnyScene() {
    return "<scene><camera pos='0 0.9 3.2' dir='0 0.55 0' up='0 1 0' focallength='1.6'"
           " window='-0.6 -0.6 0.6 0.6'/><materials>"
           "<material id='0' type='phong' ambient='0.1 0.1 0.1' specular='0.2 0.2 0.2'"
           " refractive='0 0 0' refractiveIndex='1' diffuse='0.7 0.65 0.6' shininess='30'/>"
           "<material id='1' type='phong' ambient='0.05 0.05 0.05' specular='0 0 0'"
           " refractive='0 0 0' refractiveIndex='1' diffuse='0.5 0.5 0.55' shininess='1'/>"
           "<background color='0.3 0.4 0.6'/></materials><geometry>"
           "<surface type='meshfile'><meshfile filename='" +
           bunnyPath() +
           "' unitize='1' scale='1 1 1' position='0 0 0' materialId='0'/></surface>"
           "<surface type='plane'><plane pos='0 0 0' normal='0 1 0' materialId='1'/></surface>"
           "</geometry><lights><light type='pointLight' position='2 3 4' color='6 6 6'/>"
           "</lights></scene>";
}

/// The rendered image of scene 0 (the demo) or 1 (the bunny), made once;
/// null when the scene cannot be had.
const QImage& image(int which) {
    static std::map<int, QImage> images;
    auto it = images.find(which);
    if (it != images.end())
        return it->second;
    Raytracer tracer;
    SurfaceList scene;
    std::vector<Shader*> shaders;
    MessageLog log;
    const std::string demo = std::string(RT_SOURCE_DIR) + "/scenes/demo.xml";
    const bool ok =
        which == 0 ? loadScene(demo.c_str(), tracer, scene, shaders, &log).ok
                   : std::filesystem::exists(bunnyPath()) &&
                         loadSceneText(bunnyScene(), "bunny.xml", tracer, scene, shaders, &log).ok;
    QImage picture;
    if (ok) {
        const int side = which == 0 ? 512 : 1024;
        picture = QImage(side, side, QImage::Format_RGB32);
        tracer.render(&scene, which == 0 ? 10 : 3, &picture, RENDER_TIMED, AABB_TREE);
    }
    releaseMaterials(shaders);
    return images.emplace(which, picture).first->second;
}

std::size_t qtBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(picture);
    return std::size_t(bytes.size());
}

// arg 0: the image (0 demo, 1 bunny).
void BM_QtWriter(benchmark::State& state) {
    const QImage& picture = image(int(state.range(0)));
    if (picture.isNull()) {
        state.SkipWithError("no image");
        return;
    }
    std::size_t size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(size = qtBytes(picture));
    state.counters["bytes"] = double(size);
    state.counters["ratio"] = 1.0;
}
BENCHMARK(BM_QtWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// args: the image, the zlib level, the filter (PngEncoder::Filter), the threads.
void BM_PngEncoder(benchmark::State& state) {
    const QImage& picture = image(int(state.range(0)));
    if (picture.isNull()) {
        state.SkipWithError("no image");
        return;
    }
    PngEncoder::Settings settings;
    settings.level = int(state.range(1));
    settings.filter = PngEncoder::Filter(state.range(2));
    const unsigned threads = unsigned(state.range(3));
    std::string error, bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = PngEncoder::encode(picture, threads, error, settings));
    state.counters["bytes"] = double(bytes.size());
    state.counters["ratio"] = double(bytes.size()) / double(qtBytes(picture));
}
BENCHMARK(BM_PngEncoder)
    ->ArgsProduct({{0, 1},
                   {1, 3, 6},
                   {int(PngEncoder::Filter::None), int(PngEncoder::Filter::Up),
                    int(PngEncoder::Filter::Paeth), int(PngEncoder::Filter::Adaptive)},
                   {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
