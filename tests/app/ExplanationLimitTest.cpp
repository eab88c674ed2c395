/*
 * Runs the renderer as a child process on the demo scene and a small scene written on the spot,
 * and judges it by exit status, output streams and image. The tests share no state beyond the
 * fixture's temp folder, where the child runs and relative output names land. They cover the cap
 * on recorded rays in a pixel's explanation, the option that sets it, and the early warning about
 * branching scenes. Everything compiles only when the build defines both the program's path and
 * the source folder.
 */
#include "app/RtrenderFixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#if defined(RT_RTRENDER_PATH) && defined(RT_SOURCE_DIR)

namespace {

// The child changes into the temp folder before it starts, so RT_SOURCE_DIR has to be absolute for
// this path to reach the scene.
std::string demo() {
    return (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "demo.xml").string();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers reserve far more address space than the limit below would allow, so a sanitized build
// runs the same arguments without it.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

} // namespace

using RtrenderExplanation = RtrenderFixture;

// The demo's glass pixel at depth 60: its whole tree took 1 GB of memory and
// 280 MB of JSON. Now the run fits in 600 MB of address space, warns first
// that the scene branches, and the JSON holds 10,000 rays and the count of
// the others, its rgb8 the image's pixel.
TEST_F(RtrenderExplanation, AGlassPixelAtDepth60IsExplainedWithinTheLimit) {
    const std::vector<std::string> args{
        "-s",   "32", "-d",       "60",  "-j", "2", "--explain-pixel", "16,12", "--explain-format",
        "json", "-o", "demo.png", demo()};
    Result r;
    if (kSanitized) {
        r = rtrender(args);
    } else {
        // bash counts `ulimit -v` in KiB, so 600000 is about 614 MB. The limit holds for that
        // shell and the renderer it starts, not for the test process.
        std::string command = "ulimit -v 600000; " + quoted(RT_RTRENDER_PATH);
        for (const std::string& a : args)
            command += " " + quoted(a);
        // The words were quoted for this inner bash; runProgram quotes the whole command once more
        // for the shell it goes through.
        r = runProgram("/bin/bash", {"-c", command});
    }
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind from position 0 can match only at the start, so a result of 0 means the error stream
    // begins with this warning.
    EXPECT_EQ(r.err.rfind("rtrender: warning: the scene has materials that both reflect and "
                          "refract, so at depth 60 each pixel may follow up to 2^59 rays; this "
                          "may take long\n",
                          0),
              0u)
        << r.err;

    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    ASSERT_FALSE(root.isEmpty()) << r.out.substr(0, 200);
    std::size_t nodes = 0;
    double omittedAtNodes = 0;
    // A std::function, because the lambda calls itself through the captured name. A node without
    // an omittedRays field adds 0 to the sum.
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        ++nodes;
        omittedAtNodes += node.value("omittedRays").toDouble(0);
        for (const QJsonValue& child : node.value("children").toArray())
            walk(child.toObject());
    };
    walk(root.value("ray").toObject());
    // No --explain-max-rays was given, so this pins the default limit exactly: the tree must be
    // filled up to it, not merely stay below it.
    EXPECT_EQ(nodes, 10000u);
    EXPECT_GT(root.value("omittedRays").toDouble(), 100000.0);
    // The total at the root must equal the sum over the nodes, so every omitted ray is accounted
    // for where it is missing. The counts are whole numbers, which doubles add exactly at this
    // size.
    EXPECT_EQ(omittedAtNodes, root.value("omittedRays").toDouble());

    const QImage image(QString::fromStdString((dir / "demo.png").string()));
    const QJsonArray rgb8 = root.value("rgb8").toArray();
    // The same x and y as given to --explain-pixel, read back from the PNG of that run.
    const QRgb pixel = image.pixel(16, 12);
    EXPECT_EQ(rgb8.at(0).toInt(), qRed(pixel));
    EXPECT_EQ(rgb8.at(1).toInt(), qGreen(pixel));
    EXPECT_EQ(rgb8.at(2).toInt(), qBlue(pixel));
}

// Small depth and image keep these runs short; -q silences the error stream, so the explanation
// can be checked alone on standard output.
TEST_F(RtrenderExplanation, TheLimitIsAnOptionOfTheExplanation) {
    const std::string scene = demo();
    // A limit of 5 rays: the text says so at the top, and where rays are missing.
    Result r = rtrender({"-q", "-s", "32", "-d", "8", "--explain-pixel", "16,12",
                         "--explain-max-rays", "5", "-o", "x.png", scene});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nomitted rays: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" traced but not recorded: the tree keeps the first 5 rays"),
              std::string::npos);
    EXPECT_NE(r.out.find("not recorded: "), std::string::npos);
    EXPECT_EQ(r.err, "") << "-q leaves the branching warning out too";

    // The JSON of a tree cut short is still of the explanation's schema.
    r = rtrender({"-q", "-s", "32", "-d", "8", "--explain-pixel", "16,12", "--explain-max-rays",
                  "5", "--explain-format", "json", "-o", "x.png", scene});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(",\"omittedRays\":"), std::string::npos);
    const std::filesystem::path source(RT_SOURCE_DIR);
    const Result valid =
        runProgram((source / "tests" / "app" / "validate-json").string(),
                   {(source / "docs").string(), "explanation.schema.json", write("e.json", r.out)});
    if (valid.status != 77) { // without the Python module there is nothing to validate with
        EXPECT_EQ(valid.status, 0) << valid.err;
    }

    // The default outputs of a tree within the limit are those of a limit
    // past it.
    for (const char* format : {"text", "json"}) {
        SCOPED_TRACE(format);
        const Result plain = rtrender({"-q", "-s", "32", "-d", "8", "--explain-pixel", "16,12",
                                       "--explain-format", format, "-o", "x.png", scene});
        const Result wide =
            rtrender({"-q", "-s", "32", "-d", "8", "--explain-pixel", "16,12", "--explain-format",
                      format, "--explain-max-rays", "1000000", "-o", "x.png", scene});
        // Compared inside EXPECT_TRUE so that a mismatch does not print both whole explanations.
        EXPECT_TRUE(plain.out == wide.out);
        EXPECT_EQ(plain.out.find("omitted"), std::string::npos);
    }

    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // 0 and 1000001 lie just outside the accepted range, and 10k must not be read as 10. The last
    // two are valid counts in combinations that are refused.
    const Case refused[] = {
        {{"--explain-pixel", "1,1", "--explain-max-rays", "0", scene},
         "invalid ray count '0': give a whole number from 1 to 1000000"},
        {{"--explain-pixel", "1,1", "--explain-max-rays", "1000001", scene},
         "invalid ray count '1000001': give a whole number from 1 to 1000000"},
        {{"--explain-pixel", "1,1", "--explain-max-rays", "10k", scene},
         "invalid ray count '10k': give a whole number from 1 to 1000000"},
        {{"--explain-max-rays", "5", scene}, "--explain-max-rays needs --explain-pixel"},
        {{"--compare-accels", "--explain-max-rays", "5", scene},
         "--compare-accels renders with every accelerator and writes no image: give it without "
         "--explain-max-rays"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.error);
        r = rtrender(c.args);
        EXPECT_EQ(r.status, 2);
        // The whole error stream is compared, so a refused run may print nothing besides the
        // reason and the hint.
        EXPECT_EQ(r.err,
                  "rtrender: " + c.error + "\nTry 'rtrender --help' for more information.\n");
    }
}

// The warning comes before the trace, once, for a scene whose rays may double
// at every level, from depth 24 on.
TEST_F(RtrenderExplanation, ABranchingSceneIsWarnedOfFromDepth24) {
    // Stops before the depth and ray count, so one text serves for cases of different depth.
    const std::string warning = "rtrender: warning: the scene has materials that both reflect "
                                "and refract";
    struct Case {
        std::vector<std::string> args;
        bool warned;
    };
    const std::string scene = demo();
    // 23 and 24 sit on either side of the threshold. Depth 40 is well past it, so there only -q
    // can account for the silence.
    const Case cases[] = {
        {{"-s", "4", "-d", "23", "-o", "x.png", scene}, false},
        {{"-s", "4", "-d", "24", "-o", "x.png", scene}, true},
        {{"-s", "4", "-d", "24", "--compare-accels", scene}, true},
        {{"-s", "4", "-d", "30", "--trace-pixel", "1,1", scene}, true}, // the pixel alone
        {{"-q", "-s", "4", "-d", "40", "-o", "x.png", scene}, false},
    };
    for (const Case& c : cases) {
        // Picks the words that tell the cases apart, such as "24 -o" and "24 --compare-accels";
        // with -q in front the same indices give "-d 40".
        SCOPED_TRACE(c.args[3] + " " + c.args[4]);
        const Result r = rtrender(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::size_t at = r.err.find(warning);
        EXPECT_EQ(at != std::string::npos, c.warned) << r.err;
        if (c.warned) {
            EXPECT_EQ(at, 0u) << "not before the trace: " << r.err;
            EXPECT_EQ(r.err.find(warning, at + 1), std::string::npos) << "said twice";
        }
    }
    // A mirror and a glass that does not reflect do not branch.
    write("linear.xml",
          "<scene>\n<camera pos='0 0 5' dir='0 0 0' up='0 1 0' focallength='1' "
          "window='-1 -1 1 1'/>\n<materials>\n"
          "<material id='0' type='phong' ambient='0 0 0' specular='1 1 1' refractive='0 0 0' "
          "refractiveIndex='1' diffuse='0 0 0' shininess='1'/>\n"
          "<material id='1' type='phong' ambient='0 0 0' specular='0 0 0' "
          "refractive='0.9 0.9 0.9' refractiveIndex='1.5' diffuse='0 0 0' shininess='1'/>\n"
          "</materials>\n<geometry>\n"
          "<surface type='sphere'><sphere center='-1 0 0' radius='0.8' materialId='0'/>"
          "</surface>\n"
          "<surface type='sphere'><sphere center='1 0 0' radius='0.8' materialId='1'/>"
          "</surface>\n</geometry>\n</scene>\n");
    // Depth 100 is far beyond 24, so silence here comes from the materials: one only reflects and
    // the other only refracts, so a ray has at most one successor and the count grows by one per
    // level instead of doubling.
    const Result r = rtrender({"-s", "4", "-d", "100", "-o", "x.png", "linear.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

#endif // RT_RTRENDER_PATH && RT_SOURCE_DIR
