// Reading speed of the OBJ reader on a generated mesh of about one million
// triangles with vertex normals (a wavy grid written once to a temp file).
#include "scene/Shader.h"
#include "scene/TriangleSoup.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Owns the generated file: written in the constructor, deleted in the destructor, with its size
// kept for the throughput figure.
struct GeneratedObj {
    std::string path;
    std::uintmax_t bytes = 0;

    explicit GeneratedObj(int side) {
        path = (std::filesystem::temp_directory_path() / "rt-bench-grid.obj").string();
        std::ofstream out(path);
        char line[128];
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                const double x = double(i) / side, z = double(j) / side;
                std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", x,
                              0.05 * std::sin(20 * x) * std::cos(20 * z), z);
                out << line;
            }
        // Normals are written in the same order as the vertices, one for each, so a face can use a
        // single index for both.
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", 0.1 * std::sin(7.0 * i),
                              1.0, 0.1 * std::cos(5.0 * j));
                out << line;
            }
        for (int j = 0; j + 1 < side; ++j)
            for (int i = 0; i + 1 < side; ++i) {
                // OBJ indices start at 1, hence the + 1. With side 708 the first cell has a = 1, b
                // = 2, c = 709, d = 710 and gives the triangles (1, 2, 710) and (1, 710, 709),
                // which share the diagonal a-d.
                const int a = j * side + i + 1, b = a + 1, c = a + side, d = c + 1;
                std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d\nf %d//%d %d//%d %d//%d\n",
                              a, a, b, b, d, d, a, a, d, d, c, c);
                out << line;
            }
        // Closing flushes the buffered tail; a size taken before that could come out short.
        out.close();
        bytes = std::filesystem::file_size(path);
    }
    ~GeneratedObj() { std::filesystem::remove(path); }
};

void BM_ReadObjMillionTriangles(benchmark::State& state) {
    // Static, so repeated calls of the benchmark share one file, which is removed at program exit.
    // Generating it falls outside the timed loop.
    static const GeneratedObj obj(708); // 2 * 707^2 = 999,698 triangles
    std::size_t triangles = 0;
    for (auto _ : state) {
        std::vector<Shader*> shaders;
        // The reader prints its summary on standard output; keep the table clean.
        std::ostringstream sink;
        std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
        TriangleSoup mesh(obj.path.c_str(), &shaders);
        // Restored within the pass, because sink is destroyed at the end of it.
        std::cout.rdbuf(saved);
        triangles = mesh.triangles.size();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = double(triangles);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(obj.bytes));
}
BENCHMARK(BM_ReadObjMillionTriangles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The file RT_OBJ_FILE names (scripts/bench-peers hands it the peer's file),
// the reading alone: the mesh's teardown is left out of the time.
void BM_ReadObjFile(benchmark::State& state) {
    const char* path = std::getenv("RT_OBJ_FILE");
    if (!path) {
        state.SkipWithError("RT_OBJ_FILE names no file");
        return;
    }
    std::size_t triangles = 0;
    for (auto _ : state) {
        std::vector<Shader*> shaders;
        std::ostringstream sink;
        std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
        auto* mesh = new TriangleSoup(path, &shaders);
        std::cout.rdbuf(saved);
        triangles = mesh->triangles.size();
        state.PauseTiming();
        delete mesh;
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_ReadObjFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
