#include "io/SceneLoader.h"

#include "io/InputFile.h"
#include "io/NumberReader.h"
#include "io/XmlDocument.h"
#include "render/PhongShader.h"
#include "render/Raytracer.h"
#include "scene/Checkerboard.h"
#include "scene/DirectionalLight.h"
#include "scene/Plane.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/SuperEllipsoid.h"
#include "scene/SuperHyperboloid.h"
#include "scene/SuperToroid.h"
#include "scene/SurfaceList.h"
#include "scene/Torus.h"
#include "scene/TriangleSoup.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Material ids index a table that is allocated up front; an id above this is a
// typing error rather than a table of millions of empty entries.
constexpr int kMaxMaterialId = 65535;

// Where an element stands, for warnings: "FILE line L, column C: NAME N (TYPE)",
// N counting the elements of that name from 1; elements read once (index -1)
// have no number.
std::string describe(const char* path, const XmlNode& node, const char* what, int index,
                     const char* type) {
    int line, column;
    node.sourcePosition(&line, &column);
    std::string s = std::string(path) + " line " + std::to_string(line) + ", column " +
                    std::to_string(column) + ": " + what;
    if (index >= 0)
        s += " " + std::to_string(index + 1);
    if (type)
        s += std::string(" (") + type + ")";
    return s;
}

void warn(const std::string& where, const std::string& problem, const char* consequence) {
    std::cerr << "Warning: " << where << ": " << problem << "; " << consequence << "." << std::endl;
}

std::string badAttribute(const char* name, const char* syntax) {
    return std::string("attribute '") + name + "' is missing, has no value or is not " + syntax;
}

/// Reads the attributes of one element; the first attribute that cannot be read
/// is remembered (and later ones are not tried), so an element gets one warning.
/// Values are "%f" floats widened to double and "%d" integers.
struct Fields {
    const XmlNode& node;
    const char* failed = nullptr;
    const char* failedSyntax = nullptr;

    bool bad(const char* name, const char* syntax) {
        failed = name;
        failedSyntax = syntax;
        return false;
    }
    bool floats(const char* name, float* v, int n, const char* syntax) {
        if (failed)
            return false;
        if (NumberReader::readFloats(node.getAttribute(name), v, n) != n)
            return bad(name, syntax);
        return true;
    }
    Vec3 vec(const char* name) {
        float v[3] = {0, 0, 0};
        floats(name, v, 3, "three numbers");
        return Vec3(double(v[0]), double(v[1]), double(v[2]));
    }
    Color3 color(const char* name) {
        const Vec3 v = vec(name);
        return Color3(v[0], v[1], v[2]);
    }
    double number(const char* name) {
        float v = 0;
        floats(name, &v, 1, "a number");
        return double(v);
    }
    int integer(const char* name) {
        int v = 0;
        if (!failed && !NumberReader::readInt(node.getAttribute(name), &v))
            bad(name, "an integer");
        return v;
    }
    const char* text(const char* name) {
        const char* t = failed ? nullptr : node.getAttribute(name);
        if (!failed && !t)
            bad(name, "text");
        return t;
    }
    std::string problem() const { return badAttribute(failed, failedSyntax); }
};

/// The material at `id`, or null when the id is negative, beyond the table or
/// names an empty entry.
Shader* material(const std::vector<Shader*>& shaders, int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= shaders.size())
        return nullptr;
    return shaders[static_cast<std::size_t>(id)];
}

std::string noMaterial(const char* attribute, int id, std::size_t tableSize) {
    return std::string("attribute '") + attribute + "' = " + std::to_string(id) +
           " names no material (" +
           (tableSize == 0 ? std::string("the material table is empty")
                           : "the table has ids 0 to " + std::to_string(tableSize - 1)) +
           ")";
}

/// A mesh file named relative to the working directory that is not there is
/// looked for next to the scene file, so scenes open from any directory.
std::string meshPath(const char* name, const char* scenePath) {
    if (InputFile::canOpen(name))
        return name;
    const std::filesystem::path written(name);
    if (written.is_relative()) {
        const std::filesystem::path near = std::filesystem::path(scenePath).parent_path() / written;
        if (!near.empty() && InputFile::canOpen(near.c_str()))
            return near.string();
    }
    return name;
}

void readCamera(const XmlNode& camera, const char* path, PinholeCamera& cam) {
    const std::string where = describe(path, camera, "camera", -1, nullptr);
    auto vecField = [&](const char* name, Vec3& target) {
        Fields f{camera};
        const Vec3 v = f.vec(name);
        if (f.failed)
            warn(where, f.problem(), "the camera keeps its current value");
        else
            target = v;
        cam.MakeONB();
    };
    vecField("pos", cam.position);
    vecField("dir", cam.lookAt);
    vecField("up", cam.up);
    Fields f{camera};
    const double focal = f.number("focallength");
    if (f.failed)
        warn(where, f.problem(), "the camera keeps its current value");
    else
        cam.focalLength = focal;
    float w[4];
    if (NumberReader::readFloats(camera.getAttribute("window"), w, 4) != 4) {
        warn(where, badAttribute("window", "four numbers"), "the camera keeps its current value");
    } else {
        for (int k = 0; k < 4; ++k)
            cam.window[k] = double(w[k]);
    }
}

void readMaterials(const XmlNode& materials, const char* path, Raytracer& tracer,
                   std::vector<Shader*>& shaders) {
    const int n = materials.nChildNode("material");
    if (n == 0)
        return; // neither table nor background: both keep what they were

    std::vector<int> ids(static_cast<std::size_t>(n), -1);
    int largest = -1;
    for (int i = 0; i < n; ++i) {
        const XmlNode m = materials.getChildNode("material", i);
        const std::string where = describe(path, m, "material", i, m.getAttribute("type"));
        int id;
        if (!NumberReader::readInt(m.getAttribute("id"), &id)) {
            warn(where, badAttribute("id", "an integer"), "the material is skipped");
            continue;
        }
        if (id < 0 || id > kMaxMaterialId) {
            warn(where,
                 "id " + std::to_string(id) + " is outside 0.." + std::to_string(kMaxMaterialId),
                 "the material is skipped");
            continue;
        }
        ids[static_cast<std::size_t>(i)] = id;
        if (id > largest)
            largest = id;
    }
    shaders.assign(static_cast<std::size_t>(std::max(n, largest + 1)), nullptr);

    for (int i = 0; i < n; ++i) {
        const int id = ids[static_cast<std::size_t>(i)];
        const XmlNode m = materials.getChildNode("material", i);
        const char* type = m.getAttribute("type");
        if (id < 0 || !type || std::strcmp(type, "phong") != 0)
            continue;
        Fields f{m};
        const Color3 ambient = f.color("ambient");
        const Color3 specular = f.color("specular");
        const Color3 refractive = f.color("refractive");
        const double index = f.number("refractiveIndex");
        const Color3 diffuse = f.color("diffuse");
        const double shininess = f.number("shininess");
        if (f.failed) {
            warn(describe(path, m, "material", i, type), f.problem(), "the material is skipped");
            continue;
        }
        Shader*& entry = shaders[static_cast<std::size_t>(id)];
        delete entry; // the table owns its materials; a later id replaces an earlier
        entry = new PhongShader(ambient, specular, refractive, index, diffuse, shininess);
    }

    const XmlNode background = materials.getChildNode("background");
    if (background.isEmpty()) {
        tracer.backgroundColor = Color3(0, 0, 0);
        return;
    }
    Fields f{background};
    const Color3 c = f.color("color");
    if (f.failed)
        warn(describe(path, background, "background", -1, nullptr), f.problem(),
             "the background colour keeps its current value");
    else
        tracer.backgroundColor = c;
}

/// Builds the analytic surface described by `s` (whose type is `type`), or
/// returns null after one warning when an attribute or material is missing.
Surface* buildSurface(const XmlNode& s, const char* type, const std::string& where,
                      const std::vector<Shader*>& shaders) {
    Fields f{s};
    Surface* surface = nullptr;
    const char* idName = "materialId";
    int id = 0;
    auto done = [&](Surface* built) {
        if (f.failed) {
            delete built;
            warn(where, f.problem(), "the surface is skipped");
            return static_cast<Surface*>(nullptr);
        }
        return built;
    };
    if (std::strcmp(type, "sphere") == 0) {
        const Vec3 center = f.vec("center");
        const double radius = f.number("radius");
        id = f.integer(idName);
        surface = done(new Sphere(center, radius));
    } else if (std::strcmp(type, "plane") == 0) {
        const Vec3 pos = f.vec("pos");
        const Vec3 normal = f.vec("normal");
        id = f.integer(idName);
        surface = done(new Plane(pos, normal));
    } else if (std::strcmp(type, "checkerboard") == 0) {
        const Vec3 pos = f.vec("pos");
        const Vec3 pos1 = f.vec("pos1");
        const Vec3 pos2 = f.vec("pos2");
        const int id1 = f.integer("materialId1");
        const int id2 = f.integer("materialId2");
        const int xRaster = f.integer("xRaster");
        const int yRaster = f.integer("yRaster");
        if (f.failed) {
            warn(where, f.problem(), "the surface is skipped");
            return nullptr;
        }
        Shader* first = material(shaders, id1);
        Shader* second = material(shaders, id2);
        if (!first || !second) {
            warn(where,
                 first ? noMaterial("materialId2", id2, shaders.size())
                       : noMaterial("materialId1", id1, shaders.size()),
                 "the surface is skipped");
            return nullptr;
        }
        auto* board = new Checkerboard(pos, pos1, pos2, xRaster, yRaster);
        board->setShader(first);
        board->setShader2(second);
        return board;
    } else if (std::strcmp(type, "torus") == 0) {
        const Vec3 position = f.vec("position");
        const double c = f.number("c");
        const double a = f.number("a");
        id = f.integer(idName);
        surface = done(new Torus(position, c, a));
    } else if (std::strcmp(type, "superEllipsoid") == 0 ||
               std::strcmp(type, "superHyperboloid") == 0) {
        const Vec3 position = f.vec("position");
        double v[6];
        static constexpr const char* kNames[6] = {"a", "b", "c", "p", "q", "r"};
        for (int k = 0; k < 6; ++k)
            v[k] = f.number(kNames[k]);
        id = f.integer(idName);
        if (type[5] == 'E')
            surface = done(new SuperEllipsoid(position, v[0], v[1], v[2], v[3], v[4], v[5]));
        else
            surface = done(new SuperHyperboloid(position, v[0], v[1], v[2], v[3], v[4], v[5]));
    } else if (std::strcmp(type, "superToroid") == 0) {
        const Vec3 position = f.vec("position");
        double v[10];
        static constexpr const char* kNames[10] = {"a", "b", "c", "p", "q",
                                                   "r", "m", "n", "d", "e"};
        for (int k = 0; k < 10; ++k)
            v[k] = f.number(kNames[k]);
        id = f.integer(idName);
        surface = done(
            new SuperToroid(position, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
    }
    if (!surface)
        return nullptr;
    Shader* shader = material(shaders, id);
    if (!shader) {
        delete surface;
        warn(where, noMaterial(idName, id, shaders.size()), "the surface is skipped");
        return nullptr;
    }
    surface->setShader(shader);
    return surface;
}

/// Reads, shapes and adds the mesh of a `meshfile` element: construct, unitize,
/// scale, translate, default material, add. Skipped (with one warning) when an
/// attribute is missing, or when a triangle outside every material run of the
/// file would be left without its default material.
void addMesh(const XmlNode& m, const std::string& where, const char* scenePath, SurfaceList& scene,
             std::vector<Shader*>& shaders) {
    Fields f{m};
    const Vec3 position = f.vec("position");
    const Vec3 scale = f.vec("scale");
    const int id = f.integer("materialId");
    const int unitize = f.integer("unitize");
    const char* filename = f.text("filename");
    if (f.failed) {
        warn(where, f.problem(), "the surface is skipped");
        return;
    }
    auto* mesh = new TriangleSoup(meshPath(filename, scenePath).c_str(), &shaders);
    if (unitize != 0)
        mesh->unitizeMax();
    mesh->scale(scale);
    mesh->translate(position);
    mesh->defaultShader = material(shaders, id);
    bool unlit = !mesh->defaultShader && !mesh->triangles.empty() &&
                 (mesh->materials.empty() || mesh->materials.front().firstTriangle > 0);
    for (const ActMaterial& run : mesh->materials)
        unlit = unlit || !run.shader;
    if (unlit) {
        delete mesh;
        warn(where,
             noMaterial("materialId", id, shaders.size()) + " for its triangles outside "
                                                            "every usemtl run",
             "the mesh is skipped");
        return;
    }
    scene.addSurface(mesh);
}

void readGeometry(const XmlNode& geometry, const char* path, SurfaceList& scene,
                  std::vector<Shader*>& shaders) {
    const int n = geometry.nChildNode("surface");
    for (int i = 0; i < n; ++i) {
        const XmlNode s = geometry.getChildNode("surface", i);
        const char* type = s.getAttribute("type");
        if (!type)
            continue;
        static constexpr const char* kKnown[] = {
            "sphere",           "plane",       "checkerboard", "torus", "superEllipsoid",
            "superHyperboloid", "superToroid", "meshfile"};
        bool known = false;
        for (const char* k : kKnown)
            known = known || std::strcmp(type, k) == 0;
        if (!known)
            continue; // unknown kinds are skipped without a word, as the format says
        const std::string where = describe(path, s, "surface", i, type);
        const XmlNode child = s.getChildNode(type);
        if (child.isEmpty()) {
            // Its values live in the child named like the type; naming the missing
            // child says more than naming its first attribute would.
            warn(where, std::string("it holds no '") + type + "' element",
                 "the surface is skipped");
            continue;
        }
        if (std::strcmp(type, "meshfile") == 0) {
            addMesh(child, where, path, scene, shaders);
        } else if (Surface* surface = buildSurface(child, type, where, shaders)) {
            scene.addSurface(surface);
        }
    }
}

void readLights(const XmlNode& lights, const char* path, Raytracer& tracer) {
    const int n = lights.nChildNode("light");
    for (int i = 0; i < n; ++i) {
        const XmlNode l = lights.getChildNode("light", i);
        const char* type = l.getAttribute("type");
        if (!type)
            continue;
        const bool directional = std::strcmp(type, "directionalLight") == 0;
        if (!directional && std::strcmp(type, "pointLight") != 0)
            continue;
        Fields f{l};
        const Vec3 v = f.vec(directional ? "direction" : "position");
        const Color3 c = f.color("color");
        if (f.failed) {
            warn(describe(path, l, "light", i, type), f.problem(), "the light is skipped");
            continue;
        }
        if (directional)
            tracer.lights.emplace_back(new DirectionalLight(v, c));
        else
            tracer.lights.emplace_back(new PointLight(v, c));
    }
}

} // namespace

void releaseMaterials(std::vector<Shader*>& shaders) {
    for (Shader* s : shaders)
        delete s;
    shaders.clear();
}

SceneLoadStatus loadScene(const char* path, Raytracer& tracer, SurfaceList& scene,
                          std::vector<Shader*>& shaders) {
    tracer.removeAllLights();
    scene.removeAllSurfaces();
    releaseMaterials(shaders);

    XmlDocument document;
    if (!document.open(path, "scene"))
        return SceneLoadStatus{false, document.report()};
    const XmlNode root = document.root();

    if (const XmlNode camera = root.getChildNode("camera"); !camera.isEmpty())
        readCamera(camera, path, tracer.camera);
    if (const XmlNode materials = root.getChildNode("materials"); !materials.isEmpty())
        readMaterials(materials, path, tracer, shaders);
    if (const XmlNode geometry = root.getChildNode("geometry"); !geometry.isEmpty())
        readGeometry(geometry, path, scene, shaders);
    if (const XmlNode lights = root.getChildNode("lights"); !lights.isEmpty())
        readLights(lights, path, tracer);
    return SceneLoadStatus{};
}
