#include "accel/AcceleratorFactory.h"
#include "app/RtrenderFixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#if defined(RT_RTRENDER_PATH) && defined(RT_SOURCE_DIR)

namespace {

// What the error stream holds for a scene that loads cleanly: the readers'
// progress lines and mesh summaries, the timing and the file written.
const std::regex kAllowed("( reading .*|(vertices|normals|normals created|faces): +[0-9]+|"
                          "(min|max): +.*|Time for Raytracing: [0-9]+ msec|Wrote .*)");

std::vector<std::filesystem::path> bundledScenes() {
    std::vector<std::filesystem::path> scenes;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(RT_SOURCE_DIR) / "scenes"))
        if (entry.path().extension() == ".xml")
            scenes.push_back(entry.path());
    std::sort(scenes.begin(), scenes.end());
    return scenes;
}

struct Segment {
    double s[3];
    double e[3];
};

std::vector<Segment> parseSegments(const std::string& out) {
    std::vector<Segment> segments;
    std::istringstream in(out);
    std::string word;
    while (in >> word) {
        EXPECT_EQ(word, "segment");
        Segment g;
        in >> g.s[0] >> g.s[1] >> g.s[2] >> g.e[0] >> g.e[1] >> g.e[2];
        segments.push_back(g);
    }
    return segments;
}

bool samePoint(const double* a, const double* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

} // namespace

using BundledScenes = RtrenderFixture;

// Every scene renders without a warning, from a working directory other than
// its own.
TEST_F(BundledScenes, RenderWithoutWarnings) {
    const std::vector<std::filesystem::path> scenes = bundledScenes();
    for (const char* name : {"demo.xml", "mesh.xml", "torus.xml", "refraction.xml"})
        EXPECT_NE(std::find(scenes.begin(), scenes.end(),
                            std::filesystem::path(RT_SOURCE_DIR) / "scenes" / name),
                  scenes.end())
            << name;
    // Without -q, which would hide warnings too, the error stream may hold only
    // these messages.
    for (const std::filesystem::path& scene : scenes) {
        SCOPED_TRACE(scene.filename().string());
        const Result plain =
            rtrender({"-s", "24x16", "-a", "none", "-j", "1", "-o", "plain.png", scene.string()});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.out, "");
        std::istringstream lines(plain.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(std::regex_match(line, kAllowed)) << line;
        EXPECT_FALSE(readFile(dir / "plain.png").empty());
    }
}

// Every scene gives the same bytes with every accelerator and thread count,
// supersampled too: each pixel adds its samples in one order, whoever traces
// it.
TEST_F(BundledScenes, AlikeWithEveryAcceleratorAndThreadCount) {
    const struct Setting {
        const char* size;
        const char* samples;
        const char* threads;
    } settings[] = {{"24x16", "1", "3"}, {"16x12", "3", "5"}};
    for (const std::filesystem::path& scene : bundledScenes())
        for (const Setting& s : settings) {
            SCOPED_TRACE(scene.filename().string() + " -S " + s.samples);
            ASSERT_EQ(rtrender({"-q", "-s", s.size, "-S", s.samples, "-a", "none", "-j", "1", "-o",
                                "reference.png", scene.string()})
                          .status,
                      0);
            const std::string reference = readFile(dir / "reference.png");
            ASSERT_FALSE(reference.empty());
            for (const AcceleratorFactory::Entry& accel : AcceleratorFactory::entries()) {
                SCOPED_TRACE(accel.name);
                const Result r = rtrender({"-q", "-s", s.size, "-S", s.samples, "-a", accel.name,
                                           "-j", s.threads, "-o", "accel.png", scene.string()});
                ASSERT_EQ(r.status, 0) << r.err;
                EXPECT_TRUE(readFile(dir / "accel.png") == reference) << "image differs";
            }
        }
}

// Every bundled scene explains its pixels, in both formats, with every
// accelerator: the explanation's 8-bit value is the pixel of the image written.
TEST_F(BundledScenes, ExplainPixelsWithEveryAccelerator) {
    for (const std::filesystem::path& scene : bundledScenes()) {
        SCOPED_TRACE(scene.filename().string());
        for (const AcceleratorFactory::Entry& entry : AcceleratorFactory::entries()) {
            const char* accel = entry.name;
            SCOPED_TRACE(accel);
            for (const char* pixel : {"12,8", "5,11", "20,3"}) {
                SCOPED_TRACE(pixel);
                const Result r =
                    rtrender({"-q", "-s", "24x16", "-a", accel, "--explain-pixel", pixel,
                              "--explain-format", "json", "-o", "e.png", scene.string()});
                ASSERT_EQ(r.status, 0) << r.err;
                const QJsonObject e =
                    QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
                ASSERT_FALSE(e.isEmpty()) << r.out;
                const QJsonArray at = e["pixel"].toArray();
                const QRgb p = QImage(QString::fromStdString((dir / "e.png").string()))
                                   .pixel(at[0].toInt(), at[1].toInt());
                EXPECT_EQ(e["rgb8"].toArray(), QJsonArray({qRed(p), qGreen(p), qBlue(p)}));
                EXPECT_TRUE(e["ray"].isObject());
                const Result text = rtrender({"-q", "-s", "24x16", "-a", accel, "--explain-pixel",
                                              pixel, "-o", "e.png", scene.string()});
                ASSERT_EQ(text.status, 0) << text.err;
                EXPECT_EQ(text.out.rfind(std::string("pixel ") + pixel + ": ", 0), 0u);
            }
        }
    }
}

// The worked example of the explanation document is what the program prints:
// its four blocks, in order, are the whole explanation of that pixel.
TEST_F(BundledScenes, DocumentedExplanationIsWhatRtrenderPrints) {
    const std::filesystem::path source(RT_SOURCE_DIR);
    const std::string doc = readFile(source / "docs" / "pixel-explanation.md");
    const std::size_t from = doc.find("## A worked example");
    const std::size_t to = doc.find("\n## ", from + 1);
    ASSERT_NE(from, std::string::npos);
    std::string blocks;
    for (std::size_t at = doc.find("```\n", from); at < to; at = doc.find("```\n", at)) {
        const std::size_t end = doc.find("```", at + 4);
        blocks += doc.substr(at + 4, end - at - 4);
        at = end + 3;
    }
    const Result r = rtrender({"-q", "-s", "64", "-d", "3", "--explain-pixel", "38,28", "-o",
                               "demo.png", (source / "scenes" / "demo.xml").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(blocks, r.out);
}

// The document's diagram of the worked example is the one rtrender draws
// (scripts/make-doc-images makes it).
TEST_F(BundledScenes, DocumentedDiagramIsWhatRtrenderDraws) {
    const std::filesystem::path source(RT_SOURCE_DIR);
    const Result r =
        rtrender({"-q", "-s", "64", "-d", "3", "--explain-pixel", "38,28", "--explain-format",
                  "svg", (source / "scenes" / "demo.xml").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readFile(source / "docs" / "images" / "pixel-explanation-diagram.svg") == r.out)
        << "scripts/make-doc-images pixel-explanation makes it again";
}

// The committed meshes are what the generator script writes.
TEST_F(BundledScenes, MeshesAreThoseTheGeneratorWrites) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const std::filesystem::path source(RT_SOURCE_DIR);
    const Result r =
        runProgram("python3", {(source / "scripts" / "gen-meshes").string(), "generated"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"vase.obj", "vase.mtl", "prism.obj"}) {
        SCOPED_TRACE(name);
        const std::string generated = readFile(dir / "generated" / name);
        EXPECT_FALSE(generated.empty());
        EXPECT_TRUE(generated == readFile(source / "scenes" / "meshes" / name));
    }
}

// The complete example of the user document is a scene that loads as it stands.
TEST_F(BundledScenes, DocumentedExampleRendersWithoutWarnings) {
    const std::filesystem::path source(RT_SOURCE_DIR);
    const std::string doc = readFile(source / "docs" / "scene-format.md");
    const std::size_t begin = doc.find("```xml\n");
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = doc.find("```", begin + 7);
    ASSERT_NE(end, std::string::npos);
    write("example.xml", doc.substr(begin + 7, end - begin - 7));
    std::filesystem::copy(source / "scenes" / "meshes", dir / "meshes");
    const Result r = rtrender({"-s", "16", "example.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, kAllowed)) << line;
    EXPECT_NE(r.err.find(" reading Materials meshes/vase.mtl"), std::string::npos) << r.err;

    // The document says the check finds nothing in it, its checkerboard lit side up.
    const Result checked = rtrender({"--check", "example.xml"});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_EQ(checked.out, "");
}

// The refraction scene's comment names two pixels: at the first the ray inside
// the prism is totally reflected at the long face, at the second it also passes
// through. The long face is the plane x + z = 0.
TEST_F(BundledScenes, RefractionSceneShowsTotalInternalReflection) {
    const std::string scene =
        (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "refraction.xml").string();
    struct Case {
        const char* pixel;
        std::size_t raysLeavingTheLongFace;
    };
    for (const Case& c : {Case{"42,29", 1}, Case{"26,29", 2}}) {
        SCOPED_TRACE(c.pixel);
        const Result r = rtrender({"-q", "-s", "64", "-d", "3", "--trace-pixel", c.pixel, scene});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Segment> segments = parseSegments(r.out);
        ASSERT_FALSE(segments.empty());
        // Post-order: the primary ray comes last; the ray it refracted into the
        // prism starts where it ended and ends on the long face.
        const Segment& primary = segments.back();
        const Segment* inside = nullptr;
        for (const Segment& g : segments)
            if (samePoint(g.s, primary.e) && std::fabs(g.e[0] + g.e[2]) < 1e-9)
                inside = &g;
        ASSERT_NE(inside, nullptr) << r.out;
        const std::size_t leaving =
            std::count_if(segments.begin(), segments.end(),
                          [&](const Segment& g) { return samePoint(g.s, inside->e); });
        EXPECT_EQ(leaving, c.raysLeavingTheLongFace) << r.out;
    }
}

#endif
