#pragma once

#include "scene/Shader.h"
#include "scene/TriangleSoup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

/// Fixture for the mesh and material readers: fixture files in a private temp
/// folder, the console output of each read captured, and the material table
/// emptied (its shaders deleted) afterwards.
class ReaderFixture : public testing::Test {
protected:
    std::filesystem::path dir;
    std::vector<Shader*> shaders;
    std::string out; ///< standard output of the last read
    std::string err; ///< error stream of the last read

    void SetUp() override {
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / "rtreaderXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }

    void TearDown() override {
        for (Shader* s : shaders)
            delete s;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    /// Writes `text` byte for byte to `name` in the temp folder; returns its path.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    /// Reads an OBJ file, capturing the console output into `out` and `err`.
    std::unique_ptr<TriangleSoup> load(const std::string& path) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto mesh = std::make_unique<TriangleSoup>(path.c_str(), &shaders);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return mesh;
    }

    std::unique_ptr<TriangleSoup> loadText(const std::string& text) {
        return load(write("mesh.obj", text));
    }

    /// Reads an MTL file into `shaders` and `names`, capturing the console output.
    void loadMtl(const std::string& path, std::list<TriangleSoup::MaterialNode>& names) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        TriangleSoup::loadMaterials(path.c_str(), &shaders, &names);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }
};
