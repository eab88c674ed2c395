#include "app/RtrenderFixture.h"

#include <QImage>
#include <regex>

#ifdef RT_RTRENDER_PATH

namespace {

// A mirror sphere straight ahead of a camera at the origin looking down -z.
// In a 2 x 2 image pixel (0, 0) samples the window's centre, so its primary
// ray runs along the axis and every number of its path is exact.
std::string mirrorScene(bool withMirrorBehindCamera) {
    std::string s =
        "<scene>\n"
        "<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n"
        "<materials><material id='0' type='phong' ambient='0 0 0' specular='1 1 1' "
        "refractive='0 0 0' refractiveIndex='1' diffuse='0 0 0' shininess='1'/></materials>\n"
        "<geometry>\n"
        "<surface type='sphere'><sphere center='0 0 -5' radius='1' materialId='0'/></surface>\n";
    if (withMirrorBehindCamera)
        s +=
            "<surface type='plane'><plane pos='0 0 2' normal='0 0 -1' materialId='0'/></surface>\n";
    return s + "</geometry>\n</scene>\n";
}

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

} // namespace

using Rtrender = RtrenderFixture;

TEST_F(Rtrender, UsageErrorsExitWithStatus2AndTheReasonOnTheErrorStream) {
    write("s.xml", "<scene/>");
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "no scene file given"},
        {{"a.xml", "b.xml"}, "more than one scene file given"},
        {{"--frobnicate", "s.xml"}, "unknown option '--frobnicate'"},
        {{"s.xml", "-o"}, "option '-o' needs a value"},
        {{"-s", "0", "s.xml"}, "invalid size '0': give N or WxH with sides from 1 to 16384"},
        {{"-s", "16x", "s.xml"}, "invalid size '16x': give N or WxH with sides from 1 to 16384"},
        {{"--size=16384x16385", "s.xml"},
         "invalid size '16384x16385': give N or WxH with sides from 1 to 16384"},
        {{"-d", "-1", "s.xml"}, "invalid depth '-1': give a whole number from 0 to 1000"},
        {{"-d", "2.5", "s.xml"}, "invalid depth '2.5': give a whole number from 0 to 1000"},
        {{"-a", "bvh", "s.xml"},
         "unknown accelerator 'bvh': choose none, aabb-tree, kd-tree, grid or lightbuffer"},
        {{"-j", "0", "s.xml"}, "invalid thread count '0': give a whole number from 1 to 1024"},
        {{"--trace-pixel", "3", "s.xml"}, "invalid pixel '3': give I,J (column, row from 0)"},
        {{"-s", "16x8", "--trace-pixel", "3,8", "s.xml"}, "pixel 3,8 lies outside the 16x8 image"},
        {{"--stats=yes", "s.xml"}, "option '--stats' takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const Result r = rtrender(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("rtrender: ") + c.reason +
                             "\nTry 'rtrender --help' for more information.\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "render.png"));
    }
}

TEST_F(Rtrender, HelpAndVersionGoToStandardOutput) {
    Result r = rtrender({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: rtrender [options] SCENE.xml\n", 0), 0u) << r.out;
    for (const char* option : {"--output", "--size", "--depth", "--accel", "--threads",
                               "--trace-pixel", "--stats", "--quiet", "--version"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(r.err, "");
    r = rtrender({"-h", "ignored.xml"});
    EXPECT_EQ(r.status, 0);
    r = rtrender({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("rtrender [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << r.out;
}

TEST_F(Rtrender, UnreadableSceneExitsWith255AndTheReportOnStandardOutput) {
    write("bad.xml", "<scene>\n<camera pos='1'>\n</scene>\n");
    write("world.xml", "<world/>");
    struct Case {
        const char* file;
        std::string report;
    };
    const Case cases[] = {
        {"missing.xml", "XML Parsing error inside file 'missing.xml'.\nError: File not found\nAt "
                        "line 1, column 1.\n"},
        {".", "XML Parsing error inside file '.'.\nError: File not found\nAt line 1, column 1.\n"},
        {"bad.xml", "XML Parsing error inside file 'bad.xml'.\nWarning: Unmatched end tag\n"
                    "At line 3, column 1.\n"},
        {"world.xml", "XML Parsing error inside file 'world.xml'.\nError: First Tag not found\n"
                      "At line 1, column 1.\nFirst Tag should be 'scene'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = rtrender({"-q", "-s", "8", c.file});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, c.report);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "render.png"));
    }
}

TEST_F(Rtrender, WritesAPngWhateverTheNameAndTimesTheTraceOnTheErrorStream) {
    write("s.xml", mirrorScene(false));
    Result r = rtrender({"-q", "-s", "16x8", "-o", "picture.jpg", "s.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, std::regex("Time for Raytracing: [0-9]+ msec\n"))) << r.err;
    const std::string bytes = readFile(dir / "picture.jpg");
    EXPECT_EQ(bytes.substr(0, 8), kPngSignature);
    QImage image;
    ASSERT_TRUE(
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "PNG"));
    EXPECT_EQ(image.width(), 16);
    EXPECT_EQ(image.height(), 8);
    // Background black (no background element), mirror black too: the sphere
    // reflects nothing but the black background.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));

    // The defaults: render.png in the working directory, 512 x 512.
    write("empty.xml", "<scene><materials><material id='0' type='x'/>"
                       "<background color='1 0.5 0'/></materials></scene>");
    r = rtrender({"-q", "empty.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    QImage defaults(QString::fromStdString((dir / "render.png").string()), "PNG");
    EXPECT_EQ(defaults.size(), QSize(512, 512));
    EXPECT_EQ(defaults.pixel(511, 511), qRgb(255, 127, 0));
}

TEST_F(Rtrender, ImageThatCannotBeWrittenExitsWith1) {
    write("s.xml", "<scene/>");
    const Result r =
        rtrender({"-q", "-s", "4", "-o", (dir / "no" / "such" / "x.png").string(), "s.xml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("rtrender: could not write the image to '"), std::string::npos) << r.err;
}

TEST_F(Rtrender, TracePixelPrintsTheSegmentsDeepestFirst) {
    struct Case {
        const char* name;
        bool mirrorBehind;
        const char* depth;
        std::string expected;
    };
    const Case cases[] = {
        {"reflection into empty space: the reflected segment, then the primary", false, "10",
         "segment 0 0 -4 0 0 9996\n"
         "segment 0 0 0 0 0 -4\n"},
        {"depth 1: the primary ray alone", true, "1", "segment 0 0 0 0 0 -4\n"},
        {"between two mirrors the depth ends the path", true, "4",
         "segment 0 0 -4 0 0 2\n"
         "segment 0 0 2 0 0 -4\n"
         "segment 0 0 -4 0 0 2\n"
         "segment 0 0 0 0 0 -4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("m.xml", mirrorScene(c.mirrorBehind));
        const Result r =
            rtrender({"-q", "-s", "2", "-d", c.depth, "--trace-pixel", "0,0", "m.xml"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
    }
    // A miss is drawn 10000 direction lengths long, every digit printed.
    write("m.xml", mirrorScene(false));
    Result r = rtrender({"-q", "-s", "2", "--trace-pixel", "1,1", "m.xml"});
    EXPECT_EQ(r.out, "segment 0 0 0 20000 -20000 -10000\n");
    r = rtrender({"-q", "-s", "3", "--trace-pixel", "1,0", "m.xml"});
    // Column 1 of 3: a = -1 + 2 * 1.5 / 2 = 0.5; row 0: b = 1 - 2 * 0.5 / 2 = 0.5.
    EXPECT_EQ(r.out, "segment 0 0 0 5000 5000 -10000\n");
}

TEST_F(Rtrender, StatsReportBuildTimesAndRayCounts) {
    write("m.xml", mirrorScene(true));
    const Result r =
        rtrender({"-q", "-s", "4x2", "-d", "3", "-j", "2", "-a", "none", "--stats", "m.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::regex expected(
        "Time for Raytracing: [0-9]+ msec\n"
        "accelerator: none, build [0-9]+\\.[0-9]{3} ms, memory 0 bytes\n"
        "render: wall [0-9]+\\.[0-9]{3} ms, processor [0-9]+\\.[0-9]{3} ms, 2 threads\n"
        "rays: primary 8, secondary [0-9]+, shadow 0\n"
        // The plain loop tests both surfaces for every query (a secondary ray
        // at depth 0 is counted but asks nothing).
        "cost primary: 8 queries, per query 0\\.00 nodes visited, 0\\.00 boxes tested, "
        "2\\.00 primitives tested\n"
        "cost secondary: [0-9]+ queries, per query 0\\.00 nodes visited, 0\\.00 boxes tested, "
        "2\\.00 primitives tested\n"
        "cost shadow: 0 queries, per query 0\\.00 nodes visited, 0\\.00 boxes tested, "
        "0\\.00 primitives tested\n");
    EXPECT_TRUE(std::regex_match(r.err, expected)) << r.err;
}

TEST_F(Rtrender, DoubleDashEndsTheOptions) {
    write("-odd.xml", "<scene/>");
    const Result r = rtrender({"-q", "-s", "4", "--", "-odd.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
}

#endif // RT_RTRENDER_PATH
