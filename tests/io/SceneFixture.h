#pragma once

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/Shader.h"
#include "scene/SurfaceList.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

/// Fixture for the scene loader: a tracer, a scene container and a material
/// table as the programs own them (a scene document), mesh (and scene) files
/// in a private temp folder, and what each load said kept as the console
/// would have shown it.
class SceneFixture : public testing::Test {
protected:
    TempFolder temp;
    const std::filesystem::path dir = temp.path();
    SceneDocument document;
    Raytracer& tracer = document.tracer();
    SurfaceList& scene = document.scene();
    std::vector<Shader*>& shaders = document.materials();
    SceneLoadStatus status;
    std::string out;     ///< what the last load printed on standard output
    std::string err;     ///< what it printed on the error stream
    MessageLog messages; ///< every message of the last load

    /// Writes `text` byte for byte to `name` (folders created) in the temp folder.
    std::string write(const std::string& name, const std::string& text) {
        return temp.write(name, text);
    }

    const SceneLoadStatus& load(const std::string& path) {
        messages.clear();
        status = loadScene(path.c_str(), document, &messages);
        keepOutput();
        return status;
    }

    /// Loads `text` as if it were the file scene.xml of the temp folder (so mesh
    /// names are also looked for there); returns that name.
    std::string loadText(const std::string& text) {
        const std::string path = (dir / "scene.xml").string();
        messages.clear();
        status = loadSceneText(text, path.c_str(), document, &messages);
        keepOutput();
        return path;
    }

    void keepOutput() {
        out = messages.output();
        err = messages.errors();
    }

    /// Non-null entries of the table, by index.
    std::vector<std::size_t> filledEntries() const {
        std::vector<std::size_t> filled;
        for (std::size_t k = 0; k < shaders.size(); ++k)
            if (shaders[k])
                filled.push_back(k);
        return filled;
    }
};

/// Runs a scope with another working directory and returns to the old one.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& to)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

/// A complete phong material element; the ambient red tells materials apart.
inline std::string phong(int id, double ambientRed = 0.5) {
    return "<material id=\"" + std::to_string(id) + "\" type=\"phong\" ambient=\"" +
           std::to_string(ambientRed) +
           " 0 0\" specular=\"0 0 0\" refractive=\"0 0 0\" refractiveIndex=\"1\" "
           "diffuse=\"0.5 0.5 0.5\" shininess=\"10\"/>\n";
}
