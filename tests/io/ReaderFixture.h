#pragma once

#include "io/MessageLog.h"
#include "scene/Shader.h"
#include "scene/TriangleSoup.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

/// Fixture for the mesh and material readers: fixture files in a private temp
/// folder, what each read said kept as the console would have shown it, and
/// the material table emptied (its shaders deleted) afterwards.
class ReaderFixture : public testing::Test {
protected:
    TempFolder temp;
    const std::filesystem::path dir = temp.path();
    std::vector<Shader*> shaders;
    std::string out;     ///< what the last read printed on standard output
    std::string err;     ///< what it printed on the error stream
    MessageLog messages; ///< every message of the last read

    void TearDown() override {
        for (Shader* s : shaders)
            delete s;
    }

    /// Writes `text` byte for byte to `name` in the temp folder; returns its path.
    std::string write(const std::string& name, const std::string& text) {
        return temp.write(name, text);
    }

    MeshReadOptions options() {
        messages.clear();
        MeshReadOptions o;
        o.sink = &messages;
        return o;
    }
    void keepOutput() {
        out = messages.output();
        err = messages.errors();
    }

    /// Reads an OBJ file.
    std::unique_ptr<TriangleSoup> load(const std::string& path) {
        auto mesh = std::make_unique<TriangleSoup>(path.c_str(), &shaders, options());
        keepOutput();
        return mesh;
    }

    /// Reads OBJ text as if it were the file mesh.obj of the temp folder (whose
    /// libraries are found there).
    std::unique_ptr<TriangleSoup> loadText(const std::string& text) {
        std::istringstream in(text);
        return loadStream(in, (dir / "mesh.obj").string());
    }

    /// Reads OBJ text from a stream; `name` names it in messages.
    std::unique_ptr<TriangleSoup> loadStream(std::istream& in, const std::string& name) {
        auto mesh = std::make_unique<TriangleSoup>(in, name.c_str(), &shaders, options());
        keepOutput();
        return mesh;
    }

    /// Reads an MTL file into `shaders` and `names`.
    void loadMtl(const std::string& path, std::list<TriangleSoup::MaterialNode>& names) {
        TriangleSoup::loadMaterials(path.c_str(), &shaders, &names, options());
        keepOutput();
    }
};
