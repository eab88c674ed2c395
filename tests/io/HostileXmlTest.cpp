// Hostile scene files, through the XML layer and the loader: extreme nesting and
// attribute counts, DTD entities, other encodings, files that are no text,
// numbers that are not finite, absurd ids and very many surfaces. Each gives
// either the failure report or a loaded scene, with warnings where the loader
// gives them, and no crash, hang or allocation out of proportion to the file.

#include "accel/AcceleratorFactory.h"
#include "io/MessageLog.h"
#include "io/NumberReader.h"
#include "io/SceneFixture.h"
#include "io/SceneLoader.h"
#include "io/XmlDocument.h"
#include "render/PhongShader.h"
#include "render/Raytracer.h"
#include "scene/Checkerboard.h"
#include "scene/Sphere.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace {

const char* const kMaterial =
    "<material id='0' type='phong' ambient='0.1 0.1 0.1' specular='0 0 0' refractive='0 0 0'"
    " refractiveIndex='1' diffuse='0.5 0.5 0.5' shininess='10'/>";

/// A scene file in a private temp folder, loaded with what it says kept.
class HostileXml : public SceneFixture {
protected:
    /// Writes `bytes` as the file scene.xml and loads that file.
    const SceneLoadStatus& loadBytes(const std::string& bytes) {
        return load(write("scene.xml", bytes));
    }

    /// Renders a small image with every accelerator; each pixel must be traced.
    void renderEveryWay() {
        for (const AcceleratorFactory::Entry& accelerator : AcceleratorFactory::entries()) {
            const AcceleratorType type = accelerator.type;
            const QRgb untouched = qRgb(1, 2, 3);
            QImage image(6, 4, QImage::Format_RGB32);
            image.fill(untouched);
            tracer.render(&scene, 4, &image, RENDER_TIMED, type);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ASSERT_NE(image.pixel(x, y), untouched) << "accelerator " << type;
        }
    }
};

std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

} // namespace

TEST_F(HostileXml, NestingOneHundredThousandDeepLoads) {
    constexpr int kDepth = 100000;
    std::string text = "<scene><camera pos='1 2 3'/>";
    for (int k = 0; k < kDepth; ++k)
        text += "<deep>";
    for (int k = 0; k < kDepth; ++k)
        text += "</deep>";
    ASSERT_TRUE(loadBytes(text + "</scene>").ok);
    EXPECT_EQ(tracer.camera.position, Vec3(1, 2, 3));

    // The scene left open: the report points at its start tag.
    const SceneLoadStatus broken = loadBytes(text);
    ASSERT_FALSE(broken.ok);
    EXPECT_NE(broken.report.find("Error: Unmatched end tag\nAt line 1, column 1.\n"),
              std::string::npos)
        << broken.report;
}

// About a second in a release build: 10 million attributes are 50 MB of file and
// about half a gigabyte of tree (some 50 bytes per attribute), which is the
// price of holding the document, not a growth beyond it.
TEST_F(HostileXml, TenMillionAttributesLoadInLinearTimeAndMemory) {
    constexpr int kPairs = 5000000;
    std::string text = "<scene>\n<camera";
    text.reserve(std::size_t(kPairs) * 7 + 200);
    // Half with values, half without (old files' valueless form): both paths.
    for (int k = 0; k < kPairs; ++k)
        text += " a='' b";
    text += " pos='1 2 3' focallength='2.5'/>\n<lights><light type='pointLight' position='0 0 0'"
            " colour/></lights>\n</scene>\n";
    ASSERT_TRUE(loadBytes(text).ok);
    EXPECT_EQ(tracer.camera.position, Vec3(1, 2, 3));
    EXPECT_EQ(tracer.camera.focalLength, 2.5);
    // Positions still point at the right place past millions of valueless marks.
    EXPECT_NE(err.find(" line 3, column 9: light at line 3 (pointLight): attribute 'color'"),
              std::string::npos)
        << err;
}

TEST_F(HostileXml, DoctypeEntitiesAreNeverExpanded) {
    const std::string laughs = "<!DOCTYPE scene [\n"
                               " <!ENTITY lol 'lol'>\n"
                               " <!ENTITY lol2 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>\n"
                               " <!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>\n"
                               " <!ENTITY file SYSTEM '/etc/passwd'>\n"
                               "]>\n";
    // Declared but unused: skipped whole, the scene loads.
    ASSERT_TRUE(loadBytes(laughs + "<scene><camera pos='1 2 3'/></scene>").ok);
    EXPECT_EQ(tracer.camera.position, Vec3(1, 2, 3));
    // Used: an entity the reader does not know, wherever it stands.
    const struct {
        std::string body;
        int column;
    } uses[] = {{"<scene><camera pos='&lol3;'/></scene>", 21},
                {"<scene>&file;</scene>", 8},
                {"<scene><camera pos='&lol;'/></scene>", 21}};
    for (const auto& use : uses) {
        const SceneLoadStatus status = loadBytes(laughs + use.body);
        ASSERT_FALSE(status.ok) << use.body;
        EXPECT_NE(status.report.find("\nError: Unknown character entity\nAt line 7, column " +
                                     std::to_string(use.column) + ".\n"),
                  std::string::npos)
            << status.report;
    }
}

TEST_F(HostileXml, Utf16FilesWithByteOrderMarkLoadAndBrokenOnesAreReported) {
    const std::string text = "<?xml version='1.0' encoding='UTF-16'?>\n<scene>"
                             "<camera pos='1 2 3'/><materials>" +
                             std::string(kMaterial) +
                             "<background color='0 0 1'/></materials>"
                             "<geometry><surface type='sphere'><sphere center='0 0 -3' "
                             "radius='1' materialId='0'/></surface></geometry></scene>\n";
    for (bool bigEndian : {false, true}) {
        ASSERT_TRUE(loadBytes(utf16(text, bigEndian)).ok) << bigEndian;
        EXPECT_EQ(tracer.camera.position, Vec3(1, 2, 3));
        EXPECT_EQ(scene.surfaces.size(), 1u);
        EXPECT_EQ(tracer.backgroundColor, Color3(0, 0, 1));
    }
    // An odd byte count and an unpaired surrogate cannot be converted.
    for (const std::string& bytes :
         {utf16(text, false) + "x", utf16("<scene>", false) + std::string("\x00\xD8", 2) +
                                        utf16("</scene>", false).substr(2)}) {
        const SceneLoadStatus status = loadBytes(bytes);
        ASSERT_FALSE(status.ok);
        EXPECT_NE(
            status.report.find("\nError: unable to convert between UNICODE and MultiByte chars\n"),
            std::string::npos)
            << status.report;
    }
}

TEST_F(HostileXml, FilesThatAreNoTextGiveTheReport) {
    std::mt19937 random(7);
    std::string noise(1 << 16, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + noise.substr(0, 64);
    const std::string nulInside = std::string("<scene>\0</scene>", 16);
    const std::string scenePrefix = "<scene>" + noise + "</scene>";
    for (const std::string& bytes : {noise, png, nulInside, scenePrefix}) {
        const std::string path = write("binary.xml", bytes);
        const SceneLoadStatus status = load(path);
        ASSERT_FALSE(status.ok);
        EXPECT_EQ(status.report.rfind("XML Parsing error inside file '" + path + "'.\nError: ", 0),
                  0u)
            << status.report;
    }
    // Not a regular file at all: as if it were not there.
    for (const std::string& path : {dir.string(), std::string("/dev/zero")}) {
        if (!std::filesystem::exists(path))
            continue;
        const SceneLoadStatus status = load(path);
        ASSERT_FALSE(status.ok);
        EXPECT_EQ(status.report, "XML Parsing error inside file '" + path +
                                     "'.\nError: File not found\nAt line 1, column 1.\n");
    }
}

TEST_F(HostileXml, MeshFilesThatAreNoRegularFileAreReportedNotRead) {
    const std::string fifo = (dir / "mesh.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO would block the open, /dev/zero would never end, a directory reads
    // as nothing: the mesh reader reports each as unreadable and loading goes on.
    std::string text = std::string("<scene><materials>") + kMaterial + "</materials><geometry>";
    for (const std::string& name : {fifo, std::string("/dev/zero"), dir.string()})
        text += "<surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' materialId='0'"
                " unitize='1' filename='" +
                name + "'/></surface>";
    ASSERT_TRUE(loadBytes(text + "</geometry></scene>").ok);
    EXPECT_EQ(scene.triangleSoups.size(), 3u);
    for (const std::string& name : {fifo, std::string("/dev/zero"), dir.string()})
        EXPECT_NE(err.find("could not read " + name + "\n"), std::string::npos) << err;
}

TEST_F(HostileXml, NumbersBeyondFloatNanAndNegativeZeroAreTakenAsWrittenAndTraced) {
    ASSERT_TRUE(loadBytes(std::string("<scene><camera pos='0 0 5' dir='-0 -0 -0' up='0 1 0'"
                                      " focallength='-0' window='-1 -1 1 1'/><materials>") +
                          kMaterial +
                          "<background color='nan 1e999 -0'/></materials><geometry>"
                          "<surface type='sphere'><sphere center='0 0 0' radius='1e999'"
                          " materialId='0'/></surface>"
                          "<surface type='sphere'><sphere center='nan 0 0' radius='1'"
                          " materialId='0'/></surface>"
                          "<surface type='sphere'><sphere center='0 0 -1e39' radius='-0'"
                          " materialId='0'/></surface>"
                          "<surface type='plane'><plane pos='0 -1 0' normal='nan nan nan'"
                          " materialId='0'/></surface>"
                          "<surface type='torus'><torus position='0 0 0' c='nan' a='1e999'"
                          " materialId='0'/></surface>"
                          "<surface type='superEllipsoid'><superEllipsoid position='0 0 0' a='inf'"
                          " b='1' c='-0' p='nan' q='2' r='-0' materialId='0'/></surface>"
                          "<surface type='superToroid'><superToroid position='0 0 0' a='1' b='nan'"
                          " c='1' p='2' q='-0' r='2' m='inf' n='1' d='1' e='1e999'"
                          " materialId='0'/></surface>"
                          "<surface type='checkerboard'><checkerboard pos='0 -1 0' pos1='nan 0 0'"
                          " pos2='0 0 1e999' materialId1='0' materialId2='0' xRaster='1'"
                          " yRaster='1'/></surface>"
                          "</geometry><lights><light type='pointLight' position='inf 0 0'"
                          " color='1e999 1 1'/><light type='directionalLight' direction='-0 -0 -0'"
                          " color='nan 1 1'/></lights></scene>")
                    .ok);
    ASSERT_EQ(scene.surfaces.size(), 8u);
    const auto* huge = static_cast<const Sphere*>(scene.surfaces[0].get());
    EXPECT_TRUE(std::isinf(huge->radius));
    EXPECT_TRUE(std::isnan(static_cast<const Sphere*>(scene.surfaces[1].get())->center[0]));
    EXPECT_TRUE(std::signbit(static_cast<const Sphere*>(scene.surfaces[2].get())->radius));
    EXPECT_TRUE(std::signbit(tracer.camera.focalLength));
    EXPECT_TRUE(std::isnan(tracer.backgroundColor.r));
    EXPECT_TRUE(std::isinf(tracer.backgroundColor.g));
    EXPECT_EQ(tracer.lights.size(), 2u);
    renderEveryWay();
}

TEST_F(HostileXml, HugeIdsAreSkippedWithAWarningAndAllocateNothing) {
    ASSERT_TRUE(loadBytes(std::string("<scene><materials>") + kMaterial +
                          "<material id='2147483647' type='phong'/>"
                          "<material id='2147483648' type='phong'/>"
                          "<material id='-2147483648' type='phong'/>"
                          "</materials><geometry>"
                          "<surface type='sphere'><sphere center='0 0 0' radius='1'"
                          " materialId='2147483647'/></surface>"
                          "<surface type='checkerboard'><checkerboard pos='0 -1 0' pos1='0 -1 1'"
                          " pos2='1 -1 0' materialId1='0' materialId2='-2147483648'"
                          " xRaster='1' yRaster='1'/></surface>"
                          "<surface type='checkerboard'><checkerboard pos='0 -1 0' pos1='0 -1 1'"
                          " pos2='1 -1 0' materialId1='0' materialId2='0'"
                          " xRaster='2147483647' yRaster='-2147483648'/></surface>"
                          "</geometry></scene>")
                    .ok);
    // One entry per material element, not 2^31 of them.
    EXPECT_EQ(shaders.size(), 4u);
    EXPECT_NE(shaders[0], nullptr);
    EXPECT_EQ(std::count(shaders.begin(), shaders.end(), nullptr), 3);
    for (const char* warning :
         {"column 175: material at line 1 (phong): id 2147483647 is outside 0..65535; the "
          "material is skipped.",
          "column 215: material at line 1 (phong): id 2147483647 is outside 0..65535; the "
          "material is skipped.",
          "column 255: material at line 1 (phong): id -2147483648 is outside 0..65535; the "
          "material is skipped.",
          "column 365: surface at line 1 (sphere): attribute 'materialId' = 2147483647 names no "
          "material",
          "column 500: surface at line 1 (checkerboard): attribute 'materialId2' = -2147483648 "
          "names no material"})
        EXPECT_NE(err.find(warning), std::string::npos) << warning << "\n" << err;
    // Raster counts are not indices: the board loads and traces.
    ASSERT_EQ(scene.surfaces.size(), 1u);
    EXPECT_EQ(static_cast<const Checkerboard*>(scene.surfaces[0].get())->xRaster, 2147483647);
    tracer.lights.clear();
    renderEveryWay();
}

// Loads in a few tenths of a second in a release build; the load time itself is
// measured by the scene loading benchmark, not here.
TEST_F(HostileXml, OneHundredThousandSurfacesLoad) {
    constexpr int kSurfaces = 100000;
    std::string text = std::string("<scene><materials>") + kMaterial + "</materials><geometry>\n";
    for (int k = 0; k < kSurfaces; ++k)
        text += "<surface type='sphere'><sphere center='" + std::to_string(k) +
                " 0 0' radius='0.5' materialId='" + (k == kSurfaces - 1 ? "7" : "0") +
                "'/></surface>\n";
    text += "</geometry></scene>\n";
    ASSERT_TRUE(loadBytes(text).ok);
    ASSERT_EQ(scene.surfaces.size(), std::size_t(kSurfaces - 1));
    EXPECT_EQ(static_cast<const Sphere*>(scene.surfaces.back().get())->center,
              Vec3(kSurfaces - 2, 0, 0));
    // The last one's warning names its line, and the column of its material
    // reference: the position index holds to the end.
    const std::string line = std::to_string(kSurfaces + 1);
    const std::size_t column = std::string("<surface type='sphere'><sphere center='").size() +
                               std::to_string(kSurfaces - 1).size() +
                               std::string(" 0 0' radius='0.5' ").size() + 1;
    EXPECT_NE(err.find(" line " + line + ", column " + std::to_string(column) +
                       ": surface at line " + line + " (sphere): attribute 'materialId' = 7"),
              std::string::npos)
        << err;
}

TEST(HostileNumbers, FarBeyondDoubleRangeRoundLikeStrtof) {
    // Out of float range the parser decides overflow or underflow itself once
    // even a double cannot hold the value; strtof is the reference.
    const std::string zeros(1000, '0'), digits(500, '7'), hexDigits(300, 'f');
    const std::string cases[] = {"1e999",
                                 "-1e999",
                                 "1e-999",
                                 "-1e-999",
                                 "-0",
                                 "0e999999999999999",
                                 "0." + zeros + "1e500",   // 1e-501: an underflow despite the plus
                                 "1" + digits + "e-100",   // 1e400: an overflow despite the minus
                                 "-0." + zeros + "1e1001", // -0.1, in range after all
                                 "1" + zeros + "e-990",    // 1e10
                                 "0x" + hexDigits + "p-100",    // 2^1100
                                 "0x0." + hexDigits + "p-2000", // 2^-2000
                                 "0x1p99999999999999999999",
                                 "." + zeros + "1e-99999999999999999999",
                                 "1e+",
                                 "1e-",
                                 "1.5e"};
    for (const std::string& text : cases) {
        float value = 1.0f;
        ASSERT_EQ(NumberReader::readFloats(text.c_str(), &value, 1), 1) << text.substr(0, 40);
        const float expected = std::strtof(text.c_str(), nullptr);
        EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text.substr(0, 40);
        EXPECT_TRUE(value == expected || (std::isnan(value) && std::isnan(expected)))
            << text.substr(0, 40) << ": " << value << " instead of " << expected;
    }
}

TEST(HostileXmlNodes, ChildLookupsInAnyOrderAgreeWithAPlainCount) {
    // Interleaved names, names differing in case, and text between them.
    std::string text = "<scene>";
    const char* kinds[] = {"a", "B", "c"};
    std::vector<std::string> order;
    std::mt19937 random(3);
    for (int k = 0; k < 300; ++k) {
        const std::string kind = kinds[random() % 3];
        order.push_back(kind);
        text += "<" + kind + " n='" + std::to_string(k) + "'/> x ";
    }
    XmlDocument doc;
    ASSERT_TRUE(doc.parse(text + "</scene>", "c.xml", "scene")) << doc.report();
    const XmlNode root = doc.root();
    // Expected: the k-th element of each kind, by a plain scan of `order`.
    auto expected = [&](const std::string& kind, int i) -> std::string {
        for (std::size_t k = 0; k < order.size(); ++k)
            if (XmlNode::namesEqual(order[k].c_str(), kind.c_str()) && i-- == 0)
                return std::to_string(k);
        return "none";
    };
    for (int step = 0; step < 2000; ++step) {
        const std::string kind = random() % 2 ? kinds[random() % 3] : "b"; // "b" is "B"
        const int i = step % 3 == 0 ? int(random() % 120) : step / 20;
        const XmlNode child = root.getChildNode(kind.c_str(), i);
        const char* n = child.getAttribute("n");
        ASSERT_EQ(n ? std::string(n) : "none", expected(kind, i)) << kind << " " << i;
    }
    EXPECT_TRUE(root.getChildNode("a", -1).isEmpty());
}

TEST(HostileXmlNodes, SourcePositionsAgreeWithCountingFromTheStart) {
    // Lines of every length, multi-byte characters, CR LF, and valueless
    // attributes, so that index blocks split characters and line ends.
    std::string text = "<scene>";
    std::mt19937 random(11);
    for (int k = 0; k < 400; ++k) {
        text += std::string(random() % 300, ' ');
        text += random() % 2 ? "\xC3\xA9" : "\xE2\x82\xAC";
        text += "<e flag n='" + std::to_string(k) + "'/>";
        text += random() % 2 ? "\r\n" : "\n";
    }
    text += "</scene>";
    XmlDocument doc;
    ASSERT_TRUE(doc.parse(text, "p.xml", "scene")) << doc.report();
    // Nodes place themselves in characters for a text view and in bytes from
    // the line's start, as compilers count, for findings.
    auto byteColumn = [&text](std::size_t at) {
        const std::size_t lineEnd = text.rfind('\n', at);
        return int(at - (lineEnd == std::string::npos ? 0 : lineEnd + 1)) + 1;
    };
    std::size_t from = 0;
    for (int k = 0; k < 400; ++k) {
        from = text.find("<e ", from);
        int line, column, expectedLine, expectedColumn;
        const XmlNode e = doc.root().getChildNode("e", k);
        e.sourcePosition(&line, &column);
        XmlDocument::lineColumn(text, std::ptrdiff_t(from), &expectedLine, &expectedColumn);
        ASSERT_EQ(line, expectedLine) << k;
        ASSERT_EQ(column, expectedColumn) << k;
        e.sourceBytePosition(&line, &column);
        ASSERT_EQ(line, expectedLine) << k;
        ASSERT_EQ(column, byteColumn(from)) << k;
        ASSERT_LT(expectedColumn, column) << k << ": a multi-byte character stands before it";
        ASSERT_TRUE(e.attributePosition("n", &line, &column));
        ASSERT_EQ(column, byteColumn(from) + 8) << k;
        ASSERT_TRUE(e.valuePosition("n", &line, &column));
        ASSERT_EQ(column, byteColumn(from) + 11) << k;
        EXPECT_FALSE(e.valuePosition("flag", &line, &column)) << "a valueless attribute";
        EXPECT_FALSE(e.attributePosition("none", &line, &column));
        ++from;
    }
}
