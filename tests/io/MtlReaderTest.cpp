/*
 * Reads small MTL libraries and checks the materials, names and messages that come out. A read
 * appends to two collections, the shader table and the names list, whose nodes point at the
 * shaders they name; both keep growing over several reads in one test, so the tests note the
 * earlier size or clear the names. Much of the checking concerns transparency, where the classic
 * and the standard reading give different weights and indices for the same lines.
 */
#include "io/Message.h"
#include "io/ReaderFixture.h"
#include "render/PhongShader.h"
#include "support/SharedData.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The cast is unchecked, so it may be used only on entries that really are PhongShader objects.
PhongShader* phong(Shader* s) {
    return static_cast<PhongShader*>(s);
}

} // namespace

class MtlReader : public ReaderFixture {
protected:
    std::list<TriangleSoup::MaterialNode> names;

    // Each call overwrites the same lib.mtl, while names and shaders keep what earlier calls
    // added.
    void read(const std::string& text) { loadMtl(write("lib.mtl", text), names); }
};

TEST_F(MtlReader, MaterialsAreAppendedInFileOrderWithTheirNames) {
    PhongShader existing;
    // One entry already in the table pushes the library's materials to places 1 and 2, so a reader
    // that replaced the table or counted from its start would fail here.
    shaders.push_back(new PhongShader(existing));
    read("# two materials\n"
         "newmtl a\nKd 1 0 0\n"
         "newmtl b\nKd 0 1 0\nKa 0.25 0.5 0.75\nKs 1 1 0\nNs 0.1\n");
    ASSERT_EQ(shaders.size(), 3u);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names.front().name, "a");
    EXPECT_STREQ(names.back().name, "b");
    EXPECT_EQ(names.front().shader, shaders[1]);
    EXPECT_EQ(names.back().shader, shaders[2]);
    EXPECT_EQ(phong(shaders[1])->diffuse, Color3(1, 0, 0));
    const PhongShader* b = phong(shaders[2]);
    EXPECT_EQ(b->diffuse, Color3(0, 1, 0));
    EXPECT_EQ(b->ambient, Color3(0.25, 0.5, 0.75));
    EXPECT_EQ(b->specular, Color3(1, 1, 0));
    // This is 0.1 rounded to float and widened to double: the reader takes numbers in as floats,
    // and a plain 0.1 would not compare equal.
    EXPECT_EQ(b->shininess, 0.10000000149011612);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, " reading Materials " + (dir / "lib.mtl").string() + "\n");
}

TEST_F(MtlReader, NewMaterialStartValues) {
    // With no value lines, what remains is what a material holds before anything is read into it.
    read("newmtl plain\n");
    ASSERT_EQ(shaders.size(), 1u);
    const PhongShader* s = phong(shaders[0]);
    EXPECT_EQ(s->ambient, Color3(0, 0, 0));
    EXPECT_EQ(s->specular, Color3(0, 0, 0));
    EXPECT_EQ(s->refractive, Color3(0, 0, 0));
    EXPECT_EQ(s->refractiveIndex, 1.0);
    EXPECT_EQ(s->diffuse, Color3(0, 0, 0));
    EXPECT_EQ(s->shininess, 0.0);
}

TEST_F(MtlReader, IndexWithoutTransparencyMakesAMaterialTransparent) {
    struct Case {
        const char* lines;
        Color3 refractive;
    };
    // When the weight is still 0 at the end of a material and the index is not 1, the weight
    // becomes 1. So "d 0" after "Ni 1.5" counts as no transparency given, "Tr 0.25" is kept, and
    // nan passes as an index other than 1.
    const Case cases[] = {
        {"Ni 1.5\n", {1, 1, 1}},
        {"Ni 1.5\nd 0\n", {1, 1, 1}},
        {"Ni 1.5\nTr 0.25\n", {0.25, 0.25, 0.25}},
        {"Ni 1\nd 0.5\n", {0.5, 0.5, 0.5}},
        {"d 1\n", {1, 1, 1}},
        {"Tr 1\n", {1, 1, 1}},
        {"Ni nan\n", {1, 1, 1}},
        {"Ni 1\n", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The table is not emptied between cases, so each pair is found from the size before its
        // read.
        const size_t before = shaders.size();
        // The rule applies both when the next material starts and at the end.
        read(std::string("newmtl first\n") + c.lines + "newmtl last\n" + c.lines);
        ASSERT_EQ(shaders.size(), before + 2);
        EXPECT_EQ(phong(shaders[before])->refractive, c.refractive);
        EXPECT_EQ(phong(shaders[before + 1])->refractive, c.refractive);
    }
}

TEST_F(MtlReader, LinesThatDoNotStartAtColumnZeroOrBeforeAMaterialAreIgnored) {
    // Ka comes before any material and is dropped, as are the indented Kd lines. The two nameless
    // newmtl lines leave m open, which is why Ks still reaches it.
    read("Ka 1 1 1\n"
         "newmtl m\n"
         " Kd 1 1 1\n"
         "\tKd 1 1 1\n"
         "map_Kd tex.png\n"
         "newmtl\n"    // no name: not a new material
         "newmtl   \n" // blank name: likewise
         "Ks 0.5 0.5 0.5\n");
    ASSERT_EQ(shaders.size(), 1u);
    ASSERT_EQ(names.size(), 1u);
    const PhongShader* m = phong(shaders[0]);
    EXPECT_EQ(m->ambient, Color3(0, 0, 0));
    EXPECT_EQ(m->diffuse, Color3(0, 0, 0));
    EXPECT_EQ(m->specular, Color3(0.5, 0.5, 0.5));
}

TEST_F(MtlReader, ShortValueLinesLeaveUnreadFieldsUnchanged) {
    read("newmtl m\nKd 0.5 0.5 0.5\nKd 1\nKa 0.25 x 1\nNs\nNs 7\nNs nope\nTr\nNi -\n");
    ASSERT_EQ(shaders.size(), 1u);
    const PhongShader* m = phong(shaders[0]);
    // "Kd 1" replaces the red part only, so green and blue keep 0.5 from the line before.
    EXPECT_EQ(m->diffuse, Color3(1, 0.5, 0.5));
    // Reading stops at the x: the 1 after it is not used, and green and blue stay at 0.
    EXPECT_EQ(m->ambient, Color3(0.25, 0, 0));
    // Neither the empty Ns before it nor the unreadable one after it disturbs the 7.
    EXPECT_EQ(m->shininess, 7.0);
    EXPECT_EQ(m->refractive, Color3(0, 0, 0));
    EXPECT_EQ(m->refractiveIndex, 1.0);
}

TEST_F(MtlReader, UnopenableLibraryAddsNothing) {
    const std::string path = (dir / "none.mtl").string();
    loadMtl(path, names);
    // The failure is reported before the progress line, and the progress line appears even though
    // nothing could be read.
    EXPECT_EQ(err, "could not read " + path + "\n reading Materials " + path + "\n");
    EXPECT_TRUE(shaders.empty());
    EXPECT_TRUE(names.empty());
}

TEST_F(MtlReader, LongLinesCrLfAndLongNames) {
    const std::string longName(2000, 'n');
    // The long comment, the 400 blanks before the numbers and the missing newline at the end must
    // neither split a line nor lose one.
    read("# " + std::string(10000, '#') +
         "\r\n"
         "newmtl " +
         longName +
         "\r\n"
         "Kd " +
         std::string(400, ' ') +
         "0 0 1\r\n"
         "newmtl tail\r\n"
         "Kd 1 1 1");
    ASSERT_EQ(shaders.size(), 2u);
    EXPECT_EQ(phong(shaders[0])->diffuse, Color3(0, 0, 1));
    EXPECT_EQ(phong(shaders[1])->diffuse, Color3(1, 1, 1));
    // A name is cut to its first 1023 characters, and the rest of the line is not taken for
    // anything else.
    EXPECT_EQ(std::string(names.front().name), longName.substr(0, 1023));
    // An exact match, so the carriage return has not become part of the name.
    EXPECT_STREQ(names.back().name, "tail");
}

// The two readings of transparency, tabs after keywords, and the warning the
// classic reading gives when it has made glass of what exporters mean as
// opaque. Each row is one library of one material (or two).
TEST_F(MtlReader, ClassicAndStandardReadingsOfTransparency) {
    using Mtl = MeshReadOptions::Mtl;
    struct Case {
        const char* name;
        Mtl mtl;
        std::string lines; ///< after "newmtl m\n"
        Color3 refractive;
        double index;
        const char* warning; ///< the library's warning after "FILE:2: ", or null
    };
    const char* const dOne = "the classic MTL reading makes 'm' (d 1) fully transparent; if this "
                             "library writes d as opacity (d 1 = opaque), as exporters do, give "
                             "its meshfile element mtl=\"standard\"";
    const char* const niAlone =
        "the classic MTL reading makes 'm' (an Ni without transparency) fully transparent; if "
        "this library writes d as opacity (d 1 = opaque), as exporters do, give its meshfile "
        "element mtl=\"standard\"";
    // Under the standard reading the weight is 1 - d, so d 0.25 gives 0.75, and d 0.75 gives 0.25
    // even after Tr 0.5. An opaque material ends with index 1 whatever Ni says, as the row with Ni
    // 1.45 and d 1 shows.
    const Case cases[] = {
        // Classic: d and Tr alike are the refractive weight; an index alone is glass.
        {"classic d 1", Mtl::Classic, "d 1\n", {1, 1, 1}, 1, dOne},
        {"classic d 1 and an index", Mtl::Classic, "Ni 1.45\nd 1\n", {1, 1, 1}, 1.45, dOne},
        {"classic Ni alone", Mtl::Classic, "Ni 1.5\n", {1, 1, 1}, 1.5, niAlone},
        {"classic Tr 1 is meant as it reads", Mtl::Classic, "Tr 1\n", {1, 1, 1}, 1, nullptr},
        {"classic d 0.25", Mtl::Classic, "d 0.25\n", {0.25, 0.25, 0.25}, 1, nullptr},
        {"classic d 1 then Tr 0.5", Mtl::Classic, "d 1\nTr 0.5\n", {0.5, 0.5, 0.5}, 1, nullptr},
        // Standard: d is opacity, Tr transparency, d first; Ni for transparent ones.
        {"standard d 1 is opaque", Mtl::Standard, "Ni 1.45\nd 1\n", {0, 0, 0}, 1, nullptr},
        {"standard d 0.25", Mtl::Standard, "Ni 1.5\nd 0.25\n", {0.75, 0.75, 0.75}, 1.5, nullptr},
        {"standard Tr 0.5", Mtl::Standard, "Ni 1.5\nTr 0.5\n", {0.5, 0.5, 0.5}, 1.5, nullptr},
        {"standard d wins over Tr",
         Mtl::Standard,
         "Tr 0.5\nd 0.75\n",
         {0.25, 0.25, 0.25},
         1,
         nullptr},
        {"standard Ni alone is opaque", Mtl::Standard, "Ni 1.5\n", {0, 0, 0}, 1, nullptr},
        {"standard unreadable d", Mtl::Standard, "d x\nTr 0.5\n", {0.5, 0.5, 0.5}, 1, nullptr},
        // A tab after a keyword counts as the space in either reading.
        {"tab after d", Mtl::Standard, "d\t0\nNi\t1.5\n", {1, 1, 1}, 1.5, nullptr},
        {"tab after Tr", Mtl::Classic, "Tr\t0.5\n", {0.5, 0.5, 0.5}, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("lib.mtl", "newmtl m\n" + c.lines);
        // Only the names are cleared; the shaders stay, so the material just read is the last one
        // in the table.
        names.clear();
        const std::size_t before = shaders.size();
        MeshReadOptions o = options();
        o.mtl = c.mtl;
        // Called directly, not through the fixture's loadMtl, because the reading to use has to be
        // passed in the options.
        TriangleSoup::loadMaterials(path.c_str(), &shaders, &names, o);
        ASSERT_EQ(shaders.size(), before + 1);
        const PhongShader* m = phong(shaders.back());
        EXPECT_EQ(m->refractive, c.refractive);
        // The index passes through float as well: 1.45 has no exact float, so the expected value
        // is rounded the same way.
        EXPECT_EQ(m->refractiveIndex, double(float(c.index)));
        // Several rows warn, yet each expects exactly one warning, so messages must hold only what
        // this row's read produced.
        const std::vector<Message> warnings = messages.ofKind(Message::Kind::Warning);
        if (c.warning) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].text, path + ":1:1: " + c.warning + "\n");
        } else {
            // The streamed text is evaluated only when the check fails, so warnings[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(warnings.empty()) << warnings[0].text;
        }
    }
}

TEST_F(MtlReader, OneWarningPerLibraryNamesUpToThreeMaterials) {
    // Four of the five materials turn transparent: glass, a and b are named and c is the "1 more".
    // The plain one has neither d nor Ni and is not counted.
    read("newmtl glass\nNi 1.5\nnewmtl plain\nKd 1 1 1\n"
         "newmtl a\nd 1\nnewmtl b\nd 1\nnewmtl c\nd 1\n");
    const std::vector<Message> warnings = messages.ofKind(Message::Kind::Warning);
    ASSERT_EQ(warnings.size(), 1u) << err;
    EXPECT_EQ(warnings[0].line, 1);
    const std::string start = "the classic MTL reading makes 'glass' (an Ni without "
                              "transparency), 'a' (d 1), 'b' (d 1) and 1 more fully transparent";
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // message and leaves its advice unchecked.
    EXPECT_EQ(warnings[0].body.rfind(start, 0), 0u) << warnings[0].body;
}

TEST_F(MtlReader, TabsAfterKeywordsAsExportersWriteThem) {
    // The tabs after the name must be stripped as well, or the name would not equal "painted".
    read("newmtl\tpainted\t\t\nKd\t1 0 0\nKa\t0.5 0.5 0.5\nKs\t1 1 1\nNs\t10\n");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names.front().name, "painted");
    const PhongShader* m = phong(shaders[0]);
    EXPECT_EQ(m->diffuse, Color3(1, 0, 0));
    EXPECT_EQ(m->ambient, Color3(0.5, 0.5, 0.5));
    EXPECT_EQ(m->specular, Color3(1, 1, 1));
    EXPECT_EQ(m->shininess, 10.0);
}

// A cube as a common modelling tool exports it: d 1 (opaque) and Ni 1.45.
TEST_F(MtlReader, ExportedCubeIsGlassOnlyUnderTheClassicReading) {
    const std::filesystem::path box = sharedDataFile("obj-corpus/trimesh/models/box.mtl");
    // An empty path means the shared data is absent, and the test is then skipped, not failed.
    if (box.empty())
        GTEST_SKIP() << "the shared test meshes are not there";
    loadMtl(box.string(), names);
    ASSERT_EQ(shaders.size(), 2u);
    EXPECT_EQ(phong(shaders[0])->refractive, Color3(1, 1, 1));
    EXPECT_EQ(messages.ofKind(Message::Kind::Warning).size(), 1u) << err;

    // The shaders are kept, so the second read puts its two materials at places 2 and 3.
    names.clear();
    MeshReadOptions standard = options();
    standard.mtl = MeshReadOptions::Mtl::Standard;
    TriangleSoup::loadMaterials(box.string().c_str(), &shaders, &names, standard);
    ASSERT_EQ(shaders.size(), 4u);
    for (std::size_t k = 2; k < 4; ++k) {
        EXPECT_EQ(phong(shaders[k])->refractive, Color3(0, 0, 0));
        EXPECT_EQ(phong(shaders[k])->refractiveIndex, 1.0);
        // 0.8 is not exact in binary; the file's value went through float, so the expected one
        // must do so too.
        EXPECT_EQ(phong(shaders[k])->diffuse, Color3(double(0.8f), double(0.8f), double(0.8f)));
    }
    // The classic read left one warning behind it, so an empty list here means that messages now
    // covers the second read alone.
    EXPECT_TRUE(messages.ofKind(Message::Kind::Warning).empty());
}
