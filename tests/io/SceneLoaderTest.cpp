/*
 * Loads small scenes written inline, or files in the temp folder, and checks the document that
 * results: surfaces, lights, material table, camera, background colour and scene box, along with
 * the exact warning text and positions. A test builds the XML, passes it to loadText or load, and
 * then reads status, out, err and messages, which describe the last load alone. The document lives
 * as long as one test, so a second load within a test shows what is replaced and what survives.
 * Table-driven tests reuse one document for all their cases, and therefore reset any state that a
 * load may leave untouched.
 */
#include "io/Message.h"
#include "io/SceneFixture.h"
#include "render/PhongShader.h"
#include "scene/Checkerboard.h"
#include "scene/DirectionalLight.h"
#include "scene/Plane.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/SuperEllipsoid.h"
#include "scene/SuperHyperboloid.h"
#include "scene/SuperToroid.h"
#include "scene/Torus.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Tells which material element filled a table entry, because phong() lets the caller choose the
// ambient red. The loaded value has passed through single precision, so compare it with
// double(0.1f) and not with 0.1. The pointer is dereferenced unchecked: establish first that the
// entry is filled.
double ambientRed(const Shader* s) {
    return s->ambient.r;
}

// Compares exactly, without a tolerance, so expected numbers must be representable in binary or be
// written as the widened float. A negative zero still equals 0. The checks are non-fatal, so one
// call reports all the components that differ; use SCOPED_TRACE in loops, since the failure line
// points into this helper.
void expectVec(const Vec3& v, double x, double y, double z) {
    EXPECT_EQ(v[0], x);
    EXPECT_EQ(v[1], y);
    EXPECT_EQ(v[2], z);
}

} // namespace

using SceneLoading = SceneFixture;

// Needs two loads on the same document: the first puts something in every list, and the second
// shows which parts an empty scene clears and which it leaves alone.
TEST_F(SceneLoading, SceneWithoutChildrenEmptiesTheSceneAndKeepsCameraAndBackground) {
    loadText(
        "<scene>\n<camera pos='1 2 3' dir='0 0 0' up='0 1 0' focallength='2' "
        "window='-1 -1 1 1'/>\n<materials>\n" +
        phong(0) +
        "<background color='0.25 0.5 0.75'/>\n</materials>\n<geometry>\n"
        "<surface type='sphere'><sphere center='0 0 0' radius='1' materialId='0'/></surface>\n"
        "</geometry>\n<lights><light type='pointLight' position='0 5 0' color='1 1 1'/></lights>\n"
        "</scene>");
    // Without these checks the emptiness tests below could pass simply because the first scene had
    // loaded nothing.
    ASSERT_TRUE(status.ok) << status.report;
    ASSERT_EQ(scene.surfaces.size(), 1u);
    ASSERT_EQ(tracer.lights.size(), 1u);

    // The root has no camera and no materials element, so nothing here writes the camera or the
    // background; the values checked below can only come from the first load.
    loadText("<scene/>");
    ASSERT_TRUE(status.ok) << status.report;
    EXPECT_TRUE(scene.surfaces.empty());
    EXPECT_TRUE(tracer.lights.empty());
    EXPECT_TRUE(shaders.empty());
    expectVec(tracer.camera.position, 1, 2, 3);
    EXPECT_EQ(tracer.camera.focalLength, 2.0);
    EXPECT_EQ(tracer.backgroundColor.g, 0.5);
    // The empty scene box again: nothing left to grow it.
    EXPECT_EQ(scene.boundingBox.min[0], double(FLT_MAX));
    EXPECT_EQ(err, "");
}

// The expected sizes follow max(number of material elements, largest id + 1). Ids 1, 2, 3 give
// max(3, 4) = 4; two elements with id 0 give max(2, 1) = 2; three elements with largest id 1 give
// max(3, 2) = 3. Elements of an unknown type count as well: the glass with id 5 gives max(3, 6) =
// 6, though its entry stays null.
TEST_F(SceneLoading, MaterialTableIsSizedByCountAndLargestIdWithPhongMaterialsAtTheirIds) {
    // The vectors filled and ambientReds run in parallel: ambientReds[k] belongs to the table
    // index filled[k], so both need the same length.
    struct Case {
        const char* name;
        std::string materials;
        std::size_t size;
        std::vector<std::size_t> filled;
        std::vector<double> ambientReds; ///< of the filled entries, in order
    };
    const Case cases[] = {
        {"ids 1, 2, 3",
         phong(1, 0.1) + phong(2, 0.2) + phong(3, 0.3),
         4,
         {1, 2, 3},
         {0.1, 0.2, 0.3}},
        {"ids 0, 0: the later replaces the earlier", phong(0, 0.1) + phong(0, 0.2), 2, {0}, {0.2}},
        {"another type with id 5",
         phong(0, 0.1) + phong(1, 0.2) + "<material id='5' type='glass'/>\n",
         6,
         {0, 1},
         {0.1, 0.2}},
        {"more materials than the largest id",
         phong(1, 0.1) + phong(1, 0.2) + phong(0, 0.3),
         3,
         {0, 1},
         {0.3, 0.2}},
        {"the largest id allowed", phong(65535, 0.4), 65536, {65535}, {0.4}},
        {"no material", "", 0, {}, {}},
    };
    // The cases share one document, so every size after the first also shows that the previous
    // table was dropped. The empty case comes right after the one with 65536 entries and must
    // still end at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadText("<scene><materials>\n" + c.materials + "</materials></scene>");
        ASSERT_TRUE(status.ok) << status.report;
        EXPECT_EQ(err, "");
        EXPECT_EQ(shaders.size(), c.size);
        // Must be fatal: the loop below dereferences the entries listed in c.filled, and a wrong
        // list could lead it to a null pointer or past the end of the table.
        ASSERT_EQ(filledEntries(), c.filled);
        // The expected red is rounded to float and widened again, as the loader does with the
        // text: 0.1 is written as "0.100000" and comes back as double(0.1f), which differs from
        // the double 0.1.
        for (std::size_t k = 0; k < c.filled.size(); ++k)
            EXPECT_EQ(ambientRed(shaders[c.filled[k]]), double(float(c.ambientReds[k])));
    }
}

// The fields are doubles but hold values rounded to single precision. Decimals such as 0.1 show
// the rounding, while 1.5 and 0.25 are exact in both formats and can be compared as plain
// literals.
TEST_F(SceneLoading, PhongMaterialTakesEveryValueAsASingleFloat) {
    loadText("<scene><materials><material id='0' type='phong' ambient='0.1 0.2 0.3' "
             "specular='0.4 0.5 0.6' refractive='0.7 0.8 0.9' refractiveIndex='1.5' "
             "diffuse='1 0.25 0' shininess='0.1'/></materials></scene>");
    ASSERT_TRUE(status.ok) << status.report;
    ASSERT_EQ(shaders.size(), 1u);
    // The table holds base class pointers. The cast gives null for any other kind of shader, and
    // the assertion after it stops the test before the fields are read.
    const auto* m = dynamic_cast<const PhongShader*>(shaders[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ambient.r, double(0.1f));
    EXPECT_EQ(m->ambient.b, double(0.3f));
    EXPECT_EQ(m->specular.g, double(0.5f));
    EXPECT_EQ(m->refractive.b, double(0.9f));
    EXPECT_EQ(m->refractiveIndex, 1.5);
    EXPECT_EQ(m->diffuse.g, 0.25);
    // This literal is 0.1f written out as a double; comparing with 0.1 would fail.
    EXPECT_EQ(m->shininess, 0.10000000149011612);
}

// Whether the background is touched depends on the materials element holding at least one
// material. If it does, a missing background means black and not the old colour; if it does not,
// even a background that is present is ignored.
TEST_F(SceneLoading, BackgroundIsSetOnlyWhenThereIsAMaterial) {
    struct Case {
        const char* name;
        std::string materials;
        Color3 expected;
    };
    // Differs in at least one component from every colour the cases expect a load to set, so a
    // colour that was kept cannot be mistaken for one that was written.
    const Color3 before(0.5, 0.5, 0.5);
    const Case cases[] = {
        {"background without material keeps the colour", "<background color='1 0 0'/>", before},
        {"material without background makes it black", phong(0), Color3(0, 0, 0)},
        {"material and background", phong(0) + "<background color='0 1 0.5'/>", Color3(0, 1, 0.5)},
        {"only the first background",
         phong(0) + "<background color='0 0 1'/><background color='1 1 1'/>", Color3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The background outlives a load, so without this reset a case would start from the colour
        // its predecessor left.
        tracer.backgroundColor = before;
        loadText("<scene><materials>" + c.materials + "</materials></scene>");
        ASSERT_TRUE(status.ok) << status.report;
        EXPECT_EQ(tracer.backgroundColor.r, c.expected.r);
        EXPECT_EQ(tracer.backgroundColor.g, c.expected.g);
        EXPECT_EQ(tracer.backgroundColor.b, c.expected.b);
    }
    // The last scene has its background directly under the root and no materials element, so the
    // grey set here must come through unchanged.
    tracer.backgroundColor = before;
    loadText("<scene><background color='1 0 0'/></scene>");
    EXPECT_EQ(tracer.backgroundColor.r, 0.5) << "a background outside materials is not read";
}

// Element and attribute names are folded, but the value of a type attribute is compared as
// written. The scene therefore mixes odd spellings of names, which must load, with the types
// 'Phong', 'Sphere' and 'PointLight', which must create nothing.
TEST_F(SceneLoading, NamesMatchWithoutCaseButTypeValuesExactly) {
    loadText(
        "<SCENE><Camera POS='1 2 3' Dir='0 0 0' UP='0 1 0' FocalLength='3' "
        "WINDOW='-2 -1 2 1'/>\n<Materials>" +
        std::string("<MATERIAL ID='0' TYPE='phong' "
                    "AMBIENT='0.5 0 0' SPECULAR='0 0 0' REFRACTIVE='0 0 0' REFRACTIVEINDEX='1' "
                    "DIFFUSE='1 1 1' SHININESS='1'/>") +
        "<Material id='1' type='Phong' ambient='0 0 0' specular='0 0 0' refractive='0 0 0' "
        "refractiveIndex='1' diffuse='1 1 1' shininess='1'/></Materials>\n<GEOMETRY>\n"
        "<Surface type='Sphere'><sphere center='0 0 0' radius='1' materialId='0'/></Surface>\n"
        "<SURFACE TYPE='sphere'><SPHERE CENTER='4 5 6' RADIUS='2' MATERIALID='0'/></SURFACE>\n"
        "<surface type='sphere'><Sphere center='7 0 0' radius='1' materialid='0'/></surface>\n"
        "</GEOMETRY>\n<Lights><LIGHT TYPE='pointLight' POSITION='1 1 1' COLOR='1 1 1'/>"
        "<light type='PointLight' position='0 0 0' color='1 1 1'/></Lights></SCENE>");
    // Skipping an element of unknown type does not make the load fail, so the status stays ok with
    // three of them in the text.
    ASSERT_TRUE(status.ok) << status.report;
    EXPECT_EQ(err, "") << "types that name no kind are skipped silently";
    expectVec(tracer.camera.position, 1, 2, 3);
    EXPECT_EQ(tracer.camera.focalLength, 3.0);
    EXPECT_EQ(tracer.camera.window[0], -2.0);
    EXPECT_EQ(filledEntries(), std::vector<std::size_t>{0}) << "type Phong creates nothing";
    // Three surfaces are written, but the one with type 'Sphere' is dropped without leaving a gap.
    // Index 0 is therefore the sphere at (4, 5, 6), the second in the text.
    ASSERT_EQ(scene.surfaces.size(), 2u);
    // The cast to a reference throws std::bad_cast on a wrong kind, which fails the test, so no
    // separate null check is needed.
    expectVec(dynamic_cast<const Sphere&>(*scene.surfaces[0]).center, 4, 5, 6);
    expectVec(dynamic_cast<const Sphere&>(*scene.surfaces[1]).center, 7, 0, 0);
    EXPECT_EQ(tracer.lights.size(), 1u);
}

// Each repeated element carries values different from the first one's, so a loader that took the
// last, or merged them, would fail on a value and not just on a count. This holds inside a surface
// too, where the second sphere is ignored.
TEST_F(SceneLoading, OnlyTheFirstElementOfEachNameIsRead) {
    loadText("<scene>\n"
             "<camera pos='1 1 1' dir='0 0 0' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n"
             "<camera pos='9 9 9' dir='0 0 0' up='0 1 0' focallength='9' window='-9 -9 9 9'/>\n"
             "<materials>" +
             phong(0, 0.1) +
             "</materials>\n"
             "<materials>" +
             phong(0, 0.9) + phong(1, 0.9) +
             "</materials>\n"
             "<geometry><surface type='sphere'>"
             "<sphere center='1 0 0' radius='1' materialId='0'/>"
             "<sphere center='2 0 0' radius='2' materialId='0'/></surface></geometry>\n"
             "<geometry><surface type='sphere'>"
             "<sphere center='3 0 0' radius='3' materialId='0'/></surface></geometry>\n"
             "<lights><light type='pointLight' position='1 0 0' color='1 1 1'/></lights>\n"
             "<lights><light type='pointLight' position='2 0 0' color='1 1 1'/></lights>\n"
             "</scene>");
    ASSERT_TRUE(status.ok) << status.report;
    // Ignored repeats are not faults and give no warning.
    EXPECT_EQ(err, "");
    expectVec(tracer.camera.position, 1, 1, 1);
    // The second materials element has an id 1. Had it been merged in, the table would have two
    // entries.
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(ambientRed(shaders[0]), double(0.1f));
    ASSERT_EQ(scene.surfaces.size(), 1u);
    expectVec(dynamic_cast<const Sphere&>(*scene.surfaces[0]).center, 1, 0, 0);
    ASSERT_EQ(tracer.lights.size(), 1u);
    expectVec(dynamic_cast<const PointLight&>(*tracer.lights[0]).position, 1, 0, 0);
}

// The attribute dir is the point looked at, not a direction: it is (0, 0, 0) here and still gives
// a valid view axis. The basis must be ready after the load, with no further call on the camera.
TEST_F(SceneLoading, CameraValuesAndItsBasis) {
    loadText("<scene><camera pos='0 0 5' dir='0 0 0' up='0 3 0' focallength='0.1' "
             "window='-1.5 -1 1.5 1'/></scene>");
    ASSERT_TRUE(status.ok) << status.report;
    const PinholeCamera& cam = tracer.camera;
    expectVec(cam.position, 0, 0, 5);
    expectVec(cam.lookAt, 0, 0, 0);
    // The up vector is stored as written, with its length of 3; only the derived axes have unit
    // length.
    expectVec(cam.up, 0, 3, 0);
    // From position (0, 0, 5) to the origin is (0, 0, -5), of unit length (0, 0, -1). Crossing
    // that with up (0, 3, 0) gives (3, 0, 0), so u is (1, 0, 0), and u cross w gives v = (0, 1,
    // 0).
    expectVec(cam.w, 0, 0, -1);
    expectVec(cam.u, 1, 0, 0);
    expectVec(cam.v, 0, 1, 0);
    EXPECT_EQ(cam.focalLength, 0.10000000149011612);
    // The four window numbers keep the order of the attribute. All four differ, so a swapped pair
    // would show.
    EXPECT_EQ(cam.window[0], -1.5);
    EXPECT_EQ(cam.window[1], -1.0);
    EXPECT_EQ(cam.window[2], 1.5);
    EXPECT_EQ(cam.window[3], 1.0);
}

// Three numbers must be found from the start of the text, separated by white space; whatever
// follows the third is ignored. With commas the reading stops after the first number, and the
// field counts as unreadable.
TEST_F(SceneLoading, VectorValuesReadAsScanfReadsThem) {
    struct Case {
        const char* name;
        const char* pos; ///< null: no pos attribute at all; "" as written
        // Has a meaning only when pos is null: true writes the bare name pos without a value,
        // false leaves the attribute out.
        bool valueless;
        bool read;
        // Not compared when read is false; the position set before the load is expected then.
        Vec3 expected;
    };
    const Case cases[] = {
        {"exponent, sign, leading point", "1e3 -2.5 .5", false, true, Vec3(1000, -2.5, 0.5)},
        {"any white space between", " \t1\n2  +3", false, true, Vec3(1, 2, 3)},
        {"text after the third number", "1 2 3 4 five", false, true, Vec3(1, 2, 3)},
        {"single precision", "0.1 0 0", false, true, Vec3(0.10000000149011612, 0, 0)},
        {"two numbers", "1 2", false, false, Vec3()},
        {"commas", "1,2,3", false, false, Vec3()},
        {"a word", "one two three", false, false, Vec3()},
        {"empty", "", false, false, Vec3()},
        {"valueless", nullptr, true, false, Vec3()},
        {"absent", nullptr, false, false, Vec3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker that no readable case expects. It is set again for each case because an
        // unreadable pos leaves the position of the previous load in place.
        tracer.camera.position = Vec3(7, 8, 9);
        std::string attribute;
        if (c.pos)
            attribute = std::string(" pos=\"") + c.pos + "\"";
        else if (c.valueless)
            attribute = " pos";
        const std::string path = loadText("<scene>\n  <camera" + attribute +
                                          " dir='0 0 0' up='0 1 0' focallength='1' "
                                          "window='-1 -1 1 1'/>\n</scene>");
        ASSERT_TRUE(status.ok) << status.report;
        // Comparing err as a whole, in both branches, also shows that the other camera attributes
        // load without complaint: one bad field costs one warning and not the whole camera.
        if (c.read) {
            expectVec(tracer.camera.position, c.expected[0], c.expected[1], c.expected[2]);
            EXPECT_EQ(err, "");
        } else {
            expectVec(tracer.camera.position, 7, 8, 9);
            // At the attribute, or at the element when it has none.
            const std::string column = c.pos || c.valueless ? "11" : "3";
            EXPECT_EQ(err, "Warning: " + path + " line 2, column " + column +
                               ": camera: attribute 'pos' is missing, has no value or is not "
                               "three numbers; the camera keeps its current value.\n");
        }
    }
}

// Neighbouring attributes get different numbers, so a value that lands in the wrong field shows
// up. The surfaces and lights are then looked up by index, which holds only because file order is
// kept.
TEST_F(SceneLoading, EverySurfaceKindAndLightWithItsValuesInFileOrder) {
    loadText(
        "<scene><materials>" + phong(0, 0.1) + phong(1, 0.2) +
        "</materials><geometry>\n"
        "<surface type='sphere'><sphere center='1 2 3' radius='0.5' materialId='1'/></surface>\n"
        "<surface type='plane'><plane pos='0 -1 0' normal='0 2 0' materialId='0'/></surface>\n"
        "<surface type='checkerboard'><checkerboard pos='0 0 0' pos1='0 0 2' pos2='2 0 0' "
        "materialId1='1' materialId2='0' xRaster='3' yRaster='4'/></surface>\n"
        "<surface type='torus'><torus position='1 2 3' c='0.5' a='2' materialId='0'/></surface>\n"
        "<surface type='superEllipsoid'><superEllipsoid position='1 0 0' a='1' b='2' c='3' "
        "p='4' q='5' r='6' materialId='0'/></surface>\n"
        "<surface type='superHyperboloid'><superHyperboloid position='2 0 0' a='6' b='5' c='4' "
        "p='3' q='2' r='1' materialId='1'/></surface>\n"
        "<surface type='superToroid'><superToroid position='3 0 0' a='1' b='2' c='3' p='4' "
        "q='5' r='6' m='7' n='8' d='9' e='10' materialId='0'/></surface>\n"
        "</geometry><lights>\n"
        "<light type='directionalLight' direction='0 2 0' color='0.5 0.5 0.5'/>\n"
        "<light type='pointLight' position='1 2 3' color='1 0.5 0'/>\n"
        "</lights></scene>");
    ASSERT_TRUE(status.ok) << status.report;
    EXPECT_EQ(err, "");
    // Fatal, since everything below indexes the list without further checks.
    ASSERT_EQ(scene.surfaces.size(), 7u);

    const auto& sphere = dynamic_cast<const Sphere&>(*scene.surfaces[0]);
    expectVec(sphere.center, 1, 2, 3);
    EXPECT_EQ(sphere.radius, 0.5);
    // Compares pointers, not values: a surface refers to the very shader in the material table. It
    // therefore depends on that table staying alive.
    EXPECT_EQ(sphere.getShader(), shaders[1]);

    const auto& plane = dynamic_cast<const Plane&>(*scene.surfaces[1]);
    expectVec(plane.pos, 0, -1, 0);
    // The plane's normal is brought to unit length, (0, 2, 0) becoming (0, 1, 0), unlike the
    // direction of the directional light further down.
    expectVec(plane.normal, 0, 1, 0);
    EXPECT_EQ(plane.getShader(), shaders[0]);

    const auto& board = dynamic_cast<const Checkerboard&>(*scene.surfaces[2]);
    expectVec(board.pos1, 0, 0, 2);
    expectVec(board.pos2, 2, 0, 0);
    EXPECT_EQ(board.xRaster, 3);
    EXPECT_EQ(board.yRaster, 4);
    // materialId1 becomes the ordinary shader and materialId2 the second one. The ids are 1 and 0,
    // the reverse of counting order, so mixing them up would be noticed.
    EXPECT_EQ(board.getShader(), shaders[1]);
    EXPECT_EQ(board.shader2, shaders[0]);

    const auto& torus = dynamic_cast<const Torus&>(*scene.surfaces[3]);
    expectVec(torus.position, 1, 2, 3);
    EXPECT_EQ(torus.c, 0.5);
    EXPECT_EQ(torus.a, 2.0);

    const auto& ellipsoid = dynamic_cast<const SuperEllipsoid&>(*scene.surfaces[4]);
    EXPECT_EQ(ellipsoid.a, 1.0);
    EXPECT_EQ(ellipsoid.r, 6.0);
    const auto& hyperboloid = dynamic_cast<const SuperHyperboloid&>(*scene.surfaces[5]);
    expectVec(hyperboloid.position, 2, 0, 0);
    // The hyperboloid's numbers run from 6 down to 1 and the ellipsoid's from 1 up to 6, so values
    // carried over from the neighbouring element would fail here.
    EXPECT_EQ(hyperboloid.a, 6.0);
    EXPECT_EQ(hyperboloid.r, 1.0);
    EXPECT_EQ(hyperboloid.getShader(), shaders[1]);
    const auto& toroid = dynamic_cast<const SuperToroid&>(*scene.surfaces[6]);
    // These four exist for the super-toroid alone among the kinds loaded here.
    EXPECT_EQ(toroid.m, 7.0);
    EXPECT_EQ(toroid.n, 8.0);
    EXPECT_EQ(toroid.d, 9.0);
    EXPECT_EQ(toroid.e, 10.0);

    // The directional light is written before the point light, and the casts below rely on that
    // order.
    ASSERT_EQ(tracer.lights.size(), 2u);
    const auto& sun = dynamic_cast<const DirectionalLight&>(*tracer.lights[0]);
    expectVec(sun.direction, 0, 2, 0); // taken as written, not normalised
    EXPECT_EQ(sun.color.r, 0.5);
    const auto& lamp = dynamic_cast<const PointLight&>(*tracer.lights[1]);
    expectVec(lamp.position, 1, 2, 3);
    EXPECT_EQ(lamp.color.g, 0.5);

    // The plane and the checkerboard make the scene box all space.
    expectVec(scene.boundingBox.min, -double(FLT_MAX), -double(FLT_MAX), -double(FLT_MAX));
    expectVec(scene.boundingBox.max, double(FLT_MAX), double(FLT_MAX), double(FLT_MAX));
}

// Uses only bounded kinds, because a plane would make the box infinite and hide the growth.
// Neither surface contains the other, so both have to contribute.
TEST_F(SceneLoading, SceneBoxGrowsWithEachSurface) {
    loadText(
        "<scene><materials>" + phong(0) +
        "</materials><geometry>"
        "<surface type='sphere'><sphere center='1 2 3' radius='1' materialId='0'/></surface>"
        "<surface type='torus'><torus position='-4 0 0' c='0.5' a='1' materialId='0'/></surface>"
        "</geometry></scene>");
    ASSERT_TRUE(status.ok) << status.report;
    // The sphere spans (0, 1, 2) to (2, 3, 4). The torus reaches a + c = 1.5 from its centre in x
    // and z and c = 0.5 in y, so it spans (-5.5, -0.5, -1.5) to (-2.5, 0.5, 1.5). The union takes
    // its minimum from the torus and its maximum from the sphere.
    expectVec(scene.boundingBox.min, -5.5, -0.5, -1.5);
    expectVec(scene.boundingBox.max, 2, 3, 4);
}

// The order of the steps matters: moving before scaling would put vertex 1 at y = 2, since (0 + 1)
// * 2 = 2, where the test expects 1. Unitizing shrinks all axes by one common factor taken from
// the largest extent.
TEST_F(SceneLoading, MeshIsReadUnitizedScaledThenMovedAndGetsItsDefaultMaterial) {
    // The extents are 4, 2 and 2, so the x axis decides the unitizing factor. All corners have
    // coordinates of 0 or more, and the two faces share an edge.
    write("box.obj", "v 0 0 0\nv 4 0 0\nv 4 2 0\nv 0 2 2\nf 1 2 3\nf 1 3 4\n");
    loadText("<scene><materials>" + phong(0) + phong(1) +
             "</materials><geometry>\n"
             "<surface type='meshfile'><meshfile position='0 1 0' scale='2 2 2' materialId='1' "
             "unitize='1' filename='" +
             (dir / "box.obj").string() +
             "'/></surface>\n"
             "</geometry></scene>");
    ASSERT_TRUE(status.ok) << status.report;
    // The reader also writes progress lines to the error stream, so err need not be empty here;
    // only a warning would be wrong.
    EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
    EXPECT_NE(out.find("faces:           2\n"), std::string::npos) << "the reader's summary";
    ASSERT_EQ(scene.triangleSoups.size(), 1u);
    const TriangleSoup& mesh = *scene.triangleSoups[0];
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // Largest extent 4, so k = 0.25: v * 0.25 * 2 + (0, 1, 0).
    expectVec(mesh.vertices[1], 2, 1, 0);
    // Vertex 2 is (4, 2, 0): times 0.25 and 2 it is (2, 1, 0), and moved by (0, 1, 0) it is (2, 2,
    // 0). Vertex 3, (0, 2, 2), becomes (0, 1, 1) and then (0, 2, 1).
    expectVec(mesh.vertices[2], 2, 2, 0);
    expectVec(mesh.vertices[3], 0, 2, 1);
    EXPECT_EQ(mesh.defaultShader, shaders[1]);
    EXPECT_EQ(scene.surfaces.size(), 2u) << "the triangles join the scene";
    // The box is taken from the transformed vertices; the untransformed mesh would give (4, 2, 2).
    expectVec(scene.boundingBox.max, 2, 2, 1);

    // Without unitize only scale and position apply.
    loadText("<scene><materials>" + phong(0) +
             "</materials><geometry>"
             "<surface type='meshfile'><meshfile position='1 0 0' scale='1 2 3' materialId='0' "
             "unitize='0' filename='" +
             (dir / "box.obj").string() +
             "'/></surface>"
             "</geometry></scene>");
    // One mesh and not two: the mesh of the first load is gone.
    ASSERT_EQ(scene.triangleSoups.size(), 1u);
    // Vertex 3 is (0, 2, 2): scaled by (1, 2, 3) it is (0, 4, 6), and moved by (1, 0, 0) it is (1,
    // 4, 6).
    expectVec(scene.triangleSoups[0]->vertices[3], 1, 4, 6);
}

// Two lookups are chained: the scene names the mesh relative to its own folder, and the mesh names
// its library relative to the mesh's folder. Both are then tried from a working directory where
// neither name opens.
TEST_F(SceneLoading, MeshAndLibraryAreFoundBesideTheFilesThatNameThem) {
    write("scenes/meshes/tri.obj",
          "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    write("scenes/meshes/tri.mtl", "newmtl red\nKd 1 0 0\n");
    // Has to be a real file loaded with load(), since loadText would place the scene in the temp
    // folder itself and not in scenes/.
    const std::string scenePath = write(
        "scenes/mesh.xml", "<scene><materials>" + phong(0) +
                               "</materials><geometry>"
                               "<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' "
                               "materialId='0' unitize='0' filename='meshes/tri.obj'/></surface>"
                               "</geometry></scene>");
    // An empty folder, so meshes/tri.obj cannot be opened from the working directory in the first
    // load.
    std::filesystem::create_directories(dir / "elsewhere");
    {
        // The change of directory affects the whole process. The block ends it right after the
        // load, before an assertion can leave the test and before the temp folder is cleaned up.
        WorkingDirectory cwd(dir / "elsewhere");
        load(scenePath);
    }
    ASSERT_TRUE(status.ok) << status.report;
    // Looks for the reader's failure line only, because its progress lines are expected in err.
    EXPECT_EQ(err.find("could not read"), std::string::npos) << err;
    ASSERT_EQ(scene.triangleSoups.size(), 1u);
    const TriangleSoup& mesh = *scene.triangleSoups[0];
    ASSERT_EQ(mesh.triangles.size(), 1u);
    ASSERT_EQ(shaders.size(), 2u) << "the library's material is appended to the table";
    // The face follows "usemtl red", so it takes the appended library material at index 1 and not
    // the default with id 0.
    EXPECT_EQ(mesh.getShader(0), shaders[1]);
    EXPECT_EQ(dynamic_cast<const PhongShader&>(*shaders[1]).diffuse.r, 1.0);

    // A name that opens relative to the working directory is taken from there,
    // so scenes written for the working directory keep working.
    write("elsewhere/meshes/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3 4\n");
    {
        WorkingDirectory cwd(dir / "elsewhere");
        load(scenePath);
    }
    // The mesh written into the working directory is a quad, which is split into two triangles,
    // while the one beside the scene has a single triangle. The count below therefore tells which
    // file was read.
    ASSERT_EQ(scene.triangleSoups.size(), 1u);
    EXPECT_EQ(scene.triangleSoups[0]->triangles.size(), 2u);
}

// An unknown type, an empty type and no type at all are treated alike. The surface without a type
// holds a perfectly readable sphere, yet is skipped: the child's name does not stand in for the
// type.
TEST_F(SceneLoading, UnknownAndMissingTypesAreSkippedSilently) {
    loadText("<scene><materials>" + phong(0) +
             "<material id='1' type='lambert'/>"
             "<material id='2'/></materials><geometry>"
             "<surface type='cube'><cube pos='0 0 0'/></surface>"
             "<surface><sphere center='0 0 0' radius='1' materialId='0'/></surface>"
             "<surface type=''/>"
             "<surface type='sphere'><sphere center='0 0 0' radius='1' materialId='0'/></surface>"
             "</geometry><lights><light type='spotLight' position='0 0 0' color='1 1 1'/>"
             "<light position='0 0 0' color='1 1 1'/></lights></scene>");
    ASSERT_TRUE(status.ok) << status.report;
    EXPECT_EQ(err, "");
    // All three material elements count towards the table, including the one without a type:
    // max(3, 2 + 1) = 3. Entries 1 and 2 stay null.
    EXPECT_EQ(shaders.size(), 3u);
    EXPECT_EQ(filledEntries(), std::vector<std::size_t>{0});
    EXPECT_EQ(scene.surfaces.size(), 1u);
    EXPECT_TRUE(tracer.lights.empty());
}

// Faults in the content: the element is skipped (a camera or background field
// keeps its value) and one warning names the element (a skipped surface or
// light by its line: it has no number), where the attribute at fault stands (the
// element when the attribute is absent) and what is wrong.
TEST_F(SceneLoading, ContentFaultsSkipTheElementWithOneWarning) {
    // The line and column refer to the text assembled in the loop below, so they shift with any
    // change to that frame or to the length of an element's text.
    struct Case {
        const char* name;
        std::string materials; ///< inside <materials>, each on its own line
        std::string element;   ///< one line inside <geometry> or <lights> (see inLights)
        bool inLights;
        const char* warning; ///< after "Warning: PATH line L, column C: "
        int line, column;
        // What must be left after the load. materialCount counts non-null entries and not the
        // table size: a lone material with id 2 makes a table of three entries but counts as 1.
        std::size_t surfaces, lights, materialCount;
    };
    const std::string m0 = phong(0);
    const Case cases[] = {
        {"sphere without radius", m0,
         "<surface type='sphere'><sphere center='0 0 0' materialId='0'/></surface>", false,
         "surface at line 6 (sphere): attribute 'radius' is missing, has no value or is not a "
         "number; the surface is skipped.",
         6, 24, 0, 0, 1},

        {"valueless radius", m0,
         "<surface type='sphere'><sphere center='0 0 0' radius materialId='0'/></surface>", false,
         "surface at line 6 (sphere): attribute 'radius' is missing, has no value or is not a "
         "number; the surface is skipped.",
         6, 47, 0, 0, 1},

        {"centre of two numbers", m0,
         "<surface type='sphere'><sphere center='0 0' radius='1' materialId='0'/></surface>", false,
         "surface at line 6 (sphere): attribute 'center' is missing, has no value or is not "
         "three numbers; the surface is skipped.",
         6, 32, 0, 0, 1},

        {"material id not an integer", m0,
         "<surface type='sphere'><sphere center='0 0 0' radius='1' materialId='red'/></surface>",
         false,
         "surface at line 6 (sphere): attribute 'materialId' is missing, has no value or is not "
         "an integer; the surface is skipped.",
         6, 58, 0, 0, 1},

        {"negative material id", m0,
         "<surface type='sphere'><sphere center='0 0 0' radius='1' materialId='-1'/></surface>",
         false,
         "surface at line 6 (sphere): attribute 'materialId' = -1 names no material (the table "
         "has a material at id 0); the surface is skipped.",
         6, 58, 0, 0, 1},

        {"material id beyond the table", m0,
         "<surface type='plane'><plane pos='0 0 0' normal='0 1 0' materialId='1'/></surface>",
         false,
         "surface at line 6 (plane): attribute 'materialId' = 1 names no material (the table has "
         "a material at id 0); the surface is skipped.",
         6, 57, 0, 0, 1},

        {"material id of an empty entry", phong(2),
         "<surface type='torus'><torus position='0 0 0' c='1' a='2' materialId='0'/></surface>",
         false,
         "surface at line 6 (torus): attribute 'materialId' = 0 names no material (the table has "
         "a material at id 2); the surface is skipped.",
         6, 59, 0, 0, 1},

        {"no material table at all", "",
         "<surface type='sphere'><sphere center='0 0 0' radius='1' materialId='0'/></surface>",
         false,
         "surface at line 5 (sphere): attribute 'materialId' = 0 names no material (the material "
         "table is empty); the surface is skipped.",
         5, 58, 0, 0, 0},

        {"checkerboard's second material missing", m0,
         "<surface type='checkerboard'><checkerboard pos='0 0 0' pos1='1 0 0' pos2='0 0 1' "
         "materialId1='0' materialId2='3' xRaster='1' yRaster='1'/></surface>",
         false,
         "surface at line 6 (checkerboard): attribute 'materialId2' = 3 names no material (the "
         "table has a material at id 0); the surface is skipped.",
         6, 98, 0, 0, 1},

        {"typed child of another name", m0,
         "<surface type='sphere'><plane pos='0 0 0' normal='0 1 0' materialId='0'/></surface>",
         false, "surface at line 6 (sphere): it holds no 'sphere' element; the surface is skipped.",
         6, 1, 0, 0, 1},

        {"super-toroid without e", m0,
         "<surface type='superToroid'><superToroid position='0 0 0' a='1' b='1' c='1' p='1' "
         "q='1' r='1' m='1' n='1' d='1' materialId='0'/></surface>",
         false,
         "surface at line 6 (superToroid): attribute 'e' is missing, has no value or is not a "
         "number; the surface is skipped.",
         6, 29, 0, 0, 1},

        {"mesh without file name", m0,
         "<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' materialId='0' "
         "unitize='0'/></surface>",
         false,
         "surface at line 6 (meshfile): attribute 'filename' is missing, has no value or is not "
         "text; the surface is skipped.",
         6, 26, 0, 0, 1},

        {"light colour of two numbers", m0,
         "<light type='pointLight' position='0 0 0' color='1 1'/>", true,
         "light at line 7 (pointLight): attribute 'color' is missing, has no value or is not "
         "three numbers; the light is skipped.",
         7, 43, 0, 0, 1},

        {"directional light without direction", m0,
         "<light type='directionalLight' color='1 1 1'/>", true,
         "light at line 7 (directionalLight): attribute 'direction' is missing, has no value or "
         "is not three numbers; the light is skipped.",
         7, 1, 0, 0, 1},

        {"phong material without diffuse",
         "<material id='0' type='phong' ambient='0 0 0' specular='0 0 0' refractive='0 0 0' "
         "refractiveIndex='1' shininess='1'/>\n",
         "", false,
         "material 0 (phong): attribute 'diffuse' is missing, has no value or is not three "
         "numbers; the material is skipped.",
         3, 1, 0, 0, 0},

        {"material without id", "<material type='phong'/>\n" + phong(0), "", false,
         "material at line 3 (phong): attribute 'id' is missing, has no value or is not an "
         "integer; the material is skipped.",
         3, 1, 0, 0, 1},

        {"negative material id", "<material id='-2' type='phong'/>\n" + phong(0), "", false,
         "material at line 3 (phong): id -2 is outside 0..65535; the material is skipped.", 3, 11,
         0, 0, 1},

        {"material id too large", phong(0) + "<material id='65536' type='phong'/>\n", "", false,
         "material at line 4 (phong): id 65536 is outside 0..65535; the material is skipped.", 4,
         11, 0, 0, 1},

        {"background colour with commas", m0 + "<background color='1,1,1'/>\n", "", false,
         "background: attribute 'color' is missing, has no value or is not three numbers; the "
         "background colour keeps its current value.",
         4, 13, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grey is needed by the background case, whose load must leave it alone. It is set
        // anew each time because any case with a material and no background turns it black.
        tracer.backgroundColor = Color3(0.5, 0.5, 0.5);
        const std::string body = c.inLights
                                     ? "<geometry/>\n<lights>\n" + c.element + "\n</lights>\n"
                                     : "<geometry>\n" + c.element + "\n</geometry>\n<lights/>\n";
        const std::string path = loadText("<scene>\n<materials>\n" + c.materials +
                                          "</materials>\n" + body + "</scene>\n");
        // Faults in the content do not fail the load: the status stays ok, and the warning is the
        // only sign.
        ASSERT_TRUE(status.ok) << status.report;
        // Equality with the whole error output, not a search in it, is what proves that there is
        // exactly one warning.
        EXPECT_EQ(err, "Warning: " + path + " line " + std::to_string(c.line) + ", column " +
                           std::to_string(c.column) + ": " + c.warning + "\n");
        EXPECT_EQ(scene.surfaces.size(), c.surfaces);
        EXPECT_EQ(tracer.lights.size(), c.lights);
        EXPECT_EQ(filledEntries().size(), c.materialCount);
        // Checked only where a background element is present. An unreadable colour keeps the old
        // value, unlike a missing background beside a material, which gives black.
        if (c.materials.find("<background") != std::string::npos) {
            EXPECT_EQ(tracer.backgroundColor.r, 0.5);
        }
    }
}

// Fields fail one by one: pos is still taken from the same element that has two unreadable
// attributes, and each of those two gets its own warning.
TEST_F(SceneLoading, CameraFieldsThatCannotBeReadKeepTheirValues) {
    tracer.camera.focalLength = 4;
    tracer.camera.window[0] = -3;
    const std::string path =
        loadText("<scene><camera pos='0 0 5' dir='0 0 0' up='0 1 0' focallength='short' "
                 "window='-1 -1 1'/></scene>");
    ASSERT_TRUE(status.ok) << status.report;
    expectVec(tracer.camera.position, 0, 0, 5);
    EXPECT_EQ(tracer.camera.focalLength, 4.0);
    // The attribute holds three numbers where four are needed. The first one, -1, must not have
    // been stored: a window is replaced as a whole or not at all.
    EXPECT_EQ(tracer.camera.window[0], -3.0);
    const std::string where = "Warning: " + path + " line 1, column ";
    EXPECT_EQ(err, where +
                       "51: camera: attribute 'focallength' is missing, has no value or is not "
                       "a number; the camera keeps its current value.\n" +
                       where +
                       "71: camera: attribute 'window' is missing, has no value or is not four "
                       "numbers; the camera keeps its current value.\n");
}

// An unknown materialId is a fault only if some triangle would use it. The three meshes cover the
// possibilities: all triangles under a usemtl, one triangle before the first usemtl, and no
// triangles at all.
TEST_F(SceneLoading, MeshNeedsItsDefaultMaterialOnlyForTrianglesOutsideEveryRun) {
    write("lib.mtl", "newmtl red\nKd 1 0 0\n");
    write("covered.obj", "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    // The first face comes before any usemtl, so it alone needs the default material; the second
    // is covered by red.
    write("uncovered.obj", "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl red\n"
                           "f 1 2 3\n");
    write("empty.obj", "# nothing\n");
    // All three meshes ask for id 7, which the table does not have at any time during this load.
    auto mesh = [](const char* file) {
        return std::string("<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' "
                           "materialId='7' unitize='0' filename='") +
               file + "'/></surface>\n";
    };
    const std::string path = loadText(
        "<scene>\n<materials>\n" + phong(0) + "</materials>\n<geometry>\n" + mesh("covered.obj") +
        mesh("uncovered.obj") + mesh("empty.obj") + "</geometry>\n</scene>\n");
    ASSERT_TRUE(status.ok) << status.report;
    ASSERT_EQ(scene.triangleSoups.size(), 2u) << "only the mesh with an unlit triangle is skipped";
    // One material from the scene plus red from each of the two libraries makes three. The library
    // of the skipped mesh stays in the table, as it was read before the mesh was rejected.
    EXPECT_EQ(shaders.size(), 3u) << "each library read appends its material";
    EXPECT_EQ(scene.triangleSoups[0]->triangles.size(), 1u);
    EXPECT_TRUE(scene.triangleSoups[1]->triangles.empty());
    EXPECT_EQ(scene.surfaces.size(), 1u);
    const std::string warning =
        "Warning: " + path +
        " line 7, column 67: surface at line 7 (meshfile): attribute 'materialId' = 7 "
        "names no material (the table has materials at ids 0 to 2) for its triangles outside "
        "every usemtl run; the mesh is skipped.\n";
    EXPECT_NE(err.find(warning), std::string::npos) << err;
    // Searches again from just behind the first "Warning"; finding nothing more means that there
    // was exactly one.
    EXPECT_EQ(err.find("Warning", err.find("Warning") + 1), std::string::npos) << err;
}

// The first scene has everything that needs replacing: a duplicate id, an empty entry, materials
// from a library, a mesh, a plain surface and a light.
TEST_F(SceneLoading, ReopeningReplacesMaterialsSurfacesAndLights) {
    write("lib.mtl", "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\n");
    write("m.obj", "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl b\nf 1 2 3\n");
    // Ids 0, 0 and 3 make a table of max(3, 4) = 4 entries, with 1 and 2 empty. The library then
    // adds a and b, though the mesh uses only b.
    const std::string first =
        "<scene><materials>" + phong(0, 0.1) + phong(0, 0.2) + phong(3, 0.3) +
        "</materials><geometry><surface type='meshfile'><meshfile position='0 0 0' "
        "scale='1 1 1' materialId='0' unitize='0' filename='m.obj'/></surface>"
        "<surface type='sphere'><sphere center='0 0 0' radius='1' materialId='3'/></surface>"
        "</geometry><lights><light type='pointLight' position='0 0 0' color='1 1 1'/></lights>"
        "</scene>";
    loadText(first);
    ASSERT_TRUE(status.ok) << status.report;
    EXPECT_EQ(shaders.size(), 6u) << "four entries and the library's two";
    EXPECT_EQ(scene.surfaces.size(), 2u);

    loadText("<scene><materials>" + phong(1, 0.9) + "</materials></scene>");
    ASSERT_TRUE(status.ok) << status.report;
    // A table with nothing but id 1 has max(1, 2) = 2 entries. Anything larger would mean that old
    // entries, or the library's, had been carried over.
    EXPECT_EQ(shaders.size(), 2u);
    EXPECT_EQ(filledEntries(), std::vector<std::size_t>{1});
    EXPECT_EQ(ambientRed(shaders[1]), double(0.9f));
    EXPECT_TRUE(scene.surfaces.empty());
    EXPECT_TRUE(scene.triangleSoups.empty());
    EXPECT_TRUE(tracer.lights.empty());
    // The replaced and dropped materials are destroyed, not leaked: the
    // sanitizer build runs this test with leak detection.
    loadText(first);
    // Loading the same scene twice in a row replaces a full table with an equal one, including the
    // duplicate id and the library's materials.
    loadText(first);
    // Six again and not eight or more: the library's two are appended to a fresh table.
    EXPECT_EQ(shaders.size(), 6u);
}

// A failed load differs from one with faulty content: status.ok is false, the reason is in
// status.report, and the old scene is not kept.
TEST_F(SceneLoading, UnparsableFileEmptiesTheSceneAndReturnsTheReport) {
    loadText("<scene><materials>" + phong(0) +
             "</materials><lights><light type='pointLight' "
             "position='0 0 0' color='1 1 1'/></lights></scene>");
    // Makes sure there is something to lose, so that the emptiness checks after the failed load
    // mean something.
    ASSERT_TRUE(status.ok);
    ASSERT_FALSE(shaders.empty());

    const std::string path = loadText("<scene>\n  <camera pos='1 2 3\n</scene>\n");
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.report, "XML Parsing error inside file '" + path +
                                 "'.\nError: Unmatched quote\nAt line 2, column 15.\n");
    EXPECT_TRUE(shaders.empty());
    EXPECT_TRUE(tracer.lights.empty());
    EXPECT_EQ(out, "") << "the caller decides where the report goes";
    EXPECT_EQ(err, "");

    load((dir / "missing.xml").string());
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.report, "XML Parsing error inside file '" + (dir / "missing.xml").string() +
                                 "'.\nError: File not found\nAt line 1, column 1.\n");

    // A folder opens but cannot be read: reported, not thrown.
    load(dir.string());
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.report, "XML Parsing error inside file '" + dir.string() +
                                 "'.\nError: File not found\nAt line 1, column 1.\n");

    // This text is well-formed XML, so it is the root's name that is refused. The report then has
    // an extra line naming the root it expects.
    const std::string other = loadText("<world>\n<camera/>\n</world>\n");
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.report, "XML Parsing error inside file '" + other +
                                 "'.\nError: First Tag not found\nAt line 1, column 1.\n"
                                 "First Tag should be 'scene'.\n");
}

// An unreadable mesh is not skipped, unlike one with a faulty attribute: it joins the scene empty.
// That is why the warning speaks of "surface 0", a real index, where skipped surfaces are named by
// their line.
TEST_F(SceneLoading, MeshFileThatCannotBeReadIsReportedWithTheSceneFileAndLine) {
    const std::string path =
        loadText("<scene>\n<materials>\n" + phong(0) +
                 "</materials>\n<geometry>\n"
                 "  <surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' "
                 "materialId='0' unitize='0' filename='meshes/nosuch.obj'/></surface>\n"
                 "</geometry>\n</scene>\n");
    ASSERT_TRUE(status.ok) << status.report;
    // Relative on purpose, so that both places are tried. loadText passes the temp folder's
    // scene.xml as the path, which makes that folder the one beside the scene.
    const std::string file = "meshes/nosuch.obj";
    // The reader's own lines, then the warning at the file name, naming where
    // the file was looked for (the working directory, then beside the scene
    // file); the summary says the mesh is empty.
    const std::string tried = "'" + (std::filesystem::current_path() / file).string() + "' and '" +
                              (dir / file).string() + "'";
    const std::string warning = "surface 0 (meshfile): mesh file '" + file +
                                "' cannot be read (looked for at " + tried +
                                "); the mesh is empty.";
    EXPECT_EQ(err, "could not read " + file + "\n reading " + file + "\n reading " + file +
                       "\nWarning: " + path + " line 6, column 96: " + warning + "\n");
    EXPECT_NE(out.find("min:   none (empty mesh)\n"), std::string::npos) << out;
    // The error stream has several lines about this one fault, but findings() must report it once.
    const std::vector<Message> findings = messages.findings();
    ASSERT_EQ(findings.size(), 1u) << "the reader's line only echoes the warning";
    EXPECT_EQ(findings[0].located(), path + ":6:96: " + warning);
    EXPECT_EQ(scene.triangleSoups.size(), 1u) << "loading goes on with the empty mesh";
}

// The same library line "d 1" is read in opposite ways: the classic reading gives a refractive
// colour of (1, 1, 1), fully transparent, and the standard reading gives (0, 0, 0).
TEST_F(SceneLoading, MeshfileMtlAttributeChoosesTheReadingOfItsLibraries) {
    write("cube.mtl", "newmtl paint\nKd 0.8 0.8 0.8\nNi 1.45\nd 1\n");
    write("cube.obj", "mtllib cube.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl paint\nf 1 2 3\n");
    struct Case {
        const char* attribute;
        Color3 refractive;
        // Only a beginning, because the body may go on after it; the check below compares from
        // position 0.
        const char* warning; ///< the start of a warning's body, or null for none
    };
    // Leaving the attribute out means the classic reading. The value is matched exactly, so
    // 'Standard' is not 'standard': it is warned about and falls back to classic, and the colour
    // stays (1, 1, 1).
    const Case cases[] = {
        {"", {1, 1, 1}, "the classic MTL reading makes 'paint' (d 1) fully transparent"},
        {" mtl='classic'", {1, 1, 1}, "the classic MTL reading makes 'paint' (d 1)"},
        {" mtl='standard'", {0, 0, 0}, nullptr},
        {" mtl='Standard'",
         {1, 1, 1},
         "surface 0 (meshfile): attribute 'mtl' = 'Standard' is neither 'standard' nor "
         "'classic'; the classic reading applies."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        loadText("<scene><materials>" + phong(0) +
                 "</materials><geometry><surface type='meshfile'><meshfile position='0 0 0' "
                 "scale='1 1 1' materialId='0' unitize='0' filename='cube.obj'" +
                 c.attribute + "/></surface></geometry></scene>");
        ASSERT_TRUE(status.ok) << status.report;
        // The scene's own material is at 0 and the library's paint at 1; the cast below relies on
        // that.
        ASSERT_EQ(shaders.size(), 2u);
        EXPECT_EQ(dynamic_cast<const PhongShader&>(*shaders[1]).refractive, c.refractive);
        const std::vector<Message> warnings = messages.ofKind(Message::Kind::Warning);
        // One matching warning is enough, so others may stand beside it. A case with null is
        // stricter and allows no warning at all.
        if (c.warning) {
            EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&c](const Message& w) {
                return w.body.rfind(c.warning, 0) == 0;
            })) << err;
        } else {
            EXPECT_TRUE(warnings.empty()) << err;
        }
    }
}

// Asked to, the loader records where each element it built from stands: the
// surfaces by the index the explanation names them with (skipped elements
// have none), the materials by id (the last element for an id wins; a mesh
// library's have none), the lights in order.
TEST_F(SceneLoading, RecordsWhereEachSurfaceMaterialAndLightStandsWhenAsked) {
    write("tri.obj", "mtllib tri.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
    write("tri.mtl", "newmtl red\nKd 1 0 0\n");
    // Spaces at the start of some lines give their elements columns other than 1, so that the
    // column is really tested. Skipped elements stand between built ones, to show that places
    // follow the built index and not the position in the file.
    const std::string text =
        "<scene>\n"     // line 1
        "<materials>\n" // 2
        "  " +
        phong(1) +                                 // 3
        "  " + phong(0) +                          // 4
        "  " + phong(1, 0.25) +                    // 5: replaces line 3
        "</materials>\n"                           // 6
        "<geometry>\n"                             // 7
        "<surface type='cone'><cone/></surface>\n" // 8: unknown, skipped
        "  <surface type='sphere'><sphere center='0 0 0' radius='1' materialId='0'/></surface>\n"
        "<surface type='sphere'><sphere radius='1' materialId='0'/></surface>\n" // 10: no center
        "<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' materialId='0' "
        "unitize='0' filename='tri.obj'/></surface>\n" // 11
        "    <surface type='plane'><plane pos='0 0 0' normal='0 1 0' materialId='1'/></surface>\n"
        "</geometry>\n"                     // 13
        "<lights><light type='spotLight'/>" // 14
        "<light type='pointLight' position='0 5 0' color='1 1 1'/>\n"
        "<light type='directionalLight' direction='0 1 0' color='1 1 1'/></lights>\n" // 15
        "</scene>\n";
    // Not asked: nothing recorded.
    const std::string path = loadText(text);
    ASSERT_TRUE(status.ok) << status.report;
    // Asking for a place that was not recorded is allowed and gives one that is not known().
    EXPECT_EQ(document.places().surfaceCount(), 0u);
    EXPECT_FALSE(document.places().surface(0).known());

    // Has to come before the load, since places are noted while elements are being built; the same
    // text is therefore loaded again.
    document.places().record(true);
    loadText(text);
    ASSERT_TRUE(status.ok) << status.report;
    // A reference, not a copy: the last checks use it to see the places after another load.
    const ScenePlaces& places = document.places();
    EXPECT_EQ(places.file, path);
    // Counts elements, where a mesh is one entry however many triangles it has. The place indices
    // follow this list.
    ASSERT_EQ(scene.elements.size(), 3u);
    ASSERT_EQ(places.surfaceCount(), 3u);
    const auto at = [](ScenePlaces::Place p) { return std::pair{p.line, p.column}; };
    EXPECT_EQ(at(places.surface(0)), std::pair(9, 3)) << "the first sphere";
    EXPECT_EQ(at(places.surface(1)), std::pair(11, 1)) << "the mesh, all its triangles";
    EXPECT_EQ(at(places.surface(2)), std::pair(12, 5)) << "the plane";
    EXPECT_FALSE(places.surface(3).known());
    EXPECT_EQ(at(places.material(0)), std::pair(4, 3));
    EXPECT_EQ(at(places.material(1)), std::pair(5, 3));
    ASSERT_EQ(shaders.size(), 4u) << "ids 0 to 2 and the library's red";
    // Entry 2 exists only because three elements make a table of three while the largest id is 1.
    // No element fills it, so it has no place.
    EXPECT_FALSE(places.material(2).known());
    EXPECT_FALSE(places.material(3).known()) << "the library's material";
    // The spot light before it is skipped without taking an index. "<lights>" and that element are
    // 8 + 25 = 33 characters, so the point light starts at column 34.
    EXPECT_EQ(at(places.light(0)), std::pair(14, 34));
    EXPECT_EQ(at(places.light(1)), std::pair(15, 1));
    EXPECT_FALSE(places.light(2).known());

    // A file that cannot be parsed leaves no places behind.
    loadText("<scene><geometry>");
    // Recording is still on here, so the empty places come from the failed load and not from the
    // switch.
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(places.surfaceCount(), 0u);
    EXPECT_FALSE(places.material(0).known());
    EXPECT_FALSE(places.light(0).known());
}
