/*
 * Feeds scene text to SceneCheck::checkText and compares the findings, word for word and in order,
 * with what each fault in the text should give. The fixture's check() runs the call, keeps the
 * whole result for the test and cuts the temp folder out of each finding, so the expected strings
 * hold in any folder. One test walks a table of small scenes that share a head, another compares
 * the check with a plain load of the same text, and the last two cover text that does not parse
 * and a flood of unread names.
 */
#include "io/SceneCheck.h"

#include "io/Message.h"
#include "io/MessageLog.h"
#include "io/SceneFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Holds no line break, so a scene that embeds it still has its materials on one line and the line
// numbers expected below stay right. Its id 0 is the one the table's surfaces refer to, apart from
// the case that asks for id 3.
const std::string kMaterial = "<material id='0' type='phong' ambient='0 0 0' specular='0 0 0' "
                              "refractive='0 0 0' refractiveIndex='1' diffuse='1 1 1' "
                              "shininess='1'/>";

} // namespace

// Adds a check() step to the scene fixture, working on the same tracer, scene and shaders that the
// fixture holds.
class SceneCheckTest : public SceneFixture {
protected:
    // Overwritten by each check(), so status and findings describe the latest text only; call
    // check() before reading it.
    SceneCheck::Result result;

    /// Checks `text` as the file scene.xml of the temp folder; returns each
    /// finding as "LINE:COLUMN: BODY" (the scene file's) or "FILE:LINE: BODY".
    std::vector<std::string> check(const std::string& text) {
        // Without this, output from an earlier check in the same test would still be in the log
        // that is compared or read afterwards.
        messages.clear();
        const std::string path = (dir / "scene.xml").string();
        // The text goes in directly and is not written to disk here; the path names it in findings
        // and lies in the temp folder, where the tests put their mesh files.
        result = SceneCheck::checkText(text, path.c_str(), tracer, scene, shaders, &messages);
        std::vector<std::string> found;
        for (const Message& m : result.findings) {
            // The scene's own path has to be tried first, since it starts with the folder too:
            // cutting only the folder would turn "4:1: ..." into "scene.xml:4:1: ...". A finding
            // in tri.obj fails the first test and loses just the folder, leaving "tri.obj:7: ...".
            std::string s = m.located();
            if (s.rfind(path + ":", 0) == 0)
                s = s.substr(path.size() + 1);
            else if (s.rfind(dir.string() + "/", 0) == 0)
                s = s.substr(dir.string().size() + 1);
            found.push_back(s);
        }
        return found;
    }
};

// One scene a kind of finding, each at its exact line and column.
TEST_F(SceneCheckTest, EveryKindOfFindingWithItsLineAndColumn) {
    write("tri.obj", "mtllib tri.mtl nosuch.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                     "usemtl red\nf 1 2 3\nusemtl blue\nf 1 2 3\n");
    write("tri.mtl", "newmtl red\nKd 1 0 0\n");
    // The eye at (0, 2, 8) decides which side counts as lit. For the plane through (0, -1, 0) with
    // normal (0, -2, 0.5), the eye lies at (0, 3, 8) from it, and the dot product is -6 + 4 = -2,
    // so the normal points away.
    const std::string camera = "<camera pos='0 2 8' dir='0 0 0' up='0 1 0' focallength='1' "
                               "window='-1 -1 1 1'/>\n";
    const std::string head = "<scene>\n" + camera + "<materials>" + kMaterial + "</materials>\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> findings;
    };
    // Columns count from 1: in "<surface type=", the attribute starts at column 10, hence 5:10,
    // while a finding about the whole surface points at its "<", 5:1. An empty list means that the
    // scene must give no finding at all.
    const Case cases[] = {
        {"misspelt element",
         head + "<geometery/>\n</scene>",
         {"4:1: element 'geometery' is not read (did you mean 'geometry'?); it is ignored with "
          "everything in it."}},
        {"misspelt lights",
         head + "  <ligths/>\n</scene>",
         {"4:3: element 'ligths' is not read (did you mean 'lights'?); it is ignored with "
          "everything in it."}},
        {"element in the wrong place",
         head + "<light type='pointLight'/>\n</scene>",
         {"4:1: element 'light' is not read here; it belongs inside 'lights'."}},
        {"no suggestion when nothing is close",
         head + "<foo/>\n</scene>",
         {"4:1: element 'foo' is not read; it is ignored with everything in it."}},
        {"misspelt surface type",
         head + "<geometry>\n<surface type=\"shpere\"><sphere center='0 0 0' radius='1' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:10: surface 1 (shpere): type 'shpere' names no surface kind (did you mean "
          "'sphere'?); the surface is skipped."}},
        {"type values keep their case",
         head + "<lights>\n  <light type='pointlight' position='0 0 0' color='1 1 1'/>\n"
                "</lights>\n</scene>",
         {"5:10: light 1 (pointlight): type 'pointlight' names no light type (did you mean "
          "'pointLight'?); the light is skipped."}},
        {"surface without type",
         head + "<geometry>\n<surface/>\n</geometry>\n</scene>",
         {"5:1: surface 1: it has no 'type'; the surface is skipped."}},
        {"misspelt attribute, and what the loader says of it",
         head + "<geometry>\n<surface type='sphere'><sphere center='0 0 0' radious='1' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:1: surface 1 (sphere): attribute 'radius' is missing, has no value or is not a "
          "number; the surface is skipped.",
          "5:47: surface 1 (sphere): attribute 'radious' is not read (did you mean 'radius'?)."}},
        {"attribute a light of this type does not read",
         head + "<lights><light type='directionalLight' direction='0 1 0' position='1 1 1' "
                "color='1 1 1'/></lights>\n</scene>",
         {"4:58: light 1 (directionalLight): attribute 'position' is not read."}},
        {"child a surface does not read",
         head + "<geometry>\n<surface type='sphere'><sphere center='0 0 0' radius='1' "
                "materialId='0'/>\n<plane/></surface>\n</geometry>\n</scene>",
         {"6:1: element 'plane' is not read: a 'sphere' surface reads only its 'sphere' "
          "element."}},
        {"second camera",
         head + camera + "</scene>",
         {"4:1: element 'camera': only the first 'camera' in 'scene' is read; this one is "
          "ignored."}},
        {"material reference that resolves to nothing",
         head + "<geometry>\n<surface type='sphere'><sphere center='0 0 0' radius='1' "
                "materialId='3'/></surface>\n</geometry>\n</scene>",
         {"5:1: surface 1 (sphere): attribute 'materialId' = 3 names no material (the table has "
          "ids 0 to 0); the surface is skipped."}},
        {"mesh file that cannot be read",
         head + "<geometry>\n  <surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' "
                "materialId='0' unitize='0' filename='none.obj'/></surface>\n</geometry>\n"
                "</scene>",
         {"5:3: surface 1 (meshfile): mesh file 'none.obj' cannot be read; the mesh is empty."}},
        {"library that cannot be read and a usemtl that finds nothing",
         head + "<geometry>\n<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' "
                "materialId='0' unitize='0' filename='tri.obj'/></surface>\n</geometry>\n"
                "</scene>",
         {"tri.obj:1: could not read nosuch.mtl",
          "tri.obj:7: usemtl 'blue' names no material of the libraries read so far; the faces "
          "after it keep the material they had"}},
        {"checkerboard lit from the far side",
         head + "<geometry>\n<surface type='checkerboard'><checkerboard pos='0 0 0' "
                "pos1='1 0 0' pos2='0 0 1' materialId1='0' materialId2='0' xRaster='1' "
                "yRaster='1'/></surface>\n</geometry>\n</scene>",
         {"5:1: surface 1 (checkerboard): its lit side faces away from the camera: the normal "
          "(pos1 - pos) x (pos2 - pos) = (0, -1, 0) points away from the eye at (0, 2, 8), so "
          "lights on the camera's side leave it in its ambient colour; exchange pos1 and pos2."}},
        {"plane lit from the far side",
         head + "<geometry>\n<surface type='plane'><plane pos='0 -1 0' normal='0 -2 0.5' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:1: surface 1 (plane): its lit side faces away from the camera: the normal (0, -2, "
          "0.5) points away from the eye at (0, 2, 8), so lights on the camera's side leave it "
          "in its ambient colour; write the normal as (0, 2, -0.5)."}},
        {"plane that no ray hits",
         head + "<geometry>\n<surface type='plane'><plane pos='0 0 0' normal='0 0 0' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:1: surface 1 (plane): its normal (0, 0, 0) is zero, so no ray ever hits it."}},
        {"boards and planes facing the camera are fine",
         head + "<geometry>\n<surface type='checkerboard'><checkerboard pos='0 0 0' "
                "pos1='0 0 1' pos2='1 0 0' materialId1='0' materialId2='0' xRaster='1' "
                "yRaster='1'/></surface>\n<surface type='plane'><plane pos='0 0 -5' "
                "normal='0 0 1' materialId='0'/></surface>\n</geometry>\n</scene>",
         {}},
        {"names match without case",
         "<SCENE><Camera POS='0 2 8' dir='0 0 0' up='0 1 0' "
         "focallength='1' window='-1 -1 1 1'/></SCENE>",
         {}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, as all of them share the same two checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.text), c.findings);
        // A finding is not a failure: even a scene with skipped surfaces or an unreadable mesh
        // must load with ok set.
        ASSERT_TRUE(result.status.ok) << result.status.report;
    }
}

// The check loads the scene as the loader does: the same objects, the same
// console output; unknown names are still passed over.
TEST_F(SceneCheckTest, LoadsAsTheLoaderDoes) {
    // The mesh must exist, or its being unreadable would add a third finding to the two expected.
    write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string text = "<scene><materials>" + kMaterial +
                             "</materials><geometery/><geometry>"
                             "<surface type='sphere'><sphere center='1 2 3' radius='1' "
                             "materialId='0' colour='red'/></surface>"
                             "<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' "
                             "materialId='0' unitize='0' filename='m.obj'/></surface>"
                             "</geometry></scene>";
    const std::vector<std::string> findings = check(text);
    // One for the element 'geometery' and one for the sphere's attribute 'colour'.
    EXPECT_EQ(findings.size(), 2u);
    // Copied before the second load, so that the texts of both runs are at hand for the
    // comparison.
    const std::string checkedOutput = messages.output(), checkedErrors = messages.errors();
    ASSERT_EQ(scene.surfaces.size(), 2u);
    EXPECT_EQ(scene.triangleSoups.size(), 1u);

    loadText(text);
    EXPECT_EQ(out, checkedOutput);
    EXPECT_EQ(err, checkedErrors);
    // Loading into a scene that is already filled must replace its surfaces; appending would give
    // 4.
    EXPECT_EQ(scene.surfaces.size(), 2u);
}

TEST_F(SceneCheckTest, UnparsableSceneHasAReportAndNoFindings) {
    EXPECT_TRUE(check("<scene><camera pos='1'</scene>").empty());
    EXPECT_FALSE(result.status.ok);
    EXPECT_NE(result.status.report.find("Error: "), std::string::npos);
}

// A file of a million stray attributes or elements gets ten findings each and
// a count, not a line for every one.
TEST_F(SceneCheckTest, StrayAttributesAndElementsAreNamedUpToTenThenCounted) {
    std::string text = "<scene>\n<camera";
    for (int k = 0; k < 1000000; ++k)
        text += " a" + std::to_string(k) + "=''";
    text += "/>\n";
    for (int k = 0; k < 25; ++k)
        text += "<extra/>";
    text += "\n</scene>\n";
    const std::vector<std::string> findings = check(text);
    // Counts findings that contain the part anywhere, so a needle may leave out the position or
    // the end of the message.
    auto count = [&findings](const std::string& part) {
        return std::count_if(findings.begin(), findings.end(), [&part](const std::string& f) {
            return f.find(part) != std::string::npos;
        });
    };
    // The opening quote and the 'a' keep out the warnings about the camera's missing values, whose
    // names start with other letters.
    EXPECT_EQ(count("camera: attribute 'a"), 10);
    EXPECT_EQ(count("element 'extra' is not read"), 10);
    // What is left after the ten named: 1000000 - 10 = 999990 attributes and 25 - 10 = 15
    // elements. Each count stands at the element that holds the strays, the camera at 2:1 and the
    // scene at 1:1.
    const std::vector<std::string> counts = {
        "2:1: camera: 999990 more attributes of it are not read.",
        "1:1: scene: 15 more elements in it are not read."};
    for (const std::string& c : counts)
        EXPECT_EQ(count(c), 1) << c;
    EXPECT_EQ(count("2:9: camera: attribute 'a0' is not read."), 1);
    // The loader's five warnings for the camera's missing values, and no more.
    EXPECT_EQ(findings.size(), 5u + 10 + 10 + 2);
}
