/*
 * Checks what an OBJ text becomes: triangles with zero-based vertex and normal indices, runs of
 * materials, a printed summary, and one message for each face that cannot be used as written. A
 * test hands text, a path or a stream to the fixture, gets the mesh back, and reads out, err,
 * messages and shaders for what that load left behind. Small helpers turn a mesh into plain index
 * triples, so one comparison covers all its triangles and their order. Libraries have to be
 * written before the mesh that names them is loaded. The last tests read shared mesh files and are
 * skipped when those are absent.
 */
#include "io/Message.h"
#include "io/ReaderFixture.h"
#include "render/PhongShader.h"
#include "scene/Triangle.h"
#include "support/SharedData.h"

#include <array>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using Corners = std::array<int, 3>;

// A triangle's indices without its mesh, so that expected triangles can be written as literals. An
// n of -1, -1, -1 means no vertex normals.
struct TriangleIndices {
    Corners v;
    Corners n;
};

// Keeps the mesh's order, so comparing the results also checks the order in which a face's fan is
// made.
std::vector<TriangleIndices> indicesOf(const TriangleSoup& mesh) {
    std::vector<TriangleIndices> result;
    for (const Triangle* t : mesh.triangles)
        result.push_back({{t->vertexIndices[0], t->vertexIndices[1], t->vertexIndices[2]},
                          {t->normalIndices[0], t->normalIndices[1], t->normalIndices[2]}});
    return result;
}

// Lets the test macros compare whole vectors of triangles; it is found because it is in the same
// namespace as the struct.
bool operator==(const TriangleIndices& a, const TriangleIndices& b) {
    return a.v == b.v && a.n == b.n;
}

// GoogleTest looks for a function of this name and signature to print a value; without it a failed
// comparison would show raw bytes.
void PrintTo(const TriangleIndices& t, std::ostream* os) {
    *os << "v(" << t.v[0] << "," << t.v[1] << "," << t.v[2] << ") n(" << t.n[0] << "," << t.n[1]
        << "," << t.n[2] << ")";
}

// Returns the rest of the line after the first occurrence of the label. Nothing is trimmed, so the
// label has to include its padding. An absent label gives a marker that equals no count, so the
// comparison fails instead of substr throwing.
std::string countOf(const std::string& out, const std::string& label) {
    const auto at = out.find(label);
    if (at == std::string::npos)
        return "<missing>";
    const auto from = at + label.size();
    return out.substr(from, out.find('\n', from) - from);
}

// With five vertices, -5 is the first and -1 the last, index 4; with three normals, index 5 in a
// face has nothing to name.
const std::string kFiveVerticesThreeNormals = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 0\n"
                                              "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";

constexpr Corners kNone{-1, -1, -1};

} // namespace

using ObjReader = ReaderFixture;

TEST_F(ObjReader, FaceFormsInTheirOrder) {
    struct Case {
        const char* face;
        std::vector<TriangleIndices> expected;
        // Counted for the face and not for its triangles: a face of v//n or v/t corners adds 1
        // even when it makes two triangles, while plain, v/t/n and v//t//n faces add 0.
        int normalsCreated;
    };
    // Files count from 1 and the expected indices from 0. In "f 1//1 2//2 3//3 4//1" the second
    // triangle takes corners 1, 3 and 4, which gives vertices 0, 2, 3 and normals 0, 2, 0. Texture
    // indices such as 7 may be any number, as the text has no texture coordinates and they are not
    // checked.
    const std::vector<Case> cases = {
        {"f 1 2 3", {{{0, 1, 2}, kNone}}, 0},
        {"f 1 2 3 4", {{{0, 1, 2}, kNone}, {{0, 2, 3}, kNone}}, 0},
        // More corners make a fan from the first: A-B-C, A-C-D, A-D-E.
        {"f 1 2 3 4 5", {{{0, 1, 2}, kNone}, {{0, 2, 3}, kNone}, {{0, 3, 4}, kNone}}, 0},
        {"f 1 2 3 # trailing words are ignored", {{{0, 1, 2}, kNone}}, 0},
        {"f 1//1 2//2 3//3", {{{0, 1, 2}, {0, 1, 2}}}, 1},
        {"f 1//1 2//2 3//3 4//1", {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {0, 2, 0}}}, 1},
        {"f 1/7/1 2/8/2 3/9/2", {{{0, 1, 2}, {0, 1, 1}}}, 0},
        {"f 1/7/1 2/8/2 3/9/2 4/1/3", {{{0, 1, 2}, {0, 1, 1}}, {{0, 2, 3}, {0, 1, 2}}}, 0},
        {"f 1//7//1 2//8//2 3//9//3", {{{0, 1, 2}, {0, 1, 2}}}, 0},
        // Normal 5 does not exist: only the triangle at that corner goes
        // without vertex normals.
        {"f 1//7//3 2//8//2 3//9//1 4//1//1 5//5//5",
         {{{0, 1, 2}, {2, 1, 0}}, {{0, 2, 3}, {2, 0, 0}}, {{0, 3, 4}, kNone}},
         0},
        // Texture-only corners: no normals, but counted as "normals created".
        {"f 1/5 2/6 3/7", {{{0, 1, 2}, kNone}}, 1},
        {"f 1/5 2/6 3/7 4/8", {{{0, 1, 2}, kNone}, {{0, 2, 3}, kNone}}, 1},
        // Relative indices count back from the last element read.
        {"f -5 -4 -1", {{{0, 1, 4}, kNone}}, 0},
        {"f -1//-1 -2//-2 -3//-3", {{{4, 3, 2}, {2, 1, 0}}}, 1},
        // A tab after the keyword counts as the space.
        {"f\t1 2 3", {{{0, 1, 2}, kNone}}, 0},
        // Not a face line at all: the keyword must be followed by white space.
        {"f1 2 3", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        auto mesh = loadText(kFiveVerticesThreeNormals + c.face + "\n");
        EXPECT_EQ(indicesOf(*mesh), c.expected);
        EXPECT_EQ(countOf(out, "normals created: "), std::to_string(c.normalsCreated));
        EXPECT_EQ(countOf(out, "faces:           "), std::to_string(c.expected.size()));
        // Each triangle has to know its own position in the list and the mesh that holds it.
        for (size_t i = 0; i < mesh->triangles.size(); ++i) {
            EXPECT_EQ(mesh->triangles[i]->triangleIndex, int(i));
            EXPECT_EQ(mesh->triangles[i]->mesh, mesh.get());
        }
        // The row with normal 5 may still report that a face was kept without normals, so only the
        // word for a lost face is ruled out.
        EXPECT_EQ(err.find("skipped"), std::string::npos) << err;
    }
}

TEST_F(ObjReader, SummaryAndMessagesExactlyAsPrinted) {
    const std::string path = write("small.obj", "# a comment\n"
                                                "v 0 0 0\nv 1.5 0 -2\nv 0 1 0\n"
                                                "vn 0 0 1\n"
                                                "f 1//1 2//1 3//1\n");
    auto mesh = load(path);
    EXPECT_EQ(out, "vertices:        3\n"
                   "normals:         1\n"
                   "normals created: 1\n"
                   "faces:           1\n"
                   "min:   0 0 -2\n"
                   "max:   1.5 1 0\n");
    // One load prints its reading line twice; the exact comparison fixes that too.
    EXPECT_EQ(err, " reading " + path + "\n reading " + path + "\n");
    EXPECT_TRUE(mesh->boundingBoxValid);
    // The box is taken axis by axis, so its corners need not be vertices: -2 comes from the second
    // vertex, and the largest y, 1, from the third.
    EXPECT_EQ(mesh->boundingBox.min, Vec3(0, 0, -2));
    EXPECT_EQ(mesh->boundingBox.max, Vec3(1.5, 1, 0));
    EXPECT_FALSE(mesh->selected);
    EXPECT_FALSE(mesh->drawn);
    // The reader leaves the default shader null; tests that need one set it after the load.
    EXPECT_EQ(mesh->defaultShader, nullptr);
}

TEST_F(ObjReader, UnopenableFileGivesAnEmptyMeshAndTheFullReport) {
    const std::string path = (dir / "missing.obj").string();
    auto mesh = load(path);
    // The failure is reported once, ahead of the two reading lines. The load still returns a mesh
    // and prints a summary of zeros.
    EXPECT_EQ(err, "could not read " + path + "\n reading " + path + "\n reading " + path + "\n");
    EXPECT_EQ(out, "vertices:        0\n"
                   "normals:         0\n"
                   "normals created: 0\n"
                   "faces:           0\n"
                   "min:   none (empty mesh)\n"
                   "max:   none (empty mesh)\n");
    EXPECT_TRUE(mesh->triangles.empty());
    EXPECT_TRUE(mesh->vertices.empty());
}

TEST_F(ObjReader, NumbersAreSinglePrecisionAndMissingComponentsAreZero) {
    auto mesh = loadText("v 0.1 0 0\n"
                         "v 1\n"
                         "v 1 2\n"
                         "v -2.5e1 +3 0x1p-2\n"
                         "v 4 5 6 7\n"
                         "v nothing\n"
                         "v\t1 2 3\n" // a tab counts as the space
                         "vn 0 1\n"
                         "vn 0.1 0.2 0.3\n");
    // There are seven v lines, but "v nothing" has no number at all and adds no vertex. The ones
    // after it move up, so the line with the tab becomes vertex 5.
    ASSERT_EQ(mesh->vertices.size(), 6u);
    EXPECT_EQ(mesh->vertices[5], Vec3(1, 2, 3));
    EXPECT_EQ(mesh->vertices[0][0], 0.10000000149011612);
    EXPECT_EQ(mesh->vertices[1], Vec3(1, 0, 0));
    EXPECT_EQ(mesh->vertices[2], Vec3(1, 2, 0));
    // Exponents and hexadecimal floats are read too: -2.5e1 is -25 and 0x1p-2 is 0.25.
    EXPECT_EQ(mesh->vertices[3], Vec3(-25, 3, 0.25));
    // A fourth number on a v line is ignored.
    EXPECT_EQ(mesh->vertices[4], Vec3(4, 5, 6));
    ASSERT_EQ(mesh->normals.size(), 2u);
    EXPECT_EQ(mesh->normals[0], Vec3(0, 1, 0));
    // Stored as read, not normalised.
    EXPECT_EQ(mesh->normals[1], Vec3(double(0.1f), double(0.2f), double(0.3f)));
}

TEST_F(ObjReader, MaterialRunsFollowUsemtl) {
    // wood2 stands before wood, so a lookup that matched only the start of a name would pick the
    // wrong one; triangle 7 has to get shaders[3].
    write("lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n"
                     "newmtl wood2\nnewmtl wood\n");
    PhongShader fallback;
    auto mesh = loadText("mtllib lib.mtl\n"
                         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                         "f 1 2 3\n" // 0: above every usemtl
                         "usemtl red\n"
                         "f 1 2 3 4\n"     // 1, 2
                         "f 1 2 3 4\n"     // 3, 4
                         "usemtl nosuch\n" // unknown: the faces stay red
                         "f 1 2 3\n"       // 5
                         "usemtl blue\n"
                         "f 1 2 3\n" // 6
                         "usemtl wood\n"
                         "f 1 2 3\n"); // 7
    // Set only after the load and still returned for triangle 0, so the default is looked up when
    // a shader is asked for and not stored while reading.
    mesh->defaultShader = &fallback;
    ASSERT_EQ(shaders.size(), 4u);
    ASSERT_EQ(mesh->triangles.size(), 8u);
    const std::vector<Shader*> expected = {&fallback,  shaders[0], shaders[0], shaders[0],
                                           shaders[0], shaders[0], shaders[1], shaders[3]};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(mesh->getShader(k), expected[size_t(k)]) << "triangle " << k;
    // A run covers its first triangle up to but not including its end. The unknown name closes the
    // red run at 5, so triangle 5 lies in no run; it still gets the shader of the run before it,
    // as the loop above checks.
    ASSERT_EQ(mesh->materials.size(), 3u);
    EXPECT_EQ(mesh->materials[0].firstTriangle, 1);
    EXPECT_EQ(mesh->materials[0].endTriangle, 5);
    EXPECT_EQ(mesh->materials[1].firstTriangle, 6);
    EXPECT_EQ(mesh->materials[1].endTriangle, 7);
    EXPECT_EQ(mesh->materials[2].firstTriangle, 7);
    EXPECT_EQ(mesh->materials[2].endTriangle, 8);
}

TEST_F(ObjReader, UsemtlBeforeItsLibraryFindsNothing) {
    write("lib.mtl", "newmtl red\n");
    PhongShader fallback;
    // A name is looked up when its usemtl line is read. red is not known yet at that point, no run
    // is started, and reading the library later does not make up for it, so the second face has
    // the default shader as well.
    auto mesh = loadText("v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                         "usemtl red\n"
                         "f 1 2 3\n"
                         "mtllib lib.mtl\n"
                         "f 1 2 3\n");
    mesh->defaultShader = &fallback;
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_TRUE(mesh->materials.empty());
    EXPECT_EQ(mesh->getShader(0), &fallback);
    EXPECT_EQ(mesh->getShader(1), &fallback);
}

TEST_F(ObjReader, LibraryIsFoundBesideTheMeshAndReadOncePerMesh) {
    // The test runs in another working directory, so "lib.mtl" only opens as
    // the file beside the mesh.
    const std::string lib = write("lib.mtl", "newmtl red\nKd 1 0 0\n");
    const std::string obj = write("a.obj", "mtllib lib.mtl\nmtllib nosuch.mtl\n");
    auto first = load(obj);
    // A library found beside the mesh is reported with its full path, a missing one with the name
    // as written. Each appears once, although the mesh's own reading line appears twice.
    EXPECT_EQ(err, " reading " + obj + "\n reading " + obj + "\n reading Materials " + lib +
                       "\ncould not read nosuch.mtl\n reading Materials nosuch.mtl\n");
    auto second = load(obj);
    // Two meshes naming the same library append its materials twice.
    ASSERT_EQ(shaders.size(), 2u);
    EXPECT_NE(shaders[0], shaders[1]);
    // The second copy holds the values from the file, so the library was read again for the second
    // mesh.
    EXPECT_EQ(static_cast<PhongShader*>(shaders[1])->diffuse, Color3(1, 0, 0));
}

TEST_F(ObjReader, BadFacesAreSkippedWithOneMessageEach) {
    const std::string path = write("bad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\n"
                                              "f 0 1 2\n"              // line 5: index 0
                                              "f 1 2 4\n"              // 6: beyond the count
                                              "f -4 1 2\n"             // 7: before the first
                                              "f 1//2 2//1 3//1\n"     // 8: normal beyond
                                              "f 1 2\n"                // 9: too few corners
                                              "f 1/2 3 x\n"            // 10: not a corner
                                              "f a b c\n"              // 11: not numbers
                                              "f 1 2 99999999999 4\n"  // 12: saturated, beyond
                                              "f 1 2 3\n"              // good
                                              "f 1 2 3 0\n"            // 14: bad fourth corner
                                              "f 1//1 2//1 -3//-1\n"); // good
    auto mesh = load(path);
    // Line 8 has good vertices: it is kept without vertex normals.
    ASSERT_EQ(indicesOf(*mesh),
              (std::vector<TriangleIndices>{
                  {{0, 1, 2}, kNone}, {{0, 1, 2}, kNone}, {{0, 1, 0}, {0, 0, 0}}}));
    // Skipped faces use up no index, so the third triangle kept has index 2.
    EXPECT_EQ(mesh->triangles[2]->triangleIndex, 2);
    std::istringstream lines(err);
    std::string line;
    // This local list of printed lines hides the fixture's member of the same name for the rest of
    // the test.
    std::vector<std::string> messages;
    while (std::getline(lines, line))
        if (line.find("skipped") != std::string::npos || line.find("kept") != std::string::npos)
            messages.push_back(line);
    const std::vector<int> badLines = {5, 6, 7, 8, 9, 10, 11, 12, 14};
    ASSERT_EQ(messages.size(), badLines.size()) << err;
    for (size_t i = 0; i < badLines.size(); ++i)
        EXPECT_EQ(messages[i].rfind(path + ":" + std::to_string(badLines[i]) + ":", 0), 0u)
            << messages[i];
}

TEST_F(ObjReader, ForwardReferencesWithinTheFileAreKept) {
    // Positive indices are checked against all the vertices of the file and not against those read
    // so far, so a face may come first.
    auto mesh = loadText("f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n");
    EXPECT_EQ(mesh->triangles.size(), 1u);
    EXPECT_EQ(err.find("skipped"), std::string::npos);
}

TEST_F(ObjReader, RelativeIndicesCountFromTheLastVertexSoFar) {
    // The same face text gives different triangles because negative indices are resolved where
    // they stand: after three vertices -1 is 3 - 1 = 2, after six it is 6 - 1 = 5.
    auto mesh = loadText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\n"
                         "v 0 0 1\nv 1 0 1\nv 0 1 1\nf -1 -2 -3\n");
    EXPECT_EQ(indicesOf(*mesh),
              (std::vector<TriangleIndices>{{{2, 1, 0}, kNone}, {{5, 4, 3}, kNone}}));
}

TEST_F(ObjReader, LongLinesAreReadInFull) {
    std::string longFace = "f 1 2 3 4";
    // Four corners and 200 more make 204, and a fan has two triangles fewer than corners.
    for (int i = 0; i < 200; ++i)
        longFace += " 1";
    write("lib.mtl", "# " + std::string(5000, 'x') + "\nnewmtl red\n");
    // The wide gaps come after the numbers of a vertex and before the library's name, so both
    // lines must be read past 300 spaces.
    auto mesh = loadText("# " + std::string(100000, '-') + "\n" + "v 0 0 0 " +
                         std::string(300, ' ') + "\n" +
                         "v 1 0 0\nv 1 1 0\nv 0 1 0\n"
                         "mtllib " +
                         std::string(300, ' ') +
                         "lib.mtl\n"
                         "usemtl red\n" +
                         longFace + "\n");
    EXPECT_EQ(mesh->vertices.size(), 4u);
    // The face's 204 corners make a fan of 202 triangles, all from corner 1.
    std::vector<TriangleIndices> fan = {{{0, 1, 2}, kNone}, {{0, 2, 3}, kNone}, {{0, 3, 0}, kNone}};
    // The remaining corners all name vertex 1, so these triangles have no area; the reader keeps
    // them and does not merge or drop repeated corners.
    for (int i = 0; i < 199; ++i)
        fan.push_back({{0, 0, 0}, kNone});
    EXPECT_EQ(indicesOf(*mesh), fan);
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(mesh->getShader(1), shaders[0]);
}

TEST_F(ObjReader, WindowsLineEndsAndAMissingFinalLineEnd) {
    write("lib.mtl", "newmtl red\r\nKd 1 0 0\r\n");
    auto mesh = loadText("mtllib lib.mtl\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\n"
                         "usemtl red\r\n\r\nf 1 2 3");
    EXPECT_EQ(mesh->vertices.size(), 3u);
    ASSERT_EQ(mesh->triangles.size(), 1u);
    ASSERT_EQ(shaders.size(), 1u);
    // A carriage return left on a name would keep lib.mtl from opening or red from being found;
    // this check and the next would show it.
    EXPECT_EQ(std::string(err).find("could not read"), std::string::npos) << err;
    EXPECT_EQ(mesh->getShader(0), shaders[0]);
}

TEST_F(ObjReader, StreamEntryReadsLikeTheFile) {
    std::istringstream text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The name passed with the stream appears in the messages; no file of that name is written.
    auto mesh = loadStream(text, "inline.obj");
    EXPECT_EQ(mesh->triangles.size(), 1u);
    EXPECT_EQ(err, " reading inline.obj\n reading inline.obj\n");
    EXPECT_EQ(countOf(out, "vertices:        "), "3");
}

// What real exporters write and the reader once lost: faces of more corners,
// several libraries on one line, tabs after keywords, corners of mixed forms,
// faces with good vertices and bad normals. Each row gives the file, the
// triangles it must make and the messages it must give (file:line: prefix
// left out).
TEST_F(ObjReader, ExportersFilesAreReadWithoutLosingGeometry) {
    // Each library holds one material with its own colour, so the diffuse colour alone tells which
    // library and name a triangle got.
    write("a.mtl", "newmtl red\nKd 1 0 0\n");
    write("b.mtl", "newmtl blue\nKd 0 0 1\n");
    write("my lib.mtl", "newmtl green\nKd 0 1 0\n");
    // Six vertices and two normals come before the faces that use this text, so a vertex index
    // from 7 or a normal index from 3 is out of range.
    const std::string four = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nv 2 2 0\n"
                             "vn 0 0 1\nvn 0 1 0\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<TriangleIndices> triangles;
        std::vector<std::string> messages;  ///< the error stream's lines after the progress
        std::vector<std::string> materials; ///< diffuse colour of each triangle's material
    };
    // Normals are decided for each triangle: in "f 1//1 2/5 3//2 4/6/1" corner 2 has none, so the
    // first triangle goes without, while corners 1, 3 and 4 give the second one normals 0, 1, 0.
    // When normals 7 and 9 are both bad, the message names only the first. A bad vertex outweighs
    // a bad normal: with normal 7 at the second corner and vertex 9 at the fourth, the face is
    // skipped and the message names vertex 9.
    const Case cases[] = {
        {"hexagon with normals: a fan from the first corner",
         four + "f 1//1 2//2 3//1 4//2 5//1 6//2\n",
         {{{0, 1, 2}, {0, 1, 0}},
          {{0, 2, 3}, {0, 0, 1}},
          {{0, 3, 4}, {0, 1, 0}},
          {{0, 4, 5}, {0, 0, 1}}},
         {},
         {}},
        {"every library on an mtllib line, in order",
         "mtllib a.mtl b.mtl\n" + four + "usemtl blue\nf 1 2 3\nusemtl red\nf 1 3 4\n",
         {{{0, 1, 2}, kNone}, {{0, 2, 3}, kNone}},
         {},
         {"0 0 1", "1 0 0"}},
        {"a library name with an escaped space, then a comment",
         "mtllib my\\ lib.mtl # from the exporter\n" + four + "usemtl green\nf 1 2 3\n",
         {{{0, 1, 2}, kNone}},
         {},
         {"0 1 0"}},
        {"tabs after every keyword",
         "mtllib\ta.mtl\nv\t0 0 0\nv\t1 0 0\nv\t0 1 0\nvn\t0 0 1\nusemtl\tred\n"
         "f\t1//1 2//1 3//1\n",
         {{{0, 1, 2}, {0, 0, 0}}},
         {},
         {"1 0 0"}},
        {"the last corner in another form",
         four + "f 1/1/1 2/2/2 3/3/1 4\n",
         {{{0, 1, 2}, {0, 1, 0}}, {{0, 2, 3}, kNone}},
         {},
         {}},
        {"every corner in its own form",
         four + "f 1//1 2/5 3//2 4/6/1\n",
         {{{0, 1, 2}, kNone}, {{0, 2, 3}, {0, 1, 0}}},
         {},
         {}},
        {"empty slots name nothing",
         four + "f 1// 2// 3// 4//\nf 2/2/ 3/3/ 4/4/\n",
         {{{0, 1, 2}, kNone}, {{0, 2, 3}, kNone}, {{1, 2, 3}, kNone}},
         {},
         {}},
        {"a corner that cannot be read skips the face",
         four + "f 1/1/1 2/x 3\n",
         {},
         {"face skipped: no known face form"},
         {}},
        {"good vertices, bad normal index: kept without vertex normals, one message",
         four + "f 1//1 2//7 3//1 4//9\n",
         {{{0, 1, 2}, kNone}, {{0, 2, 3}, kNone}},
         {"face kept without vertex normals: normal index 7 out of range"},
         {}},
        {"a bad normal costs only the triangles at its corner",
         four + "f 1//1 2//2 3//1 4//0\n",
         {{{0, 1, 2}, {0, 1, 0}}, {{0, 2, 3}, kNone}},
         {"face kept without vertex normals: normal index 0 out of range"},
         {}},
        {"a bad vertex index still skips the face",
         four + "f 1//1 2//7 3//1 9//1\n",
         {},
         {"face skipped: vertex index 9 out of range"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = shaders.size();
        auto mesh = loadText(c.text);
        EXPECT_EQ(indicesOf(*mesh), c.triangles);
        std::vector<std::string> messages;
        // this-> is needed because the local list hides the fixture's log.
        for (const Message& m : this->messages.ofKind(Message::Kind::Warning))
            messages.push_back(m.body);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(countOf(out, "faces:           "), std::to_string(c.triangles.size()));
        // An empty list of materials means that the row checks no colours.
        for (std::size_t k = 0; k < c.materials.size(); ++k) {
            // The cast gives null for a missing shader or one of another type, and the next line
            // stops the test before it is used.
            const auto* s = dynamic_cast<const PhongShader*>(mesh->getShader(int(k)));
            ASSERT_NE(s, nullptr) << "triangle " << k;
            std::ostringstream diffuse;
            diffuse << s->diffuse.r << " " << s->diffuse.g << " " << s->diffuse.b;
            EXPECT_EQ(diffuse.str(), c.materials[k]) << "triangle " << k;
        }
        // Frees the materials of this row and then cuts the list back, so that it keeps no
        // pointers to deleted shaders. The mesh still refers to them, so no shader may be asked of
        // it after this point.
        for (std::size_t k = before; k < shaders.size(); ++k)
            delete shaders[k];
        shaders.resize(before);
    }
}

TEST_F(ObjReader, EmptyMeshesSayTheyAreEmpty) {
    // The face names vertices that do not exist, so the mesh ends up with neither vertices nor
    // triangles.
    auto none = loadText("# only a comment\nf 1 2 3\n");
    // find takes the first "min:", so this check relies on out holding the text of the latest load
    // only.
    EXPECT_EQ(out.substr(out.find("min:")), "min:   none (empty mesh)\nmax:   none (empty mesh)\n");
    // One component that is nan or infinite keeps the whole vertex out of the box. With no vertex
    // left the summary gives a different reason than for an empty mesh.
    auto unbounded = loadText("v nan 0 0\nv 0 inf 0\n");
    EXPECT_EQ(out.substr(out.find("min:")),
              "min:   none (no finite vertex)\nmax:   none (no finite vertex)\n");
    // Vertices without faces still have their box.
    auto points = loadText("v 1 2 3\nv -1 0 0\n");
    EXPECT_EQ(out.substr(out.find("min:")), "min:   -1 0 0\nmax:   1 2 3\n");
}

// Public test meshes of exporters and loaders, each of which the reader once
// read with triangles missing: the triangle counts are those of a fan over
// every polygon.
TEST_F(ObjReader, PublicTestMeshesKeepEveryTriangle) {
    struct Case {
        const char* file;
        std::size_t triangles;
        std::size_t keptWithoutNormals; ///< "face kept without vertex normals" messages
    };
    // A polygon of n corners makes n - 2 triangles: 32 quads give 64, a pentagon, a heptagon and
    // an octagon give 3 + 5 + 6 = 14, and a decagon gives 8.
    const Case cases[] = {
        // 32 quads whose normal indices name normals the file does not have.
        {"obj-corpus/tinyobjloader/models/catmark_torus_creases0.obj", 64, 32},
        // A pentagon, a heptagon and an octagon; a decagon.
        {"obj-corpus/tinyobjloader/models/issue-319-002.obj", 14, 0},
        {"obj-corpus/tinyobjloader/models/issue-319-003.obj", 8, 0},
        {"obj-corpus/trimesh/models/polygonfaces.obj", 3, 0},
        {"obj-corpus/tinyobjloader/models/smoothing-group-two-squares.obj", 3, 2},
        {"obj-corpus/trimesh/models/face_in_group_name_mid_file.obj", 2, 1},
    };
    // Files that are absent are passed over one by one; the test counts as skipped only when none
    // of them was there.
    int found = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path file = sharedDataFile(c.file);
        if (file.empty())
            continue;
        ++found;
        auto mesh = load(file.string());
        EXPECT_EQ(mesh->triangles.size(), c.triangles);
        // The comparison in the loop yields true or false, which adds 1 for a message that starts
        // with these words and 0 for another.
        std::size_t kept = 0;
        for (const Message& m : messages.ofKind(Message::Kind::Warning))
            kept += m.body.rfind("face kept without vertex normals", 0) == 0;
        EXPECT_EQ(kept, c.keptWithoutNormals);
    }
    if (found == 0)
        GTEST_SKIP() << "the shared test meshes are not there";
}

TEST_F(ObjReader, PublicTestMeshesFindTheirLibraries) {
    // 'newmtl<TAB>name<TAB><TAB>' as one exporter writes it.
    const std::filesystem::path fuze = sharedDataFile("obj-corpus/trimesh/models/fuze.obj");
    // One mtllib line naming three libraries, only the last of which exists.
    const std::filesystem::path several =
        sharedDataFile("obj-corpus/tinyobjloader/models/mtllib-multiple-files-issue-112.obj");
    if (fuze.empty() || several.empty())
        GTEST_SKIP() << "the shared test meshes are not there";
    auto a = load(fuze.string());
    ASSERT_EQ(a->materials.size(), 1u);
    EXPECT_EQ(a->materials[0].firstTriangle, 0);
    // The single run starts at triangle 0, so a triangle far into the mesh must have its material,
    // which is the last one appended so far.
    EXPECT_EQ(a->getShader(999), shaders.back());

    auto b = load(several.string());
    // Both missing libraries are reported, and neither keeps the reader from going on to the third
    // name on the line.
    EXPECT_NE(err.find("could not read invalid-file-aaa.mtl\n"), std::string::npos) << err;
    EXPECT_NE(err.find("could not read invalid-file-bbb.mtl\n"), std::string::npos) << err;
    ASSERT_EQ(b->materials.size(), 1u) << err;
    // The second load appended to the same list, so its last element now belongs to this mesh and
    // no longer to the first.
    EXPECT_EQ(b->getShader(0), shaders.back());
}
