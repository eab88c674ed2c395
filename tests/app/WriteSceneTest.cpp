#include "app/RtrenderFixture.h"

#include <QImage>

#if defined(RT_RTRENDER_PATH) && defined(RT_SOURCE_DIR)

namespace {

const char* const kScene = R"(<scene>
  <camera pos="0 1 5" dir="0 0.5 0" up="0 1 0" focallength="1.5" window="-1 -1 1 1"/>
  <materials>
    <material id="0" type="phong" ambient="0.1 0.1 0.1" specular="0.2 0.2 0.2"
              refractive="0 0 0" refractiveIndex="1" diffuse="0.6 0.3 0.2" shininess="20"/>
  </materials>
  <geometry>
    <surface type="sphere"><sphere center="0 0.5 0" radius="0.8" materialId="0"/></surface>
  </geometry>
  <lights><light type="pointLight" position="2 4 3" color="5 5 5"/></lights>
</scene>
)";

} // namespace

using WriteScene = RtrenderFixture;

// The scene written renders to the image of the file it was read from; it
// goes to standard output for "-"; nothing is rendered.
TEST_F(WriteScene, WrittenSceneRendersAsTheFile) {
    const std::string scene = write("in.xml", kScene);
    const Result r = rtrender({"--write-scene", "out.xml", scene});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Wrote out.xml (scene)"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "render.png"));
    ASSERT_EQ(rtrender({"-q", "-s", "32", "-o", "a.png", "in.xml"}).status, 0);
    ASSERT_EQ(rtrender({"-q", "-s", "32", "-o", "b.png", "out.xml"}).status, 0);
    EXPECT_EQ(readFile(dir / "a.png"), readFile(dir / "b.png"));

    const Result toOutput = rtrender({"-q", "--write-scene", "-", "in.xml"});
    ASSERT_EQ(toOutput.status, 0) << toOutput.err;
    EXPECT_EQ(toOutput.out, readFile(dir / "out.xml"));
    EXPECT_EQ(toOutput.err, "");
}

// Refusals: options of a render, a file that cannot be written (found before
// the scene is read, and nothing left behind), a scene that cannot be read.
TEST_F(WriteScene, Refusals) {
    write("in.xml", kScene);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } const cases[] = {
        {{"--write-scene", "out.xml", "-s", "64", "in.xml"},
         2,
         "--size does not go with --write-scene"},
        {{"--write-scene", "missing/out.xml", "in.xml"}, 1, "could not write the scene to"},
        {{"--write-scene", "missing/out.xml", "absent.xml"}, 1, "could not write the scene to"},
        {{"--write-scene", "out.xml", "absent.xml"}, 255, "File not found"},
    };
    for (const Case& c : cases) {
        const Result r = rtrender(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1] << ": " << r.err;
        EXPECT_NE((r.err + r.out).find(c.says), std::string::npos) << r.err << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.xml"));
    }
}

// With --strict a scene with findings is not written.
TEST_F(WriteScene, StrictRefusesFindings) {
    write("in.xml", std::string(kScene).replace(std::string(kScene).find("radius"), 6, "radios"));
    const Result r = rtrender({"--strict", "--write-scene", "out.xml", "in.xml"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xml"));
}

#endif
