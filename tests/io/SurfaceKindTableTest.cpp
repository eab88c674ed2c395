// The surface-kind table against what reads it: for every row, an element
// written from the row's own attribute list loads into one surface with its
// material and passes the scene check without a finding, and each attribute
// the row requires is one the loader insists on and the check knows.

#include "io/SurfaceKindTable.h"

#include "io/SceneCheck.h"
#include "io/SceneFixture.h"
#include "scene/Surface.h"
#include "scene/TriangleSoup.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using Row = SurfaceKindTable::Row;
using ValueType = SurfaceKindTable::ValueType;

/// What each row needs beside its element: a material at id 0, and a camera
/// on the side of the planes that their normals point to.
const std::string kHead = "<scene>\n<camera pos='0 0 5' dir='0 0 0' up='0 1 0' focallength='1' "
                          "window='-1 -1 1 1'/>\n<materials>" +
                          phong(0) + "</materials>\n<geometry>\n";
const std::string kTail = "</geometry>\n</scene>\n";

class SurfaceKindTableTest : public SceneFixture {
protected:
    /// A value of `type` for the k-th attribute of that type: vectors that
    /// span a plane (pos, pos1, pos2 of a board; pos and normal of a plane),
    /// one material reference that resolves, a mesh file in the temp folder.
    std::string value(ValueType type, int k) {
        static const char* const kVectors[] = {"0 0 0", "1 0 0", "0 1 0", "0 0 1"};
        switch (type) {
        case ValueType::Vector:
        case ValueType::Colour:
            return kVectors[k % 4];
        case ValueType::Number:
            return "0.5";
        case ValueType::Integer:
            return "1";
        case ValueType::Material:
            return "0";
        case ValueType::Text:
            return "text";
        case ValueType::FileName:
            return write("tetra.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                      "f 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n");
        }
        return {};
    }

    /// The row's surface element with every required attribute but `left`
    /// (null: all), `misspelt` written with a letter more.
    std::string element(const Row& row, const char* left = nullptr,
                        const char* misspelt = nullptr) {
        std::string attributes;
        int ofType[8] = {};
        for (const SurfaceKindTable::Attribute& a : row.attributes) {
            const std::string v = value(a.type, ofType[int(a.type)]++);
            if (a.optional || (left && std::strcmp(a.name, left) == 0))
                continue;
            std::string name = a.name;
            if (misspelt && name == misspelt)
                name += "x";
            attributes += " " + name + "='" + v + "'";
        }
        return std::string("<surface type='") + row.xmlName + "'><" + row.xmlName + attributes +
               "/></surface>\n";
    }

    int warnings() const {
        return int(
            std::count_if(messages.messages().begin(), messages.messages().end(),
                          [](const Message& m) { return m.kind == Message::Kind::Warning; }));
    }

    std::vector<Message> check(const std::string& text) {
        const std::string path = (dir / "scene.xml").string();
        return SceneCheck::checkText(text, path.c_str(), tracer, scene, shaders, &messages)
            .findings;
    }
};

} // namespace

TEST_F(SurfaceKindTableTest, EveryRowHasItsBuildAndCheckAndDistinctNames) {
    std::set<std::string> kinds;
    std::set<SurfaceKind> surfaceKinds;
    for (const Row& row : SurfaceKindTable::rows()) {
        SCOPED_TRACE(row.xmlName);
        EXPECT_TRUE(kinds.insert(row.xmlName).second);
        EXPECT_TRUE(surfaceKinds.insert(row.kind).second);
        EXPECT_NE(row.build, nullptr);
        EXPECT_NE(row.check, nullptr);
        EXPECT_EQ(SurfaceKindTable::find(row.xmlName), &row);
        std::set<std::string> names;
        bool material = false;
        for (const SurfaceKindTable::Attribute& a : row.attributes) {
            EXPECT_TRUE(names.insert(a.name).second) << a.name;
            material = material || a.type == ValueType::Material;
        }
        // No surface reaches a render without a material.
        EXPECT_TRUE(material);
    }
    EXPECT_EQ(kinds.size(), 8u);
    // Types compare byte for byte, case included.
    EXPECT_EQ(SurfaceKindTable::find("Sphere"), nullptr);
    EXPECT_EQ(SurfaceKindTable::find(nullptr), nullptr);
}

TEST_F(SurfaceKindTableTest, EveryRowLoadsFromItsOwnAttributesAndPassesTheCheck) {
    for (const Row& row : SurfaceKindTable::rows()) {
        SCOPED_TRACE(row.xmlName);
        const std::string text = kHead + element(row) + kTail;
        loadText(text);
        ASSERT_TRUE(status.ok);
        EXPECT_EQ(warnings(), 0);
        ASSERT_EQ(scene.elements.size(), 1u);
        EXPECT_EQ(scene.elements[0].type, row.xmlName);
        ASSERT_FALSE(scene.surfaces.empty());
        for (const auto& s : scene.surfaces)
            EXPECT_EQ(s->kind(), row.kind);
        // A mesh's triangles take their mesh's material.
        if (!scene.triangleSoups.empty())
            EXPECT_EQ(scene.triangleSoups[0]->defaultShader, shaders[0]);
        else
            EXPECT_EQ(scene.surfaces[0]->getShader(), shaders[0]);
        EXPECT_TRUE(check(text).empty()) << check(text).front().text;
    }
}

TEST_F(SurfaceKindTableTest, EveryRequiredAttributeIsInsistedOnAndKnownToTheCheck) {
    for (const Row& row : SurfaceKindTable::rows())
        for (const SurfaceKindTable::Attribute& a : row.attributes) {
            if (a.optional)
                continue;
            SCOPED_TRACE(std::string(row.xmlName) + " " + a.name);
            loadText(kHead + element(row, a.name) + kTail);
            EXPECT_TRUE(scene.surfaces.empty());
            EXPECT_NE(err.find(std::string("attribute '") + a.name + "' is missing"),
                      std::string::npos)
                << err;
            // Written with a letter more, the check names what it stands for.
            const std::vector<Message> found = check(kHead + element(row, nullptr, a.name) + kTail);
            const std::string expected = std::string("(did you mean '") + a.name + "'?)";
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Message& m) {
                return m.body.find(expected) != std::string::npos;
            }));
        }
}

TEST_F(SurfaceKindTableTest, EveryMaterialReferenceMustNameAMaterial) {
    for (const Row& row : SurfaceKindTable::rows())
        for (const SurfaceKindTable::Attribute& a : row.attributes) {
            if (a.type != ValueType::Material)
                continue;
            SCOPED_TRACE(std::string(row.xmlName) + " " + a.name);
            std::string text = element(row);
            const std::string written = std::string(a.name) + "='0'";
            text.replace(text.find(written), written.size(), std::string(a.name) + "='7'");
            loadText(kHead + text + kTail);
            EXPECT_TRUE(scene.surfaces.empty());
            EXPECT_NE(err.find(std::string("attribute '") + a.name + "' = 7 names no material"),
                      std::string::npos)
                << err;
        }
}
