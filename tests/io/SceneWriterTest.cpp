#include "io/SceneWriter.h"

#include "io/MessageLog.h"
#include "io/SceneCheck.h"
#include "io/SceneFixture.h"
#include "io/SceneLoader.h"
#include "io/SurfaceKindTable.h"
#include "render/PhongShader.h"
#include "render/SceneDocument.h"
#include "scene/Checkerboard.h"
#include "scene/DirectionalLight.h"
#include "scene/Plane.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/Torus.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <QImage>
#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

QImage renderOf(SceneDocument& d, int size, AcceleratorType accel = AABB_TREE) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    d.tracer().render(&d.scene(), 10, &image, RENDER_TIMED, accel);
    return image;
}

/// How two images of one size differ: pixels with any channel apart, and the
/// largest channel difference.
struct Difference {
    int pixels = 0;
    int largest = 0;
};

Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            d.pixels += most > 0;
            d.largest = std::max(d.largest, most);
        }
    return d;
}

/// A scene with one element of every kind, each value written in a way the
/// writer would not choose itself (exponents, a plus sign, trailing zeros),
/// and a mesh beside it.
const char* const kEveryKind = R"(<scene>
  <camera pos="0 1.5e0 6" dir="0 0.5 0" up="0 1 0" focallength="1.50" window="-1 -1 1 1"/>
  <materials>
    <material id="0" type="phong" ambient="0.1 0.1 0.1" specular="0 0 0" refractive="0 0 0"
              refractiveIndex="1" diffuse="0.7 0.7 0.7" shininess="10"/>
    <material id="1" type="phong" ambient="+0.05 0 0" specular="0.5 0.5 0.5" refractive="0 0 0"
              refractiveIndex="1.0" diffuse="0.6 0.1 0.1" shininess="1e2"/>
    <background color="0.2 0.3 0.4"/>
  </materials>
  <geometry>
    <surface type="sphere"><sphere center="-1.5 1 0" radius="0.750" materialId="1"/></surface>
    <surface type="plane"><plane pos="0 -0.5 0" normal="0 2 0" materialId="0"/></surface>
    <surface type="checkerboard"><checkerboard pos="0 0 -5" pos1="1 0 -5" pos2="0 1 -5"
      materialId1="0" materialId2="1" xRaster="2" yRaster="3"/></surface>
    <surface type="torus"><torus position="1.5 1 0" c="0.25" a="0.6" materialId="1"/></surface>
    <surface type="superEllipsoid"><superEllipsoid position="0 3 0" a="1" b="2" c="3" p="4"
      q="5" r="6" materialId="0"/></surface>
    <surface type="superHyperboloid"><superHyperboloid position="1 3 0" a=".5" b="1" c="1"
      p="2" q="2" r="2" materialId="0"/></surface>
    <surface type="superToroid"><superToroid position="2 3 0" a="1" b="1" c="1" p="1" q="1"
      r="1" m="7" n="8" d="9" e="1e1" materialId="1"/></surface>
    <surface type="meshfile"><meshfile filename="prism.obj" unitize="0" scale="1 1 1"
      position="0 0.25 1" materialId="1"/></surface>
  </geometry>
  <lights>
    <light type="pointLight" position="3 6 5" color="6 6 6"/>
    <light type="directionalLight" direction="-1 1 0.5" color="0.3 0.3 0.3"/>
  </lights>
</scene>
)";

const char* const kPrism = "v -0.5 0 0\nv 0.5 0 0\nv 0 0.8 0\nv 0 0.4 -0.6\n"
                           "f 1 2 3\nf 1 3 4\nf 2 4 3\nf 1 4 2\n";

/// The first surface of element k (a mesh's first triangle).
Surface& element(SceneDocument& d, std::size_t k) {
    return *d.scene().surfaces[d.scene().elements[k].first];
}

} // namespace

/// Scenes read, written by the writer into the temp folder and read again.
class SceneWriterTest : public SceneFixture {
protected:
    SceneDocument again;

    /// Writes `document` to `name` in the temp folder; fails the test when
    /// that fails. Returns the path.
    std::string save(const SceneDocument& from, const std::string& name,
                     std::vector<std::string>* warnings = nullptr) {
        const std::string path = (dir / name).string();
        const std::string why = SceneWriter::save(from, path, warnings);
        EXPECT_EQ(why, "") << path;
        return path;
    }

    /// Loads `path` into `again`, expecting no message but the readers' lines.
    void reload(const std::string& path) {
        MessageLog log;
        ASSERT_TRUE(loadScene(path.c_str(), again, &log).ok);
        EXPECT_TRUE(log.findings().empty()) << log.errors();
    }

    /// The findings of the scene check on `path`.
    std::vector<Message> findings(const std::string& path) {
        SceneDocument checked;
        MessageLog quiet;
        return SceneCheck::checkFile(path.c_str(), checked, &quiet).findings;
    }

    void loadEveryKind() {
        write("prism.obj", kPrism);
        ASSERT_TRUE(load(write("every.xml", kEveryKind)).ok);
        ASSERT_TRUE(messages.findings().empty()) << err;
    }
};

// Every bundled scene, written into another folder, renders to the same bytes
// as its file with each structure, has no findings, and written again is the
// same file.
TEST_F(SceneWriterTest, BundledScenesRoundTrip) {
    const fs::path scenes = fs::path(RT_SOURCE_DIR) / "scenes";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(scenes)) {
        if (entry.path().extension() != ".xml")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++seen;
        SceneDocument original;
        MessageLog quiet;
        ASSERT_TRUE(loadScene(entry.path().c_str(), original, &quiet).ok);
        const std::string path = save(original, entry.path().filename().string());
        reload(path);
        for (AcceleratorType accel : {NO_ACCELERATION, AABB_TREE, KD_TREE})
            EXPECT_TRUE(renderOf(original, 40, accel) == renderOf(again, 40, accel));
        EXPECT_TRUE(findings(path).empty());
        const std::string text = readFile(path);
        save(again, entry.path().filename().string());
        EXPECT_EQ(readFile(path), text);
    }
    EXPECT_GE(seen, 4);
}

// A scene saved where it lies keeps its mesh references as written, and is
// the file itself but for layout: written a second time, byte for byte the same.
TEST_F(SceneWriterTest, SavedInPlaceKeepsEveryText) {
    loadEveryKind();
    const std::string path = save(document, "every.xml");
    const std::string text = readFile(path);
    // The texts as the file wrote them, not as the writer would have.
    for (const char* kept : {"pos=\"0 1.5e0 6\"", "focallength=\"1.50\"", "ambient=\"+0.05 0 0\"",
                             "refractiveIndex=\"1.0\"", "shininess=\"1e2\"", "radius=\"0.750\"",
                             "normal=\"0 2 0\"", "a=\".5\"", "e=\"1e1\"", "filename=\"prism.obj\""})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    // Every kind's element, the placeholders included.
    for (const SurfaceKindTable::Row& row : SurfaceKindTable::rows())
        EXPECT_NE(text.find(std::string("<") + row.xmlName + " "), std::string::npos)
            << row.xmlName;
    reload(path);
    EXPECT_EQ(again.scene().elements.size(), 8u);
    EXPECT_TRUE(renderOf(document, 40) == renderOf(again, 40));
    save(again, "every.xml");
    EXPECT_EQ(readFile(path), text);
    EXPECT_TRUE(findings(path).empty());
}

// What the window changes is written as closely as the format's floats
// allow: positions set from single-precision values come back exactly, a
// turned plane or board within the rounding of its normal.
TEST_F(SceneWriterTest, ChangedObjectsComeBackAsTheyStand) {
    struct Case {
        const char* what;
        std::function<void(SceneDocument&)> change;
        /// Pixels of 64 x 64 that may differ once the change is written and
        /// read: 0 where the written values are the very ones; a few where a
        /// normal comes back rounded, so that a ray grazing the border of a
        /// square or a triangle may land on the other side (with any step).
        int differingPixels;
    };
    const Case cases[] = {
        {"sphere moved", [](SceneDocument& d) { element(d, 0).translate(-1.25f, 1.1f, 0.3f); }, 0},
        {"placeholders moved",
         [](SceneDocument& d) {
             for (std::size_t k : {3u, 4u, 5u, 6u})
                 element(d, k).translate(0.1f * float(k), 2.5f, -0.7f);
         },
         0},
        {"plane turned", [](SceneDocument& d) { element(d, 1).rotate(187.0f, 0.0f, 176.0f); }, 4},
        {"board moved and turned",
         [](SceneDocument& d) {
             Surface& board = element(d, 2);
             board.translate(0.0f, 0.5f, -4.5f);
             board.rotate(200.0f, 0.0f, 170.0f);
         },
         4},
        {"mesh moved in one step",
         [](SceneDocument& d) { element(d, 7).translate(0.5f, -0.25f, 0.75f); }, 0},
        {"mesh dragged",
         [](SceneDocument& d) {
             Surface& mesh = element(d, 7);
             for (int k = 1; k <= 20; ++k)
                 mesh.translate(0.037f * float(k), 0.011f * float(k), -0.023f * float(k));
         },
         4},
        {"material, camera, lights and background edited",
         [](SceneDocument& d) {
             auto* m = static_cast<PhongShader*>(d.materials()[1]);
             m->diffuse = Color3(0.25, 0.5, 0.75);
             m->shininess = 33.0;
             m->refractiveIndex = 1.33f;
             PinholeCamera& c = d.tracer().camera;
             c.position = Vec3(0.5, 2.0, 6.5);
             c.MakeONB();
             static_cast<PointLight&>(*d.tracer().lights[0]).color = Color3(5, 4, 3);
             static_cast<DirectionalLight&>(*d.tracer().lights[1]).direction = Vec3(1, 1, 1);
             d.tracer().backgroundColor = Color3(0.1, 0.2, 0.3);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadEveryKind();
        c.change(document);
        const QImage before = renderOf(document, 64);
        const std::string path = save(document, "changed.xml");
        reload(path);
        const Difference d = difference(before, renderOf(again, 64));
        EXPECT_LE(d.pixels, c.differingPixels) << "largest step " << d.largest;
        for (const Message& m : findings(path))
            ADD_FAILURE() << m.located();
        // A written scene written again is the same file.
        const std::string text = readFile(path);
        save(again, "changed.xml");
        EXPECT_EQ(readFile(path), text);
    }
}

// The two attributes that say what the other attributes cannot: a moved or
// turned board's own normal, and a mesh's move.
TEST_F(SceneWriterTest, BoardNormalAndMeshMoveAreWrittenOnlyWhenNeeded) {
    loadEveryKind();
    std::string text = readFile(save(document, "plain.xml"));
    EXPECT_EQ(text.find("normal=\"0 0 "), std::string::npos) << "an unmoved board has no normal";
    EXPECT_EQ(text.find("translation="), std::string::npos);

    element(document, 2).translate(0.0f, 0.0f, -4.0f);
    element(document, 7).translate(1.0f, 2.0f, 3.0f);
    text = readFile(save(document, "moved.xml"));
    // The board kept the normal of pos1 - pos and pos2 - pos as read, (0, 0, 1).
    EXPECT_NE(text.find("normal=\"0 0 1\""), std::string::npos) << text;
    EXPECT_NE(text.find("translation=\"1 2 3\""), std::string::npos) << text;
    reload((dir / "moved.xml").string());
    const auto& board = static_cast<const Checkerboard&>(element(again, 2));
    EXPECT_EQ(board.normal, Vec3(0, 0, 1));
    // Moved in one step, the mesh is where it was, to the last bit.
    const std::vector<Vec3>& moved = document.scene().triangleSoups.front()->vertices;
    const std::vector<Vec3>& read = again.scene().triangleSoups.front()->vertices;
    ASSERT_EQ(read.size(), moved.size());
    for (std::size_t k = 0; k < read.size(); ++k)
        EXPECT_EQ(read[k], moved[k]) << k;
}

// The loader reads the two attributes as written (the normal not scaled), and
// one that is not three numbers is warned of and has no effect.
TEST_F(SceneWriterTest, LoaderReadsBoardNormalAndMeshTranslation) {
    write("prism.obj", kPrism);
    const std::string board = "<surface type=\"checkerboard\"><checkerboard pos=\"0 0 0\" "
                              "pos1=\"1 0 0\" pos2=\"0 0 -1\" materialId1=\"0\" "
                              "materialId2=\"0\" xRaster=\"1\" yRaster=\"1\" normal=\"";
    const std::string mesh = "<surface type=\"meshfile\"><meshfile filename=\"prism.obj\" "
                             "unitize=\"0\" scale=\"1 1 1\" position=\"0 0 0\" "
                             "materialId=\"0\" translation=\"";
    const auto text = [&](const std::string& normal, const std::string& translation) {
        return "<scene><materials>" + phong(0) + "</materials><geometry>" + board + normal +
               "\"/></surface>" + mesh + translation + "\"/></surface></geometry></scene>";
    };
    ASSERT_TRUE(load(write("good.xml", text("0 2 0", "1 0 -0.5"))).ok);
    EXPECT_TRUE(messages.findings().empty()) << err;
    EXPECT_EQ(static_cast<const Checkerboard&>(*scene.surfaces[0]).normal, Vec3(0, 2, 0));
    EXPECT_EQ(scene.triangleSoups[0]->vertices[0], Vec3(0.5, 0, -0.5));

    ASSERT_TRUE(load(write("bad.xml", text("up", "1 2"))).ok);
    ASSERT_EQ(messages.findings().size(), 2u) << err;
    EXPECT_NE(err.find("attribute 'normal' is not three numbers"), std::string::npos) << err;
    EXPECT_NE(err.find("attribute 'translation' is not three numbers"), std::string::npos) << err;
    // What the board's axes make, (1, 0, 0) x (0, 0, -1), and the mesh unmoved.
    EXPECT_EQ(static_cast<const Checkerboard&>(*scene.surfaces[0]).normal, Vec3(0, 1, 0));
    EXPECT_EQ(scene.triangleSoups[0]->vertices[0], Vec3(-0.5, 0, 0));
}

// A mesh is named from the written file's folder when it lies under it, by
// its absolute path otherwise, and a name that the working directory would
// resolve to another file is warned of.
TEST_F(SceneWriterTest, MeshReferencesFollowTheWrittenFile) {
    loadEveryKind();
    const std::string mesh = (dir / "prism.obj").string();
    fs::create_directories(dir / "sub" / "deeper");
    std::string text = readFile(save(document, "sub/deeper/elsewhere.xml"));
    EXPECT_NE(text.find("filename=\"" + mesh + "\""), std::string::npos) << text;

    fs::create_directories(dir / "up");
    fs::rename(dir / "prism.obj", dir / "up" / "prism.obj");
    ASSERT_TRUE(load(write("up.xml", std::string(kEveryKind)
                                         .replace(std::string(kEveryKind).find("prism.obj"), 9,
                                                  "up/prism.obj")))
                    .ok);
    text = readFile(save(document, "up/inside.xml"));
    EXPECT_NE(text.find("filename=\"prism.obj\""), std::string::npos) << text;

    // From a working directory that has a prism.obj of its own, that name
    // would find the other file first.
    TempFolder other;
    other.write("prism.obj", kPrism);
    WorkingDirectory inOther(other.path());
    std::vector<std::string> warnings;
    text = readFile(save(document, "up/inside2.xml", &warnings));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("names another file"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("surface 7 (meshfile)"), std::string::npos) << warnings[0];
}

// Without a camera element the camera stays out of the file until it
// changes; a window the programs fitted to the image keeps its text.
TEST_F(SceneWriterTest, CameraWrittenOnlyWhenTheFileSaysOrItChanged) {
    ASSERT_TRUE(load(write("bare.xml", "<scene><materials>" + phong(0) +
                                           "</materials><geometry><surface type=\"sphere\">"
                                           "<sphere center=\"0 0 -3\" radius=\"1\" "
                                           "materialId=\"0\"/></surface></geometry></scene>"))
                    .ok);
    EXPECT_EQ(readFile(save(document, "bare2.xml")).find("<camera"), std::string::npos);
    tracer.camera.focalLength = 1.25;
    EXPECT_NE(readFile(save(document, "bare3.xml")).find("focallength=\"1.25\""),
              std::string::npos);

    ASSERT_TRUE(load(write("wide.xml", "<scene><camera pos=\"0 0 5\" dir=\"0 0 0\" up=\"0 1 0\" "
                                       "focallength=\"2\" window=\"-2.0 -1 2.0 1\"/></scene>"))
                    .ok);
    tracer.camera.fitWindow(64, 64);
    EXPECT_NE(readFile(save(document, "wide2.xml")).find("window=\"-2.0 -1 2.0 1\""),
              std::string::npos);
}

// Materials that made nothing, or that a later one of their id replaced, stay
// as they were, so that the table keeps its extent and its ids.
TEST_F(SceneWriterTest, MaterialTableKeepsItsShape) {
    ASSERT_TRUE(load(write("table.xml", "<scene><materials>" + phong(0, 0.1) + phong(0, 0.2) +
                                            "<material id=\"5\" type=\"toon\"/>" + phong(2, 0.3) +
                                            "</materials></scene>"))
                    .ok);
    static_cast<PhongShader*>(shaders[2])->shininess = 64;
    reload(save(document, "table2.xml"));
    ASSERT_EQ(again.materials().size(), shaders.size());
    for (std::size_t k = 0; k < shaders.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(again.materials()[k] == nullptr, shaders[k] == nullptr);
        if (!shaders[k])
            continue;
        const auto& a = static_cast<const PhongShader&>(*shaders[k]);
        const auto& b = static_cast<const PhongShader&>(*again.materials()[k]);
        EXPECT_EQ(a.ambient.r, b.ambient.r);
        EXPECT_EQ(a.shininess, b.shininess);
    }
}

// A file that cannot be written is said so, and nothing is left behind.
TEST_F(SceneWriterTest, UnwritablePathIsRefused) {
    loadEveryKind();
    const fs::path path = dir / "no such folder" / "scene.xml";
    const std::string why = SceneWriter::save(document, path.string());
    EXPECT_NE(why, "");
    EXPECT_FALSE(fs::exists(path.parent_path()));
}
