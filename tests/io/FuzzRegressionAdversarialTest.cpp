// Replays the inputs of fuzz/regressions, each a file that once crashed, hung or
// took far too long in a reader, exactly as the fuzz targets feed them: from a
// working directory holding the seed meshes and libraries and the bundled
// scenes, so that names in the inputs resolve as they did when found.

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/Raytracer.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"
#include "support/TempFolder.h"

#include <QImage>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <list>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Lists the stored inputs of one kind and runs every one through its reader inside a single test,
// so one bad file is reported by name among the others. The fixture prepares the working directory
// before each test and restores it afterwards. The checks are properties any accepted input must
// satisfy, such as indices in range, rather than the exact result for a given file.
const fs::path kSource = RT_SOURCE_DIR;

std::vector<fs::path> fixtures(const char* kind) {
    std::vector<fs::path> files;
    const fs::path dir = kSource / "fuzz" / "regressions" / kind;
    // A missing folder gives an empty list instead of an exception, and each test decides whether
    // empty is a failure or a skip.
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    // Directory iteration has no specified order, so sorting keeps runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

/// The fuzz run's scratch folder, rebuilt in a temp folder and made the
/// working directory for one test.
class FuzzRegression : public testing::Test {
protected:
    TempFolder temp;
    // Initialized from temp, so it must stay declared after it.
    const fs::path dir = temp.path();
    fs::path previous;

    void SetUp() override {
        fs::copy(kSource / "scenes", dir, fs::copy_options::recursive);
        // Seeds land flat beside the scenes. A seed with the same name as a scene file replaces
        // it, where a plain copy_file would throw.
        for (const char* kind : {"obj", "mtl"})
            for (const auto& entry : fs::directory_iterator(kSource / "fuzz" / "corpus" / kind))
                fs::copy_file(entry.path(), dir / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
        previous = fs::current_path();
        fs::current_path(dir);
    }
    // Runs before temp is destroyed, so the process is no longer inside that folder when it goes.
    void TearDown() override { fs::current_path(previous); }
};

/// Keeps the readers' messages off the console.
MeshReadOptions quietly(MessageLog& log) {
    MeshReadOptions options;
    // Only the address is stored, so the log must outlive the read.
    options.sink = &log;
    return options;
}

} // namespace

TEST_F(FuzzRegression, ObjFixturesGiveMeshesWhoseTrianglesAreAllUsable) {
    const std::vector<fs::path> files = fixtures("obj");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::vector<Shader*> shaders;
        MessageLog log;
        auto mesh = std::make_unique<TriangleSoup>(file.c_str(), &shaders, quietly(log));
        // Scaling comes before the checks, so they also catch coordinates that it turns
        // non-finite.
        mesh->unitizeMax();
        for (const Triangle* t : mesh->triangles)
            for (int k = 0; k < 3; ++k) {
                // The cast turns a negative index into a huge one: -1 becomes the largest size_t,
                // so one comparison covers both ends.
                ASSERT_LT(std::size_t(t->vertexIndices[k]), mesh->vertices.size());
                const Vec3& v = mesh->vertices[std::size_t(t->vertexIndices[k])];
                ASSERT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
                // -1 marks a corner without a normal.
                ASSERT_TRUE(t->normalIndices[k] == -1 ||
                            std::size_t(t->normalIndices[k]) < mesh->normals.size());
            }
        for (Shader* s : shaders)
            delete s;
    }
}

TEST_F(FuzzRegression, MtlFixturesGiveOneNamedMaterialEach) {
    const std::vector<fs::path> files = fixtures("mtl");
    if (files.empty())
        GTEST_SKIP() << "no MTL input has failed yet";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::vector<Shader*> shaders;
        std::list<TriangleSoup::MaterialNode> names;
        MessageLog log;
        TriangleSoup::loadMaterials(file.c_str(), &shaders, &names, quietly(log));
        // Must be fatal: the loop below advances both containers together and would run past the
        // end of a shorter names list.
        ASSERT_EQ(shaders.size(), names.size());
        auto name = names.begin();
        for (Shader* s : shaders) {
            EXPECT_EQ(name->shader, s);
            ++name;
            delete s;
        }
    }
}

TEST_F(FuzzRegression, SceneFixturesLoadOrAreReportedAndLoadedScenesTrace) {
    const std::vector<fs::path> files = fixtures("xml");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Raytracer tracer;
        SurfaceList scene;
        std::vector<Shader*> shaders;
        MessageLog log;
        const SceneLoadStatus status = loadScene(file.c_str(), tracer, scene, shaders, &log);
        if (status.ok) {
            tracer.setThreadCount(1);
            QImage image(3, 3, QImage::Format_RGB32);
            tracer.render(&scene, 3, &image, RENDER_TIMED, AABB_TREE);
        } else {
            // rfind from position 0 can match only at the start, making this a prefix test.
            EXPECT_EQ(status.report.rfind("XML Parsing error inside file '", 0), 0u);
        }
        releaseMaterials(shaders);
    }
}
