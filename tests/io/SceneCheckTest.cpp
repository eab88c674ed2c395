/*
 * Hands scene text to the scene checker and compares what it reports, word for word and place by
 * place, with the expected findings. The fixture's `check` does the shared work: it runs the
 * checker on a string, keeps the whole result for later questions about the load, and returns the
 * findings as short strings free of the temp folder's path. Two tests run tables of scenes through
 * it; the others look at agreement with the loader, text that does not parse, and the limit on
 * repeated findings. Mesh and library files must be written before `check` is called, while the
 * result, the scene and the tracer mean something only after it.
 */
#include "io/SceneCheck.h"

#include "io/Message.h"
#include "io/MessageLog.h"
#include "io/SceneFixture.h"
#include "render/Raytracer.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Holds no line break, so a scene built from it keeps its line numbers wherever it is put in. The
// id is the one attribute whose whole value is '0', which kMaterialWithId relies on: another
// attribute written as '0' before it would be changed in its place.
const std::string kMaterial = "<material id='0' type='phong' ambient='0 0 0' specular='0 0 0' "
                              "refractive='0 0 0' refractiveIndex='1' diffuse='1 1 1' "
                              "shininess='1'/>";

// Gives the same material under another id, by exchanging the quoted value in a copy of the text:
// kMaterialWithId(3) starts with <material id='3' and is otherwise equal to kMaterial.
std::string kMaterialWithId(int id) {
    std::string m = kMaterial;
    // The search includes both quotes, so the zeros in ambient='0 0 0' do not match. The 3 is the
    // length of '0' with its quotes; the new id may have more digits, which moves the columns of
    // whatever follows it on the line.
    return m.replace(m.find("'0'"), 3, "'" + std::to_string(id) + "'");
}

} // namespace

// Adds the checker to the scene fixture, whose folder, message log, tracer, scene and material
// table it uses. googletest makes a new object for each test, so nothing passes from one test to
// the next, but the calls of `check` within one test share these members.
class SceneCheckTest : public SceneFixture {
protected:
    // The full result of the latest `check`, which replaces it on each call. Tests read its status
    // from here, since `check` itself returns just the findings; it has to be read before the next
    // call.
    SceneCheck::Result result;

    /// Checks `text` as the file scene.xml of the temp folder; returns each
    /// finding as "LINE:COLUMN: BODY" (the scene file's) or "FILE:LINE: BODY".
    std::vector<std::string> check(const std::string& text) {
        // The table tests call this many times on one fixture, and LoadsAsTheLoaderDoes compares
        // the log's text afterwards, so the log must hold the messages of one check alone.
        messages.clear();
        // Nothing is written at this path here: the text goes to the checker directly. The path
        // still matters, because findings are located by it and because mesh files are looked for
        // beside it.
        const std::string path = (dir / "scene.xml").string();
        // Besides giving the findings, this call fills the fixture's tracer, scene and shaders,
        // which is why a test can render or count surfaces straight after `check`.
        result = SceneCheck::checkText(text, path.c_str(), tracer, scene, shaders, &messages);
        std::vector<std::string> found;
        // Keeps the checker's order, and the callers compare whole vectors, so the order of the
        // findings is tested along with their words.
        for (const Message& m : result.findings) {
            std::string s = m.located();
            // rfind with position 0 can match at the start only, so this is a test for a prefix. A
            // finding at "<dir>/scene.xml:5:24: ..." becomes "5:24: ...", and one at
            // "<dir>/tri.obj:1:16: ..." becomes "tri.obj:1:16: ...". A path inside the body of a
            // finding stays whole, so the case of the unreadable mesh file has to expect full
            // paths.
            if (s.rfind(path + ":", 0) == 0)
                s = s.substr(path.size() + 1);
            else if (s.rfind(dir.string() + "/", 0) == 0)
                s = s.substr(dir.string().size() + 1);
            found.push_back(s);
        }
        return found;
    }
};

// One scene a kind of finding, each at its exact line and column (in bytes,
// from 1): an attribute's name, a value's first character for a value read in
// part, an element's start tag for what concerns the element. Surfaces and
// lights are named by their number from 0 among those created, materials by
// their id, the elements the loader skips by their line.
TEST_F(SceneCheckTest, EveryKindOfFindingWithItsLineAndColumn) {
    // Both expected places can be counted off here. "mtllib tri.mtl " is 15 characters long, so
    // nosuch.mtl starts at 1:16; "usemtl blue" is the seventh line and its name starts after 7
    // characters, at 7:8. The face after each usemtl gives the material something to apply to.
    write("tri.obj", "mtllib tri.mtl nosuch.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                     "usemtl red\nf 1 2 3\nusemtl blue\nf 1 2 3\n");
    // Defines red and not blue, so that the first usemtl of tri.obj is resolved and the second is
    // not.
    write("tri.mtl", "newmtl red\nKd 1 0 0\n");
    // The eye at (0, 2, 8) decides the far-side cases. The checkerboard's normal is (1, 0, 0) x
    // (0, 0, 1) = (0, -1, 0), and its product with the way to the eye is -2: negative, so it faces
    // away. For the plane at (0, -1, 0) with normal (0, -2, 0.5), the way to the eye is (0, 3, 8)
    // and the product -6 + 4 = -2. Moving the camera can turn these findings around.
    const std::string camera = "<camera pos='0 2 8' dir='0 0 0' up='0 1 0' focallength='1' "
                               "window='-1 -1 1 1'/>\n";
    // Takes up exactly three lines, so whatever a case appends begins at 4:1, and a surface after
    // "<geometry>\n" begins at 5:1. A line break added here would shift the expected line numbers
    // of the cases built on it.
    const std::string head = "<scene>\n" + camera + "<materials>" + kMaterial + "</materials>\n";
    // Ends with "</surface>\n", which is 11 characters; the case of a child the surface does not
    // read cuts off that many to put another element inside the surface. Changing this ending
    // means changing that number.
    const std::string sphere = "<surface type='sphere'><sphere center='0 0 0' radius='1' "
                               "materialId='0'/></surface>\n";
    // A mesh file is looked for as written (from the working directory), then
    // beside the scene file.
    const std::string looked = "'" + (std::filesystem::current_path() / "none.obj").string() +
                               "' and '" + (dir / "none.obj").string() + "'";
    // One scene and its complete list of findings. An empty list is a demand too: the checker must
    // then find nothing at all, not merely miss the finding a neighbouring case is about.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> findings;
    };
    // To work out a column, count from the start of the line. In "<surface type='sphere'><sphere
    // center='0 0 0' radius='1,5'" the sphere's tag starts at 24, the name radius at 47 and its
    // value 8 characters later at 55. So a missing radius is reported at 5:24, a misspelt one at
    // 5:47 and a value read in part at 5:55. Lists of several findings go by line and column. The
    // shininess '1e' in one of the materials is expected to draw no finding.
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
        {"misspelt surface type: skipped, so named by its line",
         head + "<geometry>\n<surface type=\"shpere\"><sphere center='0 0 0' radius='1' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:10: surface at line 5 (shpere): type 'shpere' names no surface kind (did you mean "
          "'sphere'?); the surface is skipped."}},
        {"type values keep their case",
         head + "<lights>\n  <light type='pointlight' position='0 0 0' color='1 1 1'/>\n"
                "</lights>\n</scene>",
         {"5:10: light at line 5 (pointlight): type 'pointlight' names no light type (did you "
          "mean 'pointLight'?); the light is skipped."}},
        {"surface without type",
         head + "<geometry>\n<surface/>\n</geometry>\n</scene>",
         {"5:1: surface at line 5: it has no 'type'; the surface is skipped."}},
        {"misspelt attribute, and what the loader says of the one missing",
         head + "<geometry>\n<surface type='sphere'><sphere center='0 0 0' radious='1' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:24: surface at line 5 (sphere): attribute 'radius' is missing, has no value or is "
          "not a number; the surface is skipped.",
          "5:47: surface at line 5 (sphere): attribute 'radious' is not read (did you mean "
          "'radius'?)."}},
        {"attribute a light of this type does not read",
         head + "<lights><light type='directionalLight' direction='0 1 0' position='1 1 1' "
                "color='1 1 1'/></lights>\n</scene>",
         {"4:58: light 0 (directionalLight): attribute 'position' is not read."}},
        {"child a surface does not read",
         head + "<geometry>\n" + sphere.substr(0, sphere.size() - 11) +
             "\n<plane/></surface>\n</geometry>\n</scene>",
         {"6:1: element 'plane' is not read: a 'sphere' surface reads only its 'sphere' "
          "element."}},
        {"second camera",
         head + camera + "</scene>",
         {"4:1: element 'camera': only the first 'camera' in 'scene' is read; this one is "
          "ignored."}},
        {"material reference that resolves to nothing: the ids there are",
         "<scene>\n" + camera + "<materials>" + kMaterial + kMaterialWithId(1) +
             kMaterialWithId(3) + "</materials>\n<geometry>\n" +
             "<surface type='sphere'><sphere center='0 0 0' radius='1' materialId='2'/>"
             "</surface>\n</geometry>\n</scene>",
         {"5:58: surface at line 5 (sphere): attribute 'materialId' = 2 names no material (the "
          "table has materials at ids 0, 1 and 3); the surface is skipped."}},
        {"mesh file that cannot be read: where it was looked for",
         head + "<geometry>\n  <surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' "
                "materialId='0' unitize='0' filename='none.obj'/></surface>\n</geometry>\n"
                "</scene>",
         {"5:96: surface 0 (meshfile): mesh file 'none.obj' cannot be read (looked for at " +
          looked + "); the mesh is empty."}},
        {"library that cannot be read and a usemtl that finds nothing, at their names",
         head + "<geometry>\n<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' "
                "materialId='0' unitize='0' filename='tri.obj'/></surface>\n</geometry>\n"
                "</scene>",
         {"tri.obj:1:16: could not read nosuch.mtl",
          "tri.obj:7:8: usemtl 'blue' names no material of the libraries read so far; the faces "
          "after it keep the material they had"}},
        {"checkerboard lit from the far side, at pos1; numbered after a skipped surface",
         head + "<geometry>\n<surface type='cube'/>\n<surface type='checkerboard'><checkerboard "
                "pos='0 0 0' pos1='1 0 0' pos2='0 0 1' materialId1='0' materialId2='0' "
                "xRaster='1' yRaster='1'/></surface>\n</geometry>\n</scene>",
         {"5:10: surface at line 5 (cube): type 'cube' names no surface kind; the surface is "
          "skipped.",
          "6:56: surface 0 (checkerboard): its lit side faces away from the camera: the normal "
          "(pos1 - pos) x (pos2 - pos) = (0, -1, 0) points away from the eye at (0, 2, 8), so "
          "lights on the camera's side leave it in its ambient colour; exchange pos1 and pos2."}},
        {"plane lit from the far side, at its normal",
         head + "<geometry>\n" + sphere +
             "<surface type='plane'><plane pos='0 -1 0' normal='0 -2 0.5' "
             "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"6:43: surface 1 (plane): its lit side faces away from the camera: the normal (0, -2, "
          "0.5) points away from the eye at (0, 2, 8), so lights on the camera's side leave it "
          "in its ambient colour; write the normal as (0, 2, -0.5)."}},
        {"plane that no ray hits",
         head + "<geometry>\n<surface type='plane'><plane pos='0 0 0' normal='0 0 0' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:42: surface 0 (plane): its normal (0, 0, 0) is zero, so no ray ever hits it."}},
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

        // Values the scan stops short of: read as scanf reads them, placed at
        // the value's first character.
        {"a decimal comma in a number",
         head + "<geometry>\n<surface type='sphere'><sphere center='0 0 0' radius='1,5' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:55: surface 0 (sphere): attribute 'radius': '1,5' is read as 1; ',5' is "
          "ignored."}},
        {"a unit after a number",
         head + "<geometry>\n<surface type='sphere'><sphere center='0 0 0' radius='1.5cm' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:55: surface 0 (sphere): attribute 'radius': '1.5cm' is read as 1.5; 'cm' is "
          "ignored."}},
        {"a decimal comma in the last number of a vector",
         head + "<geometry>\n<surface type='sphere'><sphere center='0 1 0,5' radius='1' "
                "materialId='0'/></surface>\n</geometry>\n</scene>",
         {"5:40: surface 0 (sphere): attribute 'center': '0 1 0,5' is read as 0 1 0; ',5' is "
          "ignored."}},
        {"a fraction where an integer is read",
         head + "<geometry>\n<surface type='sphere'><sphere center='0 0 0' radius='1' "
                "materialId='0.5'/></surface>\n</geometry>\n</scene>",
         {"5:70: surface 0 (sphere): attribute 'materialId': '0.5' is read as 0; '.5' is "
          "ignored."}},
        {"a number more than a vector holds, and trailing blanks that are not",
         "<scene>\n<camera pos='0 2 8 1' dir='0 0 0 ' up='0 1 0' focallength='1,6' "
         "window='-1 -1 1 1'/>\n</scene>",
         {"2:14: camera: attribute 'pos': '0 2 8 1' is read as 0 2 8; '1' is ignored.",
          "2:60: camera: attribute 'focallength': '1,6' is read as 1; ',6' is ignored."}},
        {"in a material, its id, a light and the background",
         "<scene>\n<materials>\n<material id='0x1' type='phong' ambient='0 0 0' "
         "specular='0 0 0' refractive='0 0 0' refractiveIndex='1' diffuse='1 1 1' "
         "shininess='1e'/>\n<background color='0.1 0.2 0.3;'/>\n</materials>\n<lights>"
         "<light type='pointLight' position='0 0 0' color='1 1 1 1'/></lights>\n</scene>",
         {"3:15: material 0 (phong): attribute 'id': '0x1' is read as 0; 'x1' is ignored.",
          "4:20: background: attribute 'color': '0.1 0.2 0.3;' is read as 0.1 0.2 0.3; ';' is "
          "ignored.",
          "6:58: light 0 (pointLight): attribute 'color': '1 1 1 1' is read as 1 1 1; '1' is "
          "ignored."}},

        // Materials: an id given twice, a refractive index of 0.
        {"an id given again: the table keeps the last material made with it",
         "<scene>\n<materials>\n" + kMaterial + "\n" + kMaterialWithId(1) + "\n" + kMaterial +
             "\n</materials>\n</scene>",
         {"5:11: material 0 (phong): id 0 is given again (first at line 3); the table keeps the "
          "last material made with an id: this one."}},
        {"an id given again by a material that is not made",
         "<scene>\n<materials>\n" + kMaterial +
             "\n<material id='0' type='phong' ambient='0 0 0'/>\n</materials>\n</scene>",
         {"4:1: material 0 (phong): attribute 'specular' is missing, has no value or is not "
          "three numbers; the material is skipped.",
          "4:11: material 0 (phong): id 0 is given again (first at line 3); the table keeps the "
          "last material made with an id: the one at line 3."}},
        {"glass of index 0",
         "<scene>\n<materials>\n<material id='4' type='phong' ambient='0 0 0' "
         "specular='0.1 0.1 0.1' refractive='0.9 0.9 0.9' refractiveIndex='0' diffuse='0 0 0' "
         "shininess='1'/>\n</materials>\n</scene>",
         {"3:95: material 4 (phong): refractiveIndex 0: the tracer bends a ray entering it by "
          "1/n, so every one is totally reflected and the refractive weight (0.9, 0.9, 0.9) adds "
          "nothing: nothing is seen through it."}},
        {"index 0 where nothing is to be seen through it is no finding",
         "<scene>\n<materials>\n<material id='4' type='phong' ambient='0 0 0' "
         "specular='0.1 0.1 0.1' refractive='0 0 0' refractiveIndex='0' diffuse='0 0 0' "
         "shininess='1'/>\n</materials>\n</scene>",
         {}},
    };
    for (const Case& c : cases) {
        // Puts the case's name into each failure below, since all cases share the same lines of
        // code.
        SCOPED_TRACE(c.name);
        // A difference here does not end the loop, so one run shows every case whose wording or
        // place has changed.
        EXPECT_EQ(check(c.text), c.findings);
        // Findings do not make a load fail: even the scenes with skipped surfaces or an unreadable
        // mesh must load. A scene that does not load ends the test at once, with the loader's
        // report as the explanation.
        ASSERT_TRUE(result.status.ok) << result.status.report;
    }
}

// Cameras that cannot show the scene, one attribute at fault each: the
// finding stands at that attribute, and where it says every pixel is the same
// the render bears it out (the render itself keeps its arithmetic).
TEST_F(SceneCheckTest, CamerasThatCannotShowTheSceneAreFoundAtTheValueAtFault) {
    // A working camera in which each case exchanges one value. Each attribute appears once and in
    // the form name='value', as the search in the loop needs.
    const std::string good = "pos='0 0 8' dir='0 0 0' up='0 1 0' focallength='1.5' "
                             "window='-1 -1 1 1'";
    // The sphere and the background differ in colour, so a camera that sees the sphere gives more
    // than one colour. The sizes in the expected texts come from this sphere: its 2 x 2 x 2 box
    // has a diagonal of 3.4641, and half of that, 1.73205, added to the eye's distance of 8 gives
    // 9.73205. Adding or moving an object changes those numbers.
    const std::string rest = "<materials>" + kMaterial +
                             "<background color='0.2 0.3 0.4'/></materials><geometry>"
                             "<surface type='sphere'><sphere center='0 0 0' radius='1' "
                             "materialId='0'/></surface></geometry>\n<lights><light "
                             "type='pointLight' position='4 4 8' color='1 1 1'/></lights>\n";
    // Attribute and value say which edit to make to the good camera; body and flat say what the
    // checker must report and what a render must then show. The two are separate because some
    // findings, such as that of an off-centre window, belong to cameras that still show the scene.
    struct Case {
        const char* name;
        const char* attribute; ///< what the case writes anew, and where the finding stands
        const char* value;
        std::string body; ///< after "camera: "; empty: no finding
        bool flat;        ///< the image is one colour
    };
    // Some limits can be followed by hand. A focal length of 1e5 makes rays at least 100000 long,
    // and 0.001 of that is 100, well beyond the 9.73205 at which the scene ends. 2^24 times the
    // focal length 1.5 is about 2.5e7, far less than the window's 2e30. The last case, with no
    // finding and more than one colour, shows that the good camera and the scene do not cause the
    // results of the others.
    const Case cases[] = {
        {"the look-at point on the eye", "dir", "0 0 8",
         "the look-at point 'dir' (0, 0, 8) is the eye point 'pos': the camera looks in no "
         "direction, so every pixel gets the same ray",
         true},
        {"up along the view", "up", "0 0 -3",
         "'up' (0, 0, -3) is parallel to the viewing direction dir - pos = (0, 0, -8): the "
         "camera has no image-right direction, so every pixel gets the same ray",
         true},
        {"up zero", "up", "0 0 0",
         "'up' is (0, 0, 0): without an up direction the camera has no image-right one either, "
         "so every pixel gets the same ray",
         true},
        {"a window of no width", "window", "0.5 -1 0.5 1",
         "the window (0.5, -1, 0.5, 1) has no width: right - left is 0, so every pixel gets the "
         "same ray",
         true},
        {"a window written the wrong way round", "window", "1 1 -1 -1",
         "the window (1, 1, -1, -1) is not used as written (its right edge is left of its left "
         "one; its top is not above its bottom): the tracer keeps only its width |right - left| "
         "= 2, centred on the view, and makes the height match the image's aspect ratio",
         false},
        {"an off-centre window", "window", "0 -1 2 1",
         "the window (0, -1, 2, 1) is not used as written (it is off centre): the tracer keeps "
         "only its width |right - left| = 2, centred on the view, and makes the height match the "
         "image's aspect ratio",
         false},
        {"focal length 0", "focallength", "0",
         "a focal length of 0 puts the image plane at the eye: every ray runs within it, at "
         "right angles to the view, so nothing in front of the camera is seen",
         true},
        {"a negative focal length", "focallength", "-1.5",
         "a focal length of -1.5 puts the image plane behind the eye: the camera looks away "
         "from 'dir', and the image is mirrored left to right",
         true}, // the sphere is behind it
        {"not a number", "pos", "0 nan 8",
         "'pos' holds a NaN, so every ray the camera makes is not a number and every pixel the "
         "same colour",
         true},
        {"an infinity", "up", "0 -inf 0",
         "'up' holds an infinity, so every ray the camera makes is not a number and every "
         "pixel the same colour",
         true},
        {"beyond a float", "focallength", "1e39",
         "'focallength' holds '1e39', beyond the largest float (3.40282e+38), which is read as "
         "an infinity, so every ray the camera makes is not a number and every pixel the same "
         "colour",
         true},
        {"a huge focal length", "focallength", "1e5",
         "a focal length of 100000 makes every camera ray at least that long, and the tracer "
         "searches each from 0.001 of its length on, so nothing within 100 of the eye is seen: "
         "all of the scene lies within 9.73205 of it",
         true},
        {"a huge distance", "pos", "0 0 1e30",
         "the eye stands 1e+30 from all of the scene, which is 3.4641 across: from there it is "
         "smaller than a pixel, even of an image 16384 pixels wide",
         true},
        {"a huge window", "window", "-1e30 -1 1e30 1",
         "the window is 2e+30 wide, more than 2^24 times the focal length 1.5: the image plane "
         "is all but at the eye, and the rays of all but the middle pixels run within it, at "
         "right angles to the view",
         false},
        {"a camera that sees the scene", "focallength", "2", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string attributes = good;
        // The "='" makes this find the attribute's name and not the same letters elsewhere. The
        // offset stays right after the replacement, because only text behind it changes.
        const std::size_t at = attributes.find(std::string(c.attribute) + "='");
        // The 2 steps over "='" to the first character of the value. For dir, `at` is 12 and this
        // is 17.
        const std::size_t from = at + std::strlen(c.attribute) + 2;
        // Replaces everything up to the closing quote, so the new value may be longer or shorter
        // than the old one.
        attributes.replace(from, attributes.find('\'', from) - from, c.value);
        const std::string text = "<scene>\n<camera " + attributes + "/>\n" + rest + "</scene>";
        const std::vector<std::string> expected =
            c.body.empty() ? std::vector<std::string>{}
                           : std::vector<std::string>{"2:" + std::to_string(at + 9) +
                                                      ": camera: " + c.body + "."};
        // This has to come before the render, as it also loads the camera and the scene that the
        // render uses.
        EXPECT_EQ(check(text), expected);

        // Small, to keep the many renders quick, yet large enough to show the sphere. With focal
        // length 2, a radius of 1 at distance 8 covers about 0.25 on the image plane; a window 2
        // wide gives each of the 8 pixels 0.25, so the sphere is about two pixels across.
        QImage image(8, 6, QImage::Format_RGB32);
        tracer.render(&scene, 3, &image, RENDER_TIMED, AABB_TREE);
        // Stays true only while each pixel equals the one at the top left; one that differs is
        // enough to clear it for good.
        bool flat = true;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                flat = flat && image.pixel(x, y) == image.pixel(0, 0);
        // Checked in both directions: a finding that says every pixel is the same must be borne
        // out, and a camera said to show something must give at least two colours.
        EXPECT_EQ(flat, c.flat);
    }
}

// The check loads the scene as the loader does: the same objects, the same
// console output; unknown names are still passed over.
TEST_F(SceneCheckTest, LoadsAsTheLoaderDoes) {
    // One triangle, without a material library, so that the mesh itself gives the checker nothing
    // to report.
    write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string text = "<scene><materials>" + kMaterial +
                             "</materials><geometery/><geometry>"
                             "<surface type='sphere'><sphere center='1 2 3' radius='1' "
                             "materialId='0' colour='red'/></surface>"
                             "<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' "
                             "materialId='0' unitize='0' filename='m.obj'/></surface>"
                             "</geometry></scene>";
    // Two names here are unknown, the element 'geometery' and the attribute 'colour', and they
    // account for the two findings expected below. Everything else in the text is complete and
    // must load.
    const std::vector<std::string> findings = check(text);
    EXPECT_EQ(findings.size(), 2u);
    // Taken before the second load, to be compared with what the loader prints for the same text.
    // The comparison means that findings of the checker's own must not get into the console text.
    const std::string checkedOutput = messages.output(), checkedErrors = messages.errors();
    // The sphere and the mesh: neither the unknown element before them nor the stray attribute on
    // the sphere may cost a surface.
    ASSERT_EQ(scene.surfaces.size(), 2u);
    EXPECT_EQ(scene.triangleSoups.size(), 1u);

    // Loads the same text in the ordinary way, into the scene the check has just filled.
    loadText(text);
    EXPECT_EQ(out, checkedOutput);
    EXPECT_EQ(err, checkedErrors);
    // Still 2 and not 4: a load replaces the objects already there instead of adding to them.
    EXPECT_EQ(scene.surfaces.size(), 2u);
}

// The camera's tag is never closed, so there is no document to examine. The failure is then told
// by the status and its report, and the list of findings stays empty; a caller has to look at the
// status before taking an empty list to mean that nothing was found.
TEST_F(SceneCheckTest, UnparsableSceneHasAReportAndNoFindings) {
    EXPECT_TRUE(check("<scene><camera pos='1'</scene>").empty());
    EXPECT_FALSE(result.status.ok);
    EXPECT_NE(result.status.report.find("Error: "), std::string::npos);
}

// A file of a million stray attributes or elements gets ten findings each and
// a count, not a line for every one.
TEST_F(SceneCheckTest, StrayAttributesAndElementsAreNamedUpToTenThenCounted) {
    std::string text = "<scene>\n<camera";
    // Each name carries its number because XML does not allow an attribute to be repeated within
    // one element.
    for (int k = 0; k < 1000000; ++k)
        text += " a" + std::to_string(k) + "=''";
    text += "/>\n";
    // The elements stand directly in the scene, so the count of those left over is reported at the
    // scene's own tag, 1:1.
    for (int k = 0; k < 25; ++k)
        text += "<extra/>";
    text += "\n</scene>\n";
    const std::vector<std::string> findings = check(text);
    // Counts the findings that contain the given text anywhere, not those equal to it, so a short
    // part can stand for a whole family of messages.
    auto count = [&findings](const std::string& part) {
        return std::count_if(findings.begin(), findings.end(), [&part](const std::string& f) {
            return f.find(part) != std::string::npos;
        });
    };
    // The opening quote and the "a" leave out the warnings about the camera's missing values: none
    // of pos, dir, up, focallength and window begins with that letter.
    EXPECT_EQ(count("camera: attribute 'a"), 10);
    EXPECT_EQ(count("element 'extra' is not read"), 10);
    // What is left after ten of each: 1000000 - 10 = 999990 attributes and 25 - 10 = 15 elements.
    const std::vector<std::string> counts = {
        "2:1: camera: 999990 more attributes of it are not read.",
        "1:1: scene: 15 more elements in it are not read."};
    for (const std::string& c : counts)
        EXPECT_EQ(count(c), 1) << c;
    // The first attribute in the file is among the ten that are named, with its own column.
    EXPECT_EQ(count("2:9: camera: attribute 'a0' is not read."), 1);
    // The loader's five warnings for the camera's missing values, and no more.
    EXPECT_EQ(findings.size(), 5u + 10 + 10 + 2);
}
