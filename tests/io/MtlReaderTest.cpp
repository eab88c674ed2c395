#include "io/ReaderFixture.h"
#include "render/PhongShader.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

PhongShader* phong(Shader* s) {
    return static_cast<PhongShader*>(s);
}

} // namespace

class MtlReader : public ReaderFixture {
protected:
    std::list<TriangleSoup::MaterialNode> names;

    void read(const std::string& text) { loadMtl(write("lib.mtl", text), names); }
};

TEST_F(MtlReader, MaterialsAreAppendedInFileOrderWithTheirNames) {
    PhongShader existing;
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
    EXPECT_EQ(b->shininess, 0.10000000149011612);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, " reading Materials " + (dir / "lib.mtl").string() + "\n");
}

TEST_F(MtlReader, NewMaterialStartValues) {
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
        const size_t before = shaders.size();
        // The rule applies both when the next material starts and at the end.
        read(std::string("newmtl first\n") + c.lines + "newmtl last\n" + c.lines);
        ASSERT_EQ(shaders.size(), before + 2);
        EXPECT_EQ(phong(shaders[before])->refractive, c.refractive);
        EXPECT_EQ(phong(shaders[before + 1])->refractive, c.refractive);
    }
}

TEST_F(MtlReader, LinesThatDoNotStartAtColumnZeroOrBeforeAMaterialAreIgnored) {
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
    EXPECT_EQ(m->diffuse, Color3(1, 0.5, 0.5));
    EXPECT_EQ(m->ambient, Color3(0.25, 0, 0));
    EXPECT_EQ(m->shininess, 7.0);
    EXPECT_EQ(m->refractive, Color3(0, 0, 0));
    EXPECT_EQ(m->refractiveIndex, 1.0);
}

TEST_F(MtlReader, UnopenableLibraryAddsNothing) {
    const std::string path = (dir / "none.mtl").string();
    loadMtl(path, names);
    EXPECT_EQ(err, "could not read " + path + "\n reading Materials " + path + "\n");
    EXPECT_TRUE(shaders.empty());
    EXPECT_TRUE(names.empty());
}

TEST_F(MtlReader, LongLinesCrLfAndLongNames) {
    const std::string longName(2000, 'n');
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
    EXPECT_EQ(std::string(names.front().name), longName.substr(0, 1023));
    EXPECT_STREQ(names.back().name, "tail");
}
