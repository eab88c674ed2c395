// The scene document: a load fills the very tracer, container and table the
// document was made with, and emptying it destroys the materials it owns
// while the camera and the background stay.

#include "render/SceneDocument.h"

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "scene/Shader.h"
#include "scene/Sphere.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

/// A material that counts how many of its kind are alive.
class CountedShader : public Shader {
public:
    // The count is shared by all instances in the program, so zero means that each one constructed
    // has also been destroyed.
    static inline int alive = 0;
    CountedShader() { ++alive; }
    ~CountedShader() override { --alive; }
    Color3 shade(const TracingContext&) const override { return Color3(); }
    void shadeGL() const override {}
};

// One camera, one material with id 1, one sphere that names it and one light, so the counts
// expected below are small and exact. The background's 0.25, 0.5 and 0.75 are exact in binary and
// survive a trip through float, which lets the tests compare with equality.
const char* const kScene =
    "<scene><camera pos='1 2 3' dir='0 0 0' up='0 1 0' focallength='1' window='-1 -1 1 1'/>"
    "<materials><material id='1' type='phong' ambient='0 0 0' specular='0 0 0' "
    "refractive='0 0 0' refractiveIndex='1' diffuse='1 1 1' shininess='1'/>"
    "<background color='0.25 0.5 0.75'/></materials>"
    "<geometry><surface type='sphere'><sphere center='0 0 0' radius='1' materialId='1'/>"
    "</surface></geometry><lights><light type='pointLight' position='0 5 0' color='1 1 1'/>"
    "</lights></scene>";

} // namespace

TEST(SceneDocument, LoadsRefillTheSameObjects) {
    SceneDocument document;
    const Raytracer* tracer = &document.tracer();
    const SurfaceList* scene = &document.scene();
    const std::vector<Shader*>* materials = &document.materials();
    MessageLog quiet;
    // The second round loads into a document that is already full, with no clear between. The
    // counts must stay at 1, 1 and 2, so a load replaces what was there and does not append.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(loadSceneText(kScene, "scene.xml", document, &quiet).ok);
        EXPECT_EQ(&document.tracer(), tracer);
        EXPECT_EQ(&document.scene(), scene);
        EXPECT_EQ(&document.materials(), materials);
        EXPECT_EQ(document.tracer().lights.size(), 1u);
        ASSERT_EQ(document.scene().surfaces.size(), 1u);
        // One material gives two entries because id 1 is found at index 1, which leaves a slot at
        // index 0. The size is asserted, not just expected, since the next line indexes the table.
        ASSERT_EQ(document.materials().size(), 2u);
        EXPECT_EQ(document.scene().surfaces[0]->getShader(), document.materials()[1]);
    }
    // From a file as from text.
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / "scene-document-test.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file.
    std::ofstream(file) << kScene;
    // Without this the counts below could be left over from the text loads.
    document.clear();
    ASSERT_TRUE(loadScene(file.c_str(), document, &quiet).ok);
    std::filesystem::remove(file);
    EXPECT_EQ(document.scene().surfaces.size(), 1u);
    EXPECT_EQ(document.tracer().lights.size(), 1u);
    EXPECT_EQ(document.tracer().camera.position, Vec3(1, 2, 3));
}

TEST(SceneDocument, ClearEmptiesLightsSurfacesAndMaterialsButKeepsCameraAndBackground) {
    {
        SceneDocument document;
        MessageLog quiet;
        ASSERT_TRUE(loadSceneText(kScene, "scene.xml", document, &quiet).ok);
        // The table holds raw pointers but owns them: nothing in the test deletes these two, so
        // only the document can bring the count back to 0.
        document.materials().push_back(new CountedShader);
        document.materials().push_back(new CountedShader);
        EXPECT_EQ(CountedShader::alive, 2);
        document.clear();
        EXPECT_EQ(CountedShader::alive, 0);
        EXPECT_TRUE(document.tracer().lights.empty());
        EXPECT_TRUE(document.scene().surfaces.empty());
        EXPECT_TRUE(document.materials().empty());
        EXPECT_EQ(document.tracer().camera.position, Vec3(1, 2, 3));
        EXPECT_EQ(document.tracer().backgroundColor, Color3(double(0.25f), 0.5, 0.75));
        // What is left when the document goes is destroyed with it.
        document.materials().push_back(new CountedShader);
        // The sphere still points at a material of the table when the scope ends, so the document
        // is destroyed with that link in place.
        document.scene().addSurface(new Sphere(Vec3(), 1.0));
        document.scene().surfaces[0]->setShader(document.materials()[0]);
    }
    EXPECT_EQ(CountedShader::alive, 0);
}
