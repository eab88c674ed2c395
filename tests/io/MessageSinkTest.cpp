/*
 * Checks which stream a message reaches by its kind, how its place is written, and what a scene
 * load reports. The loader tests use SceneFixture: a load fills status, the recorded messages and
 * their text in out and err, and the test compares these with fixed text or with what the console
 * receives. A parse failure takes another path, since it stays in status until sendReport passes
 * it to a sink. The last test runs loads side by side, each with its own log, to show that nothing
 * is shared between them.
 */
#include "io/ConsoleSink.h"
#include "io/Message.h"
#include "io/MessageLog.h"
#include "io/SceneFixture.h"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

Message message(Message::Kind kind, const std::string& text) {
    Message m;
    m.kind = kind;
    m.text = text;
    return m;
}

/// Swaps a stream's buffer for a string while it lives.
class Redirect {
public:
    explicit Redirect(std::ostream& stream)
        : stream_(stream), saved_(stream.rdbuf(text_.rdbuf())) {}
    // The body of a destructor runs before the members are destroyed, so the stream lets go of
    // text_'s buffer while that buffer still exists.
    ~Redirect() { stream_.rdbuf(saved_); }
    std::string text() const { return text_.str(); }

private:
    std::ostream& stream_;
    // Must stay declared before saved_: members are initialised in this order, and the initialiser
    // of saved_ already hands text_'s buffer to the stream.
    std::ostringstream text_;
    std::streambuf* saved_;
};

// The sphere has no radius, so loading this gives one warning from the scene itself besides those
// from m.obj, which each test writes to suit its needs.
const std::string kMeshScene = "<scene>\n<materials>\n" + phong(0) +
                               "</materials>\n<geometry>\n"
                               "<surface type='sphere'><sphere center='0 0 0' materialId='0'/>"
                               "</surface>\n"
                               "<surface type='meshfile'><meshfile position='0 0 0' "
                               "scale='1 1 1' materialId='0' unitize='0' filename='m.obj'/>"
                               "</surface>\n</geometry>\n</scene>\n";

} // namespace

TEST(ConsoleSink, SummariesAndReportsGoToTheOutputProgressAndWarningsToTheErrorStream) {
    std::ostringstream out, err;
    ConsoleSink sink(out, err);
    sink.send(message(Message::Kind::Progress, " reading a.obj\n"));
    sink.send(message(Message::Kind::Summary, "vertices:        3\n"));
    sink.send(message(Message::Kind::Warning, "a.obj:2: face skipped\n"));
    sink.send(message(Message::Kind::Report, "XML Parsing error\n"));
    // A note reaches neither stream, which the exact comparisons below would reveal.
    sink.send(message(Message::Kind::Note, "never printed\n"));
    EXPECT_EQ(out.str(), "vertices:        3\nXML Parsing error\n");
    EXPECT_EQ(err.str(), " reading a.obj\na.obj:2: face skipped\n");

    // One stream for both keeps everything in order there.
    std::ostringstream all;
    ConsoleSink one(all, all);
    one.send(message(Message::Kind::Summary, "s\n"));
    one.send(message(Message::Kind::Warning, "w\n"));
    EXPECT_EQ(all.str(), "s\nw\n");
}

TEST(Message, PlacesAreWrittenAsCompilersWriteThem) {
    Message m;
    m.file = "scene.xml";
    m.body = "what is wrong";
    // Line and column are left out until they are set, together with their colons.
    EXPECT_EQ(m.located(), "scene.xml: what is wrong");
    m.line = 12;
    EXPECT_EQ(m.located(), "scene.xml:12: what is wrong");
    m.column = 5;
    EXPECT_EQ(m.located(), "scene.xml:12:5: what is wrong");
}

using LoaderMessages = SceneFixture;

// Without a sink the loader and the readers print on the process's streams the
// very bytes a log records, so the default output is what it always was.
TEST_F(LoaderMessages, TheDefaultSinkIsTheConsoleWithTheSameBytes) {
    // Three vertices and two faces: the second face asks for vertex 9 and is skipped, which leaves
    // the one face counted below. The test writes no none.mtl.
    write("m.obj", "mtllib none.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n");
    const std::string path = write("scene.xml", kMeshScene);
    load(path);
    ASSERT_TRUE(status.ok);
    // These checks make sure both streams carry text; otherwise the comparison at the end could
    // pass on two empty strings.
    ASSERT_NE(out.find("faces:           1\n"), std::string::npos) << out;
    ASSERT_NE(err.find("Warning: "), std::string::npos) << err;
    ASSERT_NE(err.find("face skipped"), std::string::npos) << err;

    std::string printedOut, printedErr;
    {
        // Both redirections end with this block, before the expectations, so a failure is reported
        // on the real streams. The text has to be copied out before then.
        Redirect o(std::cout), e(std::cerr);
        loadScene(path.c_str(), tracer, scene, shaders);
        printedOut = o.text();
        printedErr = e.text();
    }
    EXPECT_EQ(printedOut, out);
    EXPECT_EQ(printedErr, err);
}

TEST_F(LoaderMessages, WarningsCarryTheirFileLineAndColumn) {
    write("m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n");
    const std::string path = loadText(kMeshScene);
    const std::vector<Message> warnings = messages.ofKind(Message::Kind::Warning);
    ASSERT_EQ(warnings.size(), 2u) << err;
    EXPECT_EQ(warnings[0].file, path);
    EXPECT_EQ(warnings[0].line, 6);
    // The opening tag "<surface type='sphere'>" takes 23 characters, so the sphere element starts
    // at column 24.
    EXPECT_EQ(warnings[0].column, 24) << "the sphere element, which lacks the radius";
    EXPECT_EQ(warnings[0].body, "surface at line 6 (sphere): attribute 'radius' is missing, has "
                                "no value or is not a number; the surface is skipped.");
    EXPECT_EQ(warnings[1].file, (dir / "m.obj").string());
    EXPECT_EQ(warnings[1].line, 5);
    // In "f 1 2 9" the bad index is the seventh character: the column points at the number, not at
    // the start of the line.
    EXPECT_EQ(warnings[1].column, 7);
    EXPECT_EQ(warnings[1].body, "face skipped: vertex index 9 out of range");
    EXPECT_EQ(messages.findings().size(), 2u);
}

TEST_F(LoaderMessages, FailureReportGoesWhereTheCallerSendsIt) {
    const std::string path = loadText("<scene>\n<camera pos='1 2 3\n</scene>\n");
    ASSERT_FALSE(status.ok);
    EXPECT_TRUE(messages.messages().empty()) << "the loader itself prints no report";
    EXPECT_EQ(status.file, path);
    EXPECT_EQ(status.line, 2);
    // Column 13 is the opening quote: "<camera " takes 8 characters and "pos=" another 4.
    EXPECT_EQ(status.column, 13);
    MessageLog log;
    sendReport(status, &log);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.output(), status.report);
    EXPECT_EQ(log.messages()[0].body, "Error: Unmatched quote");
    EXPECT_EQ(log.messages()[0].line, 2);
}

// Each load has its own sink: loads on several threads do not hear each other.
TEST(LoaderMessagesOnThreads, EachLoadHearsOnlyItsOwnMessages) {
    constexpr int kThreads = 4;
    // Sized before the threads start: each thread writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([k, &errors] {
            // The tracer, scene, material table and log are all local to the thread; k is captured
            // by value because the loop goes on changing it.
            Raytracer tracer;
            SurfaceList scene;
            std::vector<Shader*> shaders;
            MessageLog log;
            const std::string name = "scene" + std::to_string(k) + ".xml";
            for (int round = 0; round < 20; ++round)
                loadSceneText("<scene><lights><light type='pointLight' color='1 1 1'/></lights>"
                              "</scene>",
                              name.c_str(), tracer, scene, shaders, &log);
            // The log gathers the warnings of all 20 rounds, so the expected text is one warning
            // repeated 20 times.
            errors[std::size_t(k)] = log.errors();
            releaseMaterials(shaders);
        });
    for (std::thread& t : threads)
        t.join();
    for (int k = 0; k < kThreads; ++k) {
        // "<scene><lights>" takes 15 characters, so the light starts at column 16. The thread's
        // number in the file name would expose a message that reached the wrong log.
        const std::string one = "Warning: scene" + std::to_string(k) +
                                ".xml line 1, column 16: light at line 1 (pointLight): attribute "
                                "'position' is missing, has no value or is not three numbers; "
                                "the light is skipped.\n";
        std::string expected;
        for (int round = 0; round < 20; ++round)
            expected += one;
        EXPECT_EQ(errors[std::size_t(k)], expected);
    }
}
