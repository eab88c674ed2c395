#include "app/RtrenderFixture.h"

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <regex>
#include <sstream>

#ifdef RT_RTRENDER_PATH

namespace {

// A mirror sphere straight ahead of a camera at the origin looking down -z.
// In a 2 x 2 image pixel (0, 0) samples the window's centre, so its primary
// ray runs along the axis and every number of its path is exact.
std::string mirrorScene(bool withMirrorBehindCamera) {
    // The material is black apart from its specular part, so a path continues by reflection alone.
    // The sphere's near side is at z = -5 + 1 = -4, the number at which the expected segments turn
    // round. There are no lights, so no shadow rays are cast either.
    std::string s =
        "<scene>\n"
        "<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n"
        "<materials><material id='0' type='phong' ambient='0 0 0' specular='1 1 1' "
        "refractive='0 0 0' refractiveIndex='1' diffuse='0 0 0' shininess='1'/></materials>\n"
        "<geometry>\n"
        "<surface type='sphere'><sphere center='0 0 -5' radius='1' materialId='0'/></surface>\n";
    // A plane at z = 2 facing the sphere sends the ray back and forth between z = -4 and z = 2, so
    // that only the depth limit ends the path. Without it the first reflection runs off into empty
    // space.
    if (withMirrorBehindCamera)
        s +=
            "<surface type='plane'><plane pos='0 0 2' normal='0 0 -1' materialId='0'/></surface>\n";
    return s + "</geometry>\n</scene>\n";
}

// A scene with one finding of each kind the check looks for, each at a known
// line and column.
const std::string kFaultyScene =
    "<scene>\n"
    "<camera pos='0 2 8' dir='0 0 0' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n"
    "<materials><material id='0' type='phong' ambient='0 0 0' specular='0 0 0' "
    "refractive='0 0 0' refractiveIndex='1' diffuse='1 1 1' shininess='1'/></materials>\n"
    "<geometery/>\n"
    "<geometry>\n"
    "  <surface type='shpere'><sphere center='0 0 0' radius='1' materialId='0'/></surface>\n"
    "  <surface type='sphere'><sphere center='0 0 0' radius='1' materialId='4'/></surface>\n"
    "  <surface type='meshfile'><meshfile position='0 0 0' scale='1 1 1' materialId='0' "
    "unitize='0' filename='gone.obj'/></surface>\n"
    "  <surface type='checkerboard'><checkerboard pos='0 0 0' pos1='1 0 0' pos2='0 0 1' "
    "materialId1='0' materialId2='0' xRaster='1' yRaster='1'/></surface>\n"
    "</geometry>\n"
    "<lights><light type='pointlight' position='0 5 0' color='1 1 1'/></lights>\n"
    "</scene>\n";

/// What --check finds in kFaultyScene when it is read from `dir`: surfaces and
/// lights numbered from 0 among those created, the skipped ones named by their
/// line, each at the attribute at fault.
std::vector<std::string> faultySceneFindings(const std::filesystem::path& dir) {
    return {
        "faulty.xml:4:1: element 'geometery' is not read (did you mean 'geometry'?); it is "
        "ignored with everything in it.",
        "faulty.xml:6:12: surface at line 6 (shpere): type 'shpere' names no surface kind (did "
        "you mean 'sphere'?); the surface is skipped.",
        "faulty.xml:7:60: surface at line 7 (sphere): attribute 'materialId' = 4 names no "
        "material (the table has a material at id 0); the surface is skipped.",
        "faulty.xml:8:96: surface 0 (meshfile): mesh file 'gone.obj' cannot be read (looked for "
        "at '" +
            (dir / "gone.obj").string() + "'); the mesh is empty.",
        "faulty.xml:9:58: surface 1 (checkerboard): its lit side faces away from the camera: the "
        "normal (pos1 - pos) x (pos2 - pos) = (0, -1, 0) points away from the eye at (0, 2, 8), "
        "so lights on the camera's side leave it in its ambient colour; exchange pos1 and pos2.",
        "faulty.xml:11:16: light at line 11 (pointlight): type 'pointlight' names no light type "
        "(did you mean 'pointLight'?); the light is skipped.",
    };
}

// The eight bytes that open every PNG file. The length matches the `substr(0, 8)` it is compared
// with, and the first hex escape ends at the P, which is not a hex digit.
const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Gives the path from the source folder, since the child runs in the temp folder and would look
// for a bare scene name there.
std::string bundledScene(const char* name) {
    return (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / name).string();
}

// Splits at newlines and drops them. A final newline adds no empty entry, so "a\nb\n" gives two
// lines, while a blank line in the middle is kept as an empty string. Empty text gives an empty
// list, over which a checking loop passes without checking anything; callers therefore assert
// first that there is output.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Decodes an image and, if asked, reports the format found in its bytes. A file that cannot be
// decoded gives a null image, which then fails the caller's size or pixel checks.
QImage readImage(const std::filesystem::path& path, QByteArray* format = nullptr) {
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setDecideFormatFromContent(true); // the bytes, not the name, tell the format
    // Asked before read(), because a reader with no image left to read may no longer name a
    // format.
    if (format)
        *format = reader.format();
    return reader.read();
}

// The frames of the progress bar in what a terminal received, in order.
std::vector<std::string> progressFrames(const std::string& err) {
    // A frame runs from the bar's label up to the next carriage return or newline, so blanks that
    // pad the frame belong to it.
    std::vector<std::string> frames;
    std::size_t at = 0;
    while ((at = err.find("Ray Tracing Progress [", at)) != std::string::npos) {
        // The last frame may have no line end after it; find_first_of then gives npos, which min
        // turns into the length of the text.
        const std::size_t end = std::min(err.find_first_of("\r\n", at), err.size());
        frames.push_back(err.substr(at, end - at));
        // Searching on from the end of this frame moves past its label, so the loop always
        // advances and no frame is found twice.
        at = end;
    }
    return frames;
}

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
        {{"-qx", "s.xml"}, "unknown option '-x'"},
        {{"-s0", "s.xml"}, "invalid size '0': give N or WxH with sides from 1 to 16384"},
        {{"s.xml", "-qo"}, "option '-o' needs a value"},
        {{"--quiet=1", "s.xml"}, "option '--quiet' takes no value"},
        {{"--t", "2", "s.xml"},
         "ambiguous option '--t': it could be --threads --trace-pixel --tolerance"},
        {{"-o", "-", "--trace-pixel", "0,0", "s.xml"},
         "--trace-pixel and -o - cannot share standard output: write the image to a file"},
        {{"--view", "heat", "s.xml"},
         "unknown view 'heat': choose shaded, normal, depth, surface, material, bounces or cost"},
        {{"--view", "cost", "--cost-scale", "0", "s.xml"},
         "invalid cost scale '0': give a number above 0"},
        {{"--view", "cost", "--cost-scale", "12abc", "s.xml"},
         "invalid cost scale '12abc': give a number above 0"},
        {{"--view", "cost", "--cost-scale=nan", "s.xml"},
         "invalid cost scale 'nan': give a number above 0"},
        {{"--cost-scale", "100", "s.xml"}, "--cost-scale needs --view cost"},
        {{"--view", "depth", "--explain-pixel", "0,0", "s.xml"},
         "--explain-pixel explains the shaded image's value: give it without --view"},
        {{"--compare-accels", "-a", "grid", "s.xml"},
         "--compare-accels renders with every accelerator and writes no image: give it without "
         "-a"},
        {{"-o", "x.png", "--compare-accels", "s.xml"},
         "--compare-accels renders with every accelerator and writes no image: give it without "
         "-o"},
        {{"-s", "8", "--region", "0,0,4,4", "--view", "depth", "s.xml"},
         "--view depth fits its scale to the pixels it traces, and a tile is only part of the "
         "image: give it without --region"},
        {{"-s", "8", "--region", "0,0,4,4", "--view", "cost", "s.xml"},
         "--view cost fits its scale to the pixels it traces, and a tile is only part of the "
         "image: give --cost-scale, or no --region"},
        {{"--compare-accels", "-s", "8", "--region", "0,0,4,4", "s.xml"},
         "--compare-accels renders with every accelerator and writes no image: give it without "
         "--region"},
        {{"--compare-accels", "--view", "cost", "s.xml"},
         "--compare-accels renders with every accelerator and writes no image: give it without "
         "--view"},
        {{"-S", "0", "s.xml"},
         "invalid sample count '0': give a whole number N from 1 to 16 for N x N samples per "
         "pixel"},
        {{"--samples=17", "s.xml"},
         "invalid sample count '17': give a whole number N from 1 to 16 for N x N samples per "
         "pixel"},
        {{"--region", "1,2,3", "s.xml"},
         "invalid region '1,2,3': give X0,Y0,X1,Y1 with X0 < X1 and Y0 < Y1, the far edges "
         "exclusive"},
        {{"--region", "4,0,4,8", "s.xml"},
         "invalid region '4,0,4,8': give X0,Y0,X1,Y1 with X0 < X1 and Y0 < Y1, the far edges "
         "exclusive"},
        {{"--region", "0,0,4,4,4", "s.xml"},
         "invalid region '0,0,4,4,4': give X0,Y0,X1,Y1 with X0 < X1 and Y0 < Y1, the far edges "
         "exclusive"},
        {{"-s", "16x8", "--region", "0,0,16,9", "s.xml"},
         "region 0,0,16,9 reaches beyond the 16x8 image"},
        {{"--region", "0,0,4,4", "-o", "t.jpg", "s.xml"},
         "--region writes a PNG tile, whose text fields record its place: end the output name in "
         ".png, or give - for standard output"},
        {{"--merge", "m.png", "-s", "4", "t.png"},
         "--size does not go with --merge, which renders nothing"},
        {{"-o", "x.png", "--merge", "m.png", "t.png"},
         "--output does not go with --merge, which renders nothing"},
        {{"-q", "--merge", "m.png"}, "no tiles given to merge"},
        {{"--merge", "m.png", "--check", "t.png"},
         "--check does not go with --merge, which renders nothing"},
        {{"--explain-pixel", "3;4", "s.xml"}, "invalid pixel '3;4': give I,J (column, row from 0)"},
        {{"-s", "16x8", "--explain-pixel", "16,0", "s.xml"},
         "pixel 16,0 lies outside the 16x8 image"},
        {{"-o", "-", "--explain-pixel", "0,0", "s.xml"},
         "--explain-pixel and -o - cannot share standard output: write the image to a file"},
        {{"--trace-pixel", "0,0", "--explain-pixel", "0,0", "s.xml"},
         "--explain-pixel and --trace-pixel cannot share standard output: give one of them"},
        {{"--explain-format", "json", "s.xml"}, "--explain-format needs --explain-pixel"},
        {{"--explain-pixel", "0,0", "--explain-format", "xml", "s.xml"},
         "unknown explanation format 'xml': choose text, json or svg"},
        {{"--explain", "0,0", "s.xml"},
         "ambiguous option '--explain': it could be --explain-pixel --explain-format "
         "--explain-max-rays --explain-worst"},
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
    // Searching backwards from position 0 can match only at position 0, so this tests that the
    // text starts with the usage line. The same idiom is used for other prefixes below.
    EXPECT_EQ(r.out.rfind("Usage: rtrender [options] SCENE.xml\n", 0), 0u) << r.out;
    for (const char* option : {"--output", "--size", "--depth", "--samples", "--accel", "--threads",
                               "--region", "--trace-pixel", "--explain-pixel", "--explain-format",
                               "--stats", "--merge", "--quiet", "--version"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(r.err, "");
    // The named scene does not exist; status 0 shows that a request for help is answered without
    // opening it.
    r = rtrender({"-h", "ignored.xml"});
    EXPECT_EQ(r.status, 0);
    r = rtrender({"--version"});
    EXPECT_EQ(r.status, 0);
    // regex_match must cover the whole output, so the version is one line with three numbers and
    // nothing else.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("rtrender [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << r.out;
}

// Tools turn the help into a manual page and shell completion, so its layout is
// regular: one option a line as "  -x, --long VALUE  text", continued under the
// text, and nothing wider than 79 columns. It states what surprises, and that
// holds.
TEST_F(Rtrender, HelpListsOneOptionALineAndStatesTheSurprises) {
    const Result r = rtrender({"--help"});
    ASSERT_EQ(r.status, 0);
    // The short option with its comma and the four blanks that stand in for it are equally wide,
    // which keeps the long names in line. Group 3 is the description, and its position gives the
    // column that continuation lines must keep. The long name may be empty after its dashes, so
    // that the bare "--" counts as an option as well.
    const std::regex optionLine("  (-[a-zA-Z], |    )--[a-z-]*( [A-Z][A-Z,|]*)? +([^ ].*)");
    // A text column of 0 means that no option line has been seen yet; a description cannot start
    // there, since two blanks and an option come before it.
    std::size_t options = 0, textColumn = 0;
    bool inOptions = false;
    for (const std::string& line : lines(r.out)) {
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), 79u);
        std::smatch m;
        if (std::regex_match(line, m, optionLine)) {
            ++options;
            // Each option line is compared with the one before it, which is enough to hold them
            // all to one column.
            EXPECT_TRUE(textColumn == 0 || std::size_t(m.position(3)) == textColumn);
            textColumn = std::size_t(m.position(3));
            inOptions = true;
        } else if (inOptions && !line.empty()) {
            // A non-empty line that directly follows an option or its continuation must itself be
            // a continuation, starting exactly under the description.
            EXPECT_EQ(line.find_first_not_of(' '), textColumn) << "continuation out of column";
        } else {
            // An empty line ends a block of options. Headings and prose outside such a block may
            // start at any column.
            inOptions = false;
        }
    }
    EXPECT_GE(options, 13u); // every option of the table, and "--"
    // Flattened, so the checks do not depend on where the lines break.
    const std::string flat = std::regex_replace(r.out, std::regex("[ \n]+"), " ");
    for (const char* statement :
         {"row 0 is the top row", "Pixel I,J (of --trace-pixel and --explain-pixel) is column I",
          "a ray cut off by the depth limit is not traced",
          "The 8-bit value is the one the image holds for the pixel",
          "0 traces nothing at all, so the image is black", "lightbuffer serves shadow rays only",
          "camera and secondary rays take the plain loop", "- writes PNG to standard output",
          "2 usage error", "255 the scene file cannot be read"})
        EXPECT_NE(flat.find(statement), std::string::npos) << statement;

    // Depth 0: black, though the background is orange; depth 1 shows it.
    write("s.xml", kColourScene);
    // One scene and one size, with only the depth changed, so a difference in the corner pixel
    // comes from the depth limit alone.
    for (const char* depth : {"0", "1"}) {
        SCOPED_TRACE(depth);
        ASSERT_EQ(rtrender({"-q", "-s", "8", "-d", depth, "-o", "d.png", "s.xml"}).status, 0);
        // The corner ray passes the sphere and shows the background (1, 0.5, 0). Its 8-bit form is
        // cut off and not rounded: 0.5 * 255 = 127.5 becomes 127.
        EXPECT_EQ(readImage(dir / "d.png").pixel(0, 0),
                  depth[0] == '0' ? qRgb(0, 0, 0) : qRgb(255, 127, 0));
    }
}

// The report is an error, so it goes to the error stream, and -q keeps it.
TEST_F(Rtrender, UnreadableSceneExitsWith255AndTheReportOnTheErrorStream) {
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
        // Run with -q, which must not swallow the report, and compared as the complete error
        // stream.
        const Result r = rtrender({"-q", "-s", "8", c.file});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.report);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "render.png"));
    }
}

// Each file is read back and its format told from its bytes, so a file with the right name but
// another format inside is noticed.
TEST_F(Rtrender, TheOutputSuffixChoosesTheImageFormat) {
    write("s.xml", kColourScene);
    ASSERT_EQ(rtrender({"-q", "-s", "16x8", "-o", "reference.png", "s.xml"}).status, 0);
    const QImage reference = readImage(dir / "reference.png");
    ASSERT_EQ(reference.size(), QSize(16, 8));
    // The comparisons below mean little on an image of one colour, where moved pixels would go
    // unseen; the test stops here if the background and the sphere look alike.
    ASSERT_NE(reference.pixel(0, 0), reference.pixel(8, 4)) << "background and sphere alike";
    struct Case {
        const char* file;
        const char* format; ///< as the reader tells it from the bytes
        bool lossless;
    };
    // The capital suffix shows that case does not matter. Both JPEG spellings yield one format,
    // and being lossy they are checked for format and size but not pixel by pixel.
    const Case cases[] = {
        {"a.png", "png", true},    {"a.PNG", "png", true}, {"a.jpg", "jpeg", false},
        {"a.jpeg", "jpeg", false}, {"a.bmp", "bmp", true}, {"a.ppm", "ppm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = rtrender({"-s", "16x8", "-o", c.file, "s.xml"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        // The message repeats the suffix as the user typed it, in capitals, and not the format's
        // name: a.jpg is reported as JPG and a.jpeg as JPEG.
        const std::string suffix = QString(c.file).section('.', -1).toUpper().toStdString();
        EXPECT_NE(r.err.find(std::string("Wrote ") + c.file + " (" + suffix + ", 16x8)\n"),
                  std::string::npos)
            << r.err;
        QByteArray format;
        const QImage image = readImage(dir / c.file, &format);
        EXPECT_EQ(format.toStdString(), c.format);
        EXPECT_EQ(image.size(), QSize(16, 8));
        if (c.lossless) {
            // Files of different formats can decode to different pixel layouts, and images of
            // unequal layout do not compare equal, so the layout is matched first.
            EXPECT_TRUE(image.convertToFormat(reference.format()) == reference) << "pixels differ";
        }
    }

    // The defaults: render.png in the working directory, 512 x 512.
    write("empty.xml", "<scene><materials><material id='0' type='x'/>"
                       "<background color='1 0.5 0'/></materials></scene>");
    // With no options but -q, the name and the size are the program's own. The scene has no
    // geometry, so every pixel shows the background.
    const Result r = rtrender({"-q", "empty.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "render.png").substr(0, 8), kPngSignature);
    // Naming the format makes the load fail if the default file is anything but a PNG.
    QImage defaults(QString::fromStdString((dir / "render.png").string()), "PNG");
    EXPECT_EQ(defaults.size(), QSize(512, 512));
    // The last pixel of the last row, so the image is filled to its far corner.
    EXPECT_EQ(defaults.pixel(511, 511), qRgb(255, 127, 0));
}

TEST_F(Rtrender, AnOutputNameWithoutAKnownSuffixIsAUsageError) {
    write("s.xml", kColourScene);
    // A trailing dot leaves an empty suffix, and in the last name the dot belongs to the folder
    // and not to the file; neither may count as .png.
    for (const char* file : {"a.xyz", "a", "a.png.", "folder.png/a"}) {
        SCOPED_TRACE(file);
        const Result r = rtrender({"-s", "4", "-o", file, "s.xml"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind(std::string("rtrender: no image format for '") + file +
                                  "': end the name in one of .",
                              0),
                  0u)
            << r.err;
        // The blanks on both sides show that .png stands as an entry of its own in the list of
        // suffixes.
        EXPECT_NE(r.err.find(" .png "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / file));
    }
}

TEST_F(Rtrender, ImageThatCannotBeWrittenExitsWith1) {
    write("s.xml", "<scene/>");
    // A folder that carries an image suffix passes the check of the name, so the refusal has to
    // come from trying to write there.
    std::filesystem::create_directory(dir / "folder.png");
    for (const std::string& path : {(dir / "no" / "such" / "x.png").string(),
                                    std::string("folder.png"), std::string("no/x.png")}) {
        SCOPED_TRACE(path);
        const Result r = rtrender({"-s", "4", "-o", path, "s.xml"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("rtrender: could not write the image to '" + path + "': ", 0), 0u)
            << r.err;
        // The timing line is printed after a render, so its absence shows that the failure was
        // found beforehand.
        EXPECT_EQ(r.err.find("Time for Raytracing"), std::string::npos) << "traced first";
        EXPECT_EQ(r.out, "");
    }
    // The attempt to write must leave the folder in place, neither removed nor replaced by a file.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.png"));
}

// A bad output is refused before anything is traced, and before the scene is
// even read: a scene that would fail to parse is not reached, and on a
// terminal no progress bar appears, where a good output gets one.
TEST_F(Rtrender, BadOutputIsRefusedBeforeTheSceneIsReadOrTraced) {
    write("good.xml", kColourScene);
    write("broken.xml", "<scene>\n<camera pos='1'>\n</scene>\n");
    std::filesystem::create_directory(dir / "folder.png");
    struct Case {
        const char* output;
        int status;
    };
    for (const Case& c : {Case{"a.xyz", 2}, Case{"no/such/a.png", 1}, Case{"folder.png", 1}}) {
        SCOPED_TRACE(c.output);
        // This scene is good and the terminal would show the bar, so a missing bar means that
        // tracing never began.
        Result r = rtrenderOnTerminal({"-s", "64", "-o", c.output, "good.xml"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.find("Ray Tracing Progress"), std::string::npos) << r.err;
        // Both the output and the scene are bad here. Getting the output's status, 1 or 2, and not
        // 255 proves that the output is looked at first.
        r = rtrender({"-s", "64", "-o", c.output, "broken.xml"});
        EXPECT_EQ(r.status, c.status) << r.err;
    }
    // The counterpart with a good output: the bar does appear in this setting, so its absence
    // above says something.
    const Result good = rtrenderOnTerminal({"-s", "64", "-o", "a.png", "good.xml"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_FALSE(progressFrames(good.err).empty()) << good.err;

    // Finding out that a file can be written leaves it as it was.
    const std::string old = "not yet overwritten";
    write("kept.png", old);
    // Here the output is fine and the scene fails, so the run ends after the output was tested but
    // before an image exists. A file already there must keep its content, and a new name must
    // leave no empty file behind.
    EXPECT_EQ(rtrender({"-o", "kept.png", "broken.xml"}).status, 255);
    EXPECT_EQ(readFile(dir / "kept.png"), old);
    EXPECT_EQ(rtrender({"-o", "new.png", "broken.xml"}).status, 255);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.png"));
}

// Standard output holds only what was asked for, so it can be piped; the
// messages go to the error stream.
TEST_F(Rtrender, StandardOutputCarriesOnlyWhatWasAskedFor) {
    write("s.xml", kColourScene);
    const std::regex timeLine("Time for Raytracing: [0-9]+ msec");

    Result r = rtrender({"-s", "16x8", "-o", "file.png", "s.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::vector<std::string> err = lines(r.err);
    // Exactly two messages are expected for a scene without meshes: the time and the file written.
    // The size is asserted before the entries are indexed.
    ASSERT_EQ(err.size(), 2u) << r.err;
    EXPECT_TRUE(std::regex_match(err[0], timeLine)) << err[0];
    EXPECT_EQ(err[1], "Wrote file.png (PNG, 16x8)");

    r = rtrender({"-s", "16x8", "--trace-pixel", "8,4", "-o", "traced.png", "s.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The word and six numbers, each after one blank. The character class also admits exponents
    // such as 1e-05.
    const std::regex segment("segment( -?[0-9.e+-]+){6}");
    ASSERT_FALSE(r.out.empty());
    for (const std::string& line : lines(r.out))
        EXPECT_TRUE(std::regex_match(line, segment)) << line;
    // `at` throws on an empty list, so a silent error stream fails the test instead of reading
    // past the end.
    EXPECT_TRUE(std::regex_match(lines(r.err).at(0), timeLine)) << r.err;
    // Printing a pixel's path must not change the image, so the two files agree byte for byte.
    EXPECT_TRUE(readFile(dir / "traced.png") == readFile(dir / "file.png"));

    // "-o -": the very bytes of the file, on standard output.
    r = rtrender({"-s", "16x8", "-o", "-", "s.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Compared inside EXPECT_TRUE, which keeps the binary image out of the failure message.
    EXPECT_TRUE(r.out == readFile(dir / "file.png")) << "not the bytes of the file render";
    // The dash means standard output and must not be taken for a file name.
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
    err = lines(r.err);
    ASSERT_EQ(err.size(), 2u) << r.err;
    EXPECT_EQ(err[1], "Wrote the image to standard output (PNG, 16x8)");

    // The mesh reader's progress lines and summaries are messages as well.
    r = rtrender({"-s", "16", "--trace-pixel", "8,8", "-o", "mesh.png", bundledScene("mesh.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    for (const std::string& line : lines(r.out))
        EXPECT_TRUE(std::regex_match(line, segment)) << line;
    EXPECT_NE(r.err.find(" reading "), std::string::npos) << r.err;
    // The newline in front demands that the summary starts a line of its own on the error stream.
    EXPECT_NE(r.err.find("\nvertices: "), std::string::npos) << r.err;
}

// An image's bytes on a terminal help nobody: -o - is refused there, before
// the scene is read, and the image goes to standard output when that is a
// file or a pipe.
TEST_F(Rtrender, ImageToStandardOutputIsRefusedOnATerminal) {
    write("s.xml", kColourScene);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-s", "4", "-o", "-", "s.xml"},
          std::vector<std::string>{"-s", "4", "-o", "-", "absent.xml"},
          std::vector<std::string>{"--merge", "-", "absent.png"}}) {
        SCOPED_TRACE(args.back());
        const Result r = rtrenderOnTerminal(args, true);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "rtrender: standard output is a terminal, which cannot show the image: "
                         "redirect it to a file or a pipe, or give -o FILE\n");
    }
    // The explanation is text, and a terminal takes it.
    const Result r = rtrenderOnTerminal({"-q", "-s", "4", "--explain-pixel", "1,1", "s.xml"}, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("pixel 1,1: column 1 from the left", 0), 0u) << r.out;
}

// Without -o, --trace-pixel and --explain-pixel trace that pixel alone and
// write nothing, and print what they print beside a render, byte for byte.
TEST_F(Rtrender, APixelWithoutOutputIsTracedAloneAndNothingIsWritten) {
    const std::string demo = bundledScene("demo.xml");
    const std::vector<std::vector<std::string>> asks = {
        {"--trace-pixel", "20,13"},
        {"--explain-pixel", "20,13"},
        {"--explain-pixel", "9,20", "--explain-format", "json"},
        {"-S", "3", "--explain-pixel", "20,13", "-a", "kd-tree"},
        {"-S", "2", "--trace-pixel", "31,0", "-a", "grid"},
        {"--explain-pixel", "20,13", "-a", "lightbuffer", "-d", "2"},
    };
    for (const std::vector<std::string>& ask : asks) {
        SCOPED_TRACE(ask[ask.size() - 1]);
        std::vector<std::string> alone{"-s", "32x24"};
        alone.insert(alone.end(), ask.begin(), ask.end());
        alone.push_back(demo);
        std::vector<std::string> rendered = alone;
        rendered.insert(rendered.begin(), {"-o", "whole.png"});
        const Result withImage = rtrender(rendered);
        ASSERT_EQ(withImage.status, 0) << withImage.err;
        ASSERT_TRUE(std::filesystem::exists(dir / "whole.png"));
        const Result r = rtrender(alone);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(r.out.empty());
        EXPECT_TRUE(r.out == withImage.out) << r.out;
        // No render: no timing line and no file, not even the default one.
        EXPECT_EQ(r.err.find("Time for Raytracing"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Wrote"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "render.png"));
    }
    // What only a render gives is refused without -o rather than dropped.
    write("s.xml", kColourScene);
    const struct {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"--stats", "--trace-pixel", "1,1"},
         "--stats needs a render, and --trace-pixel without -o traces that pixel alone"},
        {{"--region", "0,0,2,2", "--explain-pixel", "1,1"},
         "--region needs a render, and --explain-pixel without -o traces that pixel alone"},
        {{"--view", "depth", "--trace-pixel", "1,1"},
         "--view needs a render, and --trace-pixel without -o traces that pixel alone"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args{"-s", "4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("s.xml");
        const Result r = rtrender(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("rtrender: ") + c.error +
                             ": give -o FILE to render the image too\n"
                             "Try 'rtrender --help' for more information.\n");
    }
}

// On a terminal, where the progress bar would show, -q leaves only errors.
TEST_F(Rtrender, QuietPrintsErrorsOnly) {
    write("s.xml", kColourScene);
    write("broken.xml", "<scene>\n<camera pos='1'>\n</scene>\n");
    // A mesh file that is not there: a warning, and the render goes on.
    write("absent.xml", "<scene><materials><material id='0' type='phong' ambient='0 0 0' "
                        "specular='0 0 0' refractive='0 0 0' refractiveIndex='1' diffuse='1 0 0' "
                        "shininess='1'/></materials><geometry><surface type='meshfile'>"
                        "<meshfile position='0 0 0' scale='1 1 1' materialId='0' unitize='1' "
                        "filename='absent.obj'/></surface></geometry></scene>");
    // Shows first that the warning is printed without -q; only then does an empty stream with -q,
    // checked below, prove that it was held back.
    ASSERT_NE(rtrender({"-s", "8", "absent.xml"}).err.find("could not read absent.obj"),
              std::string::npos);
    struct Case {
        std::vector<std::string> args;
        int status;
        bool printsError;
    };
    // The last three cases fail in different ways, with statuses 1, 255 and 2, and each must still
    // say why. For the others a single byte on the error stream is too much, apart from the
    // statistics that were asked for.
    const Case cases[] = {
        {{"-q", "-s", "64", "s.xml"}, 0, false},
        {{"-q", "-s", "64", "--stats", "s.xml"}, 0, true}, // asked for, so printed
        {{"-q", "-s", "64", "--trace-pixel", "1,1", "s.xml"}, 0, false},
        {{"-q", "-s", "64", "-o", "-", "s.xml"}, 0, false},
        {{"-q", "-s", "16", bundledScene("mesh.xml")}, 0, false},
        {{"-q", "-s", "16", "absent.xml"}, 0, false},
        {{"-q", "-s", "64", "-o", "no/such.png", "s.xml"}, 1, true},
        {{"-q", "-s", "64", "broken.xml"}, 255, true},
        {{"-q", "-s", "0", "s.xml"}, 2, true},
    };
    for (const Case& c : cases) {
        // The last two arguments label the case in a failure message, so each case needs at least
        // two.
        SCOPED_TRACE(c.args[c.args.size() - 2] + " " + c.args.back());
        const Result r = rtrenderOnTerminal(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.find("Ray Tracing Progress"), std::string::npos);
        EXPECT_EQ(r.err.find("Time for Raytracing"), std::string::npos);
        EXPECT_EQ(r.err.find("Wrote"), std::string::npos);
        // Checked in both directions: an error must be reported, and a quiet success must print
        // nothing at all.
        EXPECT_EQ(!r.err.empty(), c.printsError) << r.err;
    }
}

// On a terminal the bar shows the time since the render began and, once the
// first column is traced, an estimate of the time left; it is wiped at the end.
TEST_F(Rtrender, ProgressBarShowsElapsedAndRemainingTime) {
    write("s.xml", kColourScene);
    const Result r = rtrenderOnTerminal({"-s", "64", "-j", "2", "s.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> frames = progressFrames(r.err);
    // The first frame comes before any column is done and must lack an estimate, so at least one
    // later frame is needed to see one.
    ASSERT_GE(frames.size(), 2u) << r.err;
    // A bar of 24 cells, the percentage, then two times as minutes and seconds. Dashes stand for a
    // time left that is not yet known, and blanks at the end are allowed as padding over a longer
    // earlier frame.
    const std::regex frame("Ray Tracing Progress \\[[#.]{24}\\] +([0-9]+)%  [0-9]+:[0-5][0-9] "
                           "elapsed, ([0-9]+:[0-5][0-9]|--:--) left *");
    // Below any real percentage, so a first frame at 0% passes. From then on the figure may stay
    // the same but not fall.
    int lastPercent = -1;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(frames[k]);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(frames[k], m, frame));
        EXPECT_GE(std::stoi(m[1]), lastPercent);
        lastPercent = std::stoi(m[1]);
        // The estimate is missing in frame 0 and in no other: dashes later on fail as surely as a
        // time shown too early.
        EXPECT_EQ(m[2] == "--:--", k == 0) << "an estimate only once a column is traced";
    }
    // The finished bar is wiped and not drawn, so no frame may reach 100%.
    EXPECT_LT(lastPercent, 100);
    // The wipe: blanks over the widest frame, then the messages on a clean line.
    const std::size_t wipe = r.err.rfind('\r', r.err.find("Time for Raytracing"));
    ASSERT_NE(wipe, std::string::npos);
    // The stream ends the bar with a return, blanks, and a second return just before the timing
    // line. The search found the second; starting one place earlier finds the first. With returns
    // at 200 and 280, for example, 280 - 200 - 1 = 79 blanks lie between them, and that count must
    // cover the frame.
    const std::size_t blank = r.err.rfind('\r', wipe - 1);
    EXPECT_EQ(r.err.find_first_not_of(' ', blank + 1), wipe);
    EXPECT_GE(wipe - blank - 1, frames.front().size());
}

// Short options take their value attached or grouped after flags, long ones
// after '=' or shortened while unambiguous: the same render every way.
TEST_F(Rtrender, OptionValuesAttachedOrSeparate) {
    write("s.xml", kColourScene);
    ASSERT_EQ(rtrender({"-q", "-s", "16x8", "-d", "3", "-a", "none", "-j", "2", "-o",
                        "reference.png", "s.xml"})
                  .status,
              0);
    const std::string reference = readFile(dir / "reference.png");
    ASSERT_FALSE(reference.empty());
    // A value may follow its letter directly, even at the end of a group: `-qs16x8` is -q and then
    // -s with 16x8, while `-qj` takes the next argument as its value. `--th` is long enough to
    // mean --threads, where `--t` is not. The last form puts the scene first, so options may
    // follow it.
    const std::vector<std::string> forms[] = {
        {"-q", "-s16x8", "-d3", "-anone", "-j2", "-oa.png", "s.xml"},
        {"-q", "--size=16x8", "--depth=3", "--accel=none", "--threads=2", "--output=a.png",
         "s.xml"},
        {"--quiet", "--size", "16x8", "--depth", "3", "--accel", "none", "--threads", "2",
         "--output", "a.png", "s.xml"},
        {"-qs16x8", "-d", "3", "-qanone", "-qj", "2", "-qoa.png", "s.xml"},
        {"s.xml", "--qu", "--si=16x8", "--dep", "3", "--acc=none", "--th", "2", "--out=a.png"},
    };
    for (const std::vector<std::string>& args : forms) {
        SCOPED_TRACE(args[1]);
        // Removes the previous form's image; otherwise a form that wrote nothing would pass on the
        // file left over from the one before.
        std::filesystem::remove(dir / "a.png");
        const Result r = rtrender(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(readFile(dir / "a.png") == reference) << "another render";
    }
}

TEST_F(Rtrender, TracePixelPrintsTheSegmentsDeepestFirst) {
    struct Case {
        const char* name;
        bool mirrorBehind;
        const char* depth;
        std::string expected;
    };
    // With two mirrors and depth 4 the primary ray runs from 0 to -4 and three reflections follow,
    // to 2, to -4 and to 2. The next one would have depth 0 and is not traced. The output lists
    // these four in reverse. Without the second mirror the one reflected ray misses and is drawn
    // from -4 to -4 + 10000 = 9996.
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
    // In an image 2 wide, column 1 gives a = -1 + 2 * 1.5 / 1 = 2 and row 1 gives b = -2, so the
    // direction is (2, -2, -1), drawn 10000 times as long.
    Result r = rtrender({"-q", "-s", "2", "--trace-pixel", "1,1", "m.xml"});
    EXPECT_EQ(r.out, "segment 0 0 0 20000 -20000 -10000\n");
    r = rtrender({"-q", "-s", "3", "--trace-pixel", "1,0", "m.xml"});
    // Column 1 of 3: a = -1 + 2 * 1.5 / 2 = 0.5; row 0: b = 1 - 2 * 0.5 / 2 = 0.5.
    EXPECT_EQ(r.out, "segment 0 0 0 5000 5000 -10000\n");
    // With 2 x 2 samples the path is the first sample's, a quarter pixel up
    // and left of the centre ray that hits the sphere: a = -1 + 2 * 0.25 and
    // b = 1 - 2 * 0.25, past the sphere's edge.
    r = rtrender({"-q", "-s", "2", "-S", "2", "--trace-pixel", "0,0", "m.xml"});
    EXPECT_EQ(r.out, "segment 0 0 0 -5000 5000 -10000\n");
}

// A view replaces the image by its false colours and says on the error
// stream what they stand for; --view shaded is the image itself.
TEST_F(Rtrender, ViewsWriteFalseColoursAndTheirScale) {
    write("s.xml", kColourScene);
    ASSERT_EQ(rtrender({"-q", "-s", "2", "-o", "plain.png", "s.xml"}).status, 0);
    ASSERT_EQ(rtrender({"-q", "-s", "2", "--view", "shaded", "-o", "shaded.png", "s.xml"}).status,
              0);
    EXPECT_TRUE(readFile(dir / "shaded.png") == readFile(dir / "plain.png"));
    // Pixel (0, 0) looks straight at the sphere, met 2.5 away where its normal
    // is (0, 0, 1); pixel (1, 1) misses.
    const struct Case {
        const char* view;
        QRgb centre;
        QRgb corner;
        const char* scale;
    } cases[] = {
        {"normal", qRgb(127, 127, 255), qRgb(0, 0, 0),
         "normal: red, green, blue = (n + 1) / 2 of the hit's normal n"},
        {"depth", qRgb(255, 255, 255), qRgb(0, 0, 0), "depth: 2.5 (white) to "},
        {"cost", 0, 0, "cost per pixel (nodes visited + primitives tested): min "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        const Result r = rtrender({"-s", "2", "--view", c.view, "-o", "v.png", "s.xml"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("\n") + c.scale), std::string::npos) << r.err;
        const QImage image = readImage(dir / "v.png");
        if (c.centre) {
            EXPECT_EQ(image.pixel(0, 0), c.centre);
            EXPECT_EQ(image.pixel(1, 1), c.corner);
        }
    }
    // Two scales of one render differ only where the top of the scale does.
    ASSERT_EQ(rtrender({"-q", "-s", "8", "--view", "cost", "-o", "a.png", "s.xml"}).status, 0);
    const Result r =
        rtrender({"-s", "8", "--view", "cost", "--cost-scale", "1e6", "-o", "b.png", "s.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("; scale 0 to 1e+06\n"), std::string::npos) << r.err;
    EXPECT_NE(readImage(dir / "a.png"), readImage(dir / "b.png"));
}

namespace {

// Gives all field names in a fixed order, so that comparing two lists finds a field that was added
// as well as one that is missing.
QStringList sortedKeys(const QJsonObject& o) {
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// Takes the list by value, so a test can pass the names in braces in whatever order reads best.
QStringList sorted(QStringList keys) {
    keys.sort();
    return keys;
}

/// The points of a JSON ray tree in the ray display's order (children first):
/// each ray's origin and its hit point, or for a miss its origin and the
/// point 10000 direction lengths along it.
void segmentsOf(const QJsonObject& node, std::vector<std::vector<double>>& out) {
    // Handling the children before the node itself puts the deepest ray first and the primary ray
    // last, as --trace-pixel prints them. A ray without children ends the recursion.
    for (const QJsonValue& c : node["children"].toArray())
        segmentsOf(c.toObject(), out);
    const QJsonArray o = node["origin"].toArray(), d = node["direction"].toArray();
    std::vector<double> segment;
    for (int k = 0; k < 3; ++k)
        segment.push_back(o[k].toDouble());
    // A miss has a null hit and thus no point, so its end is worked out from the origin and
    // direction. With origin z = -4 and direction z = 1 it is 9996.
    for (int k = 0; k < 3; ++k)
        segment.push_back(node["hit"].isNull() ? o[k].toDouble() + 10000.0 * d[k].toDouble()
                                               : node["hit"]["point"][k].toDouble());
    out.push_back(segment);
}

} // namespace

// --explain-pixel puts the explanation, and only it, on standard output: as
// labelled text, or as JSON with the fixed field names, whose 8-bit value is
// the written pixel and whose points are --trace-pixel's segments.
TEST_F(Rtrender, ExplainPixelPrintsTheRayTreeAloneOnStandardOutput) {
    write("m.xml", mirrorScene(false));
    Result r = rtrender({"-s", "2", "--explain-pixel", "0,0", "-o", "m.png", "m.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> text = lines(r.out);
    ASSERT_GE(text.size(), 3u) << r.out;
    EXPECT_EQ(text[0], "pixel 0,0: column 0 from the left, row 0 from the top");
    EXPECT_EQ(text[1], "rgb8: 0 0 0");
    EXPECT_EQ(text[2], "primary ray (depth 10)");
    for (const char* line :
         {"  hit: surface 0 (sphere), material 0", "  t: 4", "  point: (0, 0, -4)",
          "  reflected: weight (1, 1, 1)", "  reflected ray (depth 9)", "    direction: (0, 0, 1)",
          "    miss: background (0, 0, 0)"})
        EXPECT_NE(std::find(text.begin(), text.end(), line), text.end()) << line;
    EXPECT_NE(r.err.find("Time for Raytracing: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Wrote m.png"), std::string::npos) << r.err;

    // JSON of a pixel whose numbers need every digit: the demo's glass sphere.
    const std::string demo = bundledScene("demo.xml");
    r = rtrender({"-q", "-s", "32", "-d", "3", "--explain-pixel", "15,15", "--explain-format",
                  "json", "-o", "demo.png", demo});
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    const QJsonObject top = doc.object();
    EXPECT_EQ(sortedKeys(top), sorted({"pixel", "rgb8", "ray"}));
    EXPECT_EQ(top["pixel"].toArray(), QJsonArray({15, 15}));
    const QRgb pixel = readImage(dir / "demo.png").pixel(15, 15);
    EXPECT_EQ(top["rgb8"].toArray(), QJsonArray({qRed(pixel), qGreen(pixel), qBlue(pixel)}));
    const QJsonObject ray = top["ray"].toObject();
    EXPECT_EQ(sortedKeys(ray),
              sorted({"kind", "depth", "origin", "direction", "tmin", "tmax", "hit", "background",
                      "ambient", "lights", "reflectWeight", "NdotD", "refractWeight",
                      "totalInternalReflection", "refraction", "color", "children"}));
    EXPECT_EQ(ray["kind"], "primary");
    EXPECT_EQ(ray["depth"], 3);
    EXPECT_EQ(sortedKeys(ray["hit"].toObject()), sorted({"t", "point", "normal", "surface", "type",
                                                         "triangle", "material", "inside"}));
    EXPECT_EQ(ray["hit"]["type"], "sphere");
    EXPECT_EQ(ray["hit"]["surface"], 2);
    EXPECT_TRUE(ray["hit"]["triangle"].isNull());
    EXPECT_TRUE(ray["background"].isNull());
    ASSERT_EQ(ray["lights"].toArray().size(), 2);
    EXPECT_EQ(sortedKeys(ray["lights"][0].toObject()),
              sorted({"light", "origin", "direction", "maxT", "blocked", "blocker", "blockerT",
                      "diffuse", "specular", "lightColor", "NdotL", "NdotH", "power"}));
    EXPECT_EQ(sortedKeys(ray["refraction"].toObject()),
              sorted({"eta", "cosIncident", "k", "cosTransmitted"}));
    const QJsonArray children = ray["children"].toArray();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0]["kind"], "reflected");
    EXPECT_EQ(children[1]["kind"], "refracted");
    EXPECT_EQ(children[1]["hit"]["inside"], true);
    // The camera's 2.2, read in single precision, to 17 significant digits.
    EXPECT_NE(r.out.find("\"origin\":[0,2.2000000476837158,8]"), std::string::npos) << r.out;

    r = rtrender({"-q", "-s", "32", "-d", "3", "--trace-pixel", "15,15", "-o", "demo.png", demo});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<double>> traced, explained;
    std::istringstream in(r.out);
    for (std::string word; in >> word;) {
        std::vector<double> segment(6);
        for (double& x : segment)
            in >> x;
        traced.push_back(segment);
    }
    segmentsOf(ray, explained);
    EXPECT_EQ(explained, traced);

    // Supersampled, the explanation says how many samples the pixel's value
    // is the mean of; that value is the image's.
    r = rtrender({"-q", "-s", "32", "-S", "2", "--explain-pixel", "15,15", "--explain-format",
                  "json", "-o", "demo2.png", demo});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject sampled = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(sortedKeys(sampled), sorted({"pixel", "rgb8", "samples", "ray"}));
    EXPECT_EQ(sampled["samples"], 4);
    const QRgb mean = readImage(dir / "demo2.png").pixel(15, 15);
    EXPECT_EQ(sampled["rgb8"].toArray(), QJsonArray({qRed(mean), qGreen(mean), qBlue(mean)}));
    r = rtrender(
        {"-q", "-s", "32", "-S", "2", "--explain-pixel", "15,15", "-o", "demo2.png", demo});
    EXPECT_EQ(
        lines(r.out).at(2),
        "samples: 4 per pixel: the rays below are the first sample's, rgb8 is the mean of all");
}

// --explain-format svg puts the diagram of the tree, and only it, on standard
// output: with or without -o, the same drawing, a line per ray and shadow ray.
TEST_F(Rtrender, ExplainPixelDrawsTheTreeAsAnSvgDiagram) {
    const std::string demo = bundledScene("demo.xml");
    const Result alone = rtrender(
        {"-q", "-s", "64", "-d", "3", "--explain-pixel", "38,28", "--explain-format", "svg", demo});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "");
    ASSERT_TRUE(alone.out.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "))
        << alone.out.substr(0, 200);
    EXPECT_TRUE(alone.out.ends_with("</svg>\n"));
    const Result rendered = rtrender({"-q", "-s", "64", "-d", "3", "--explain-pixel", "38,28",
                                      "--explain-format", "svg", "-o", "d.png", demo});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_TRUE(rendered.out == alone.out);
    EXPECT_TRUE(std::filesystem::exists(dir / "d.png"));
    // The worked example's tree: 5 rays and 8 shadow rays, 3 of them lit.
    const auto count = [&](const std::string& token) {
        std::size_t n = 0;
        for (std::size_t at = alone.out.find(token); at != std::string::npos;
             at = alone.out.find(token, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<line class=\"primary"), 1u);
    EXPECT_EQ(count("<line class=\"reflected"), 2u);
    EXPECT_EQ(count("<line class=\"refracted"), 2u);
    EXPECT_EQ(count("<line class=\"shadow-lit"), 3u);
    EXPECT_EQ(count("<line class=\"shadow-blocked"), 5u);
}

// One table on standard output: a row per accelerator, the plain loop first,
// every image the loop's, and the counts those of --stats for the same render.
TEST_F(Rtrender, CompareAccelsPrintsOneTableOfEveryAccelerator) {
    const std::string scene = bundledScene("mesh.xml");
    const Result r = rtrender({"-q", "-s", "12", "-d", "2", "-j", "2", "--compare-accels", scene});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> table = lines(r.out);
    // A heading and five rows. The loop below indexes all of them, so a shorter table ends the
    // test.
    ASSERT_EQ(table.size(), 6u) << r.out;
    EXPECT_TRUE(std::regex_match(table[0], std::regex("accelerator +build ms +memory +nodes/ray "
                                                      "+tests/ray +trace ms +image +structure")))
        << table[0];
    // Nine groups: name, build time, memory with its unit, the unit alone, nodes per ray, tests
    // per ray, trace time, image and structure. The unit is nested in the memory group, so every
    // later number is one higher than the column; adding a group means renumbering the uses below.
    const std::regex row(
        "([a-z-]+) +([0-9]+\\.[0-9]{3}) +([0-9.]+ (B|KiB|MiB)) +([0-9]+\\.[0-9]{2}) "
        "+([0-9]+\\.[0-9]{2}) +([0-9]+\\.[0-9]{3}) +(reference|same) +(.+)");
    const char* names[] = {"none", "aabb-tree", "kd-tree", "grid", "lightbuffer"};
    // One pattern for each name above, in the same order. The optional s allows for a structure of
    // a single node.
    const char* structures[] = {"-", "[0-9]+ nodes?, depth [0-9]+",
                                "[0-9]+ nodes?, [0-9]+ of [0-9]+ leaves full, depth [0-9]+",
                                "[0-9]+ x [0-9]+ x [0-9]+ cells, [0-9]+ full", "[0-9]+ cube cells"};
    double testsPerRay[5] = {};
    for (int k = 0; k < 5; ++k) {
        // Row k stands at k + 1, after the heading.
        SCOPED_TRACE(table[std::size_t(k) + 1]);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(table[std::size_t(k) + 1], m, row));
        EXPECT_EQ(m[1], names[k]);
        EXPECT_EQ(m[8], k == 0 ? "reference" : "same");
        EXPECT_TRUE(std::regex_match(std::string(m[9]), std::regex(structures[k])));
        testsPerRay[k] = std::stod(m[6]);
        if (k == 0) {
            // The plain loop builds no structure, so it takes no memory and visits no nodes.
            EXPECT_EQ(m[3], "0 B");
            EXPECT_EQ(m[5], "0.00");
        }
    }
    // Thousands of triangles: the loop tests every one, a hierarchy a few.
    EXPECT_GT(testsPerRay[0], 20.0 * testsPerRay[1]);

    // The aabb-tree's tests per query are --stats' per kind, weighed by their queries.
    const Result stats =
        rtrender({"-q", "-s", "12", "-d", "2", "-j", "2", "-a", "aabb-tree", "--stats", scene});
    ASSERT_EQ(stats.status, 0) << stats.err;
    const std::regex cost("cost [a-z]+: ([0-9]+) queries, per query [0-9.]+ nodes visited, "
                          "[0-9.]+ boxes tested, ([0-9.]+) primitives tested");
    double queries = 0, tests = 0;
    for (std::sregex_iterator it(stats.err.begin(), stats.err.end(), cost), end; it != end; ++it) {
        queries += std::stod((*it)[1]);
        // Kinds of ray with more queries must weigh more. With 100 queries at 2.00 tests and 300
        // at 4.00, the sum is 1400 over 400 queries, a mean of 3.50, where averaging the two
        // figures would give 3.00.
        tests += std::stod((*it)[1]) * std::stod((*it)[2]);
    }
    // Stops before the division below when no cost line matched.
    ASSERT_GT(queries, 0.0) << stats.err;
    // Both sides come from figures printed with two decimals, each off by up to 0.005, so they may
    // differ by 0.01 together.
    EXPECT_NEAR(tests / queries, testsPerRay[1], 0.01) << stats.err;
}

TEST_F(Rtrender, StatsReportBuildTimesAndRayCounts) {
    write("m.xml", mirrorScene(true));
    const Result r =
        rtrender({"-q", "-s", "4x2", "-d", "3", "-j", "2", "-a", "none", "--stats", "m.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Asked for, so -q keeps them; the timing line is a message, so it goes.
    const std::regex expected(
        "accelerator: none, build [0-9]+\\.[0-9]{3} ms, memory 0 bytes\n"
        "render: wall [0-9]+\\.[0-9]{3} ms, processor [0-9]+\\.[0-9]{3} ms, 2 threads\n"
        "rays: primary 8, secondary [0-9]+, shadow 0\n"
        "cut off by the depth limit \\(-d 3\\): [0-9]+ rays?, never traced, so in no count "
        "above\n"
        // The plain loop tests both surfaces for every query.
        "cost primary: 8 queries, per query 0\\.00 nodes visited, 0\\.00 boxes tested, "
        "2\\.00 primitives tested\n"
        "cost secondary: [0-9]+ queries, per query 0\\.00 nodes visited, 0\\.00 boxes tested, "
        "2\\.00 primitives tested\n"
        "cost shadow: 0 queries, per query 0\\.00 nodes visited, 0\\.00 boxes tested, "
        "0\\.00 primitives tested\n");
    EXPECT_TRUE(std::regex_match(r.err, expected)) << r.err;
}

// The ray counts are of the rays traced, each one query; those the depth limit
// cut off are counted apart: raising the limit by one traces exactly them.
TEST_F(Rtrender, StatsCountTheRaysCutOffByTheDepthLimitApart) {
    write("m.xml", mirrorScene(true));
    struct Counts {
        unsigned long long primary, secondary, shadow, cutOff, primaryQueries, secondaryQueries;
    };
    const auto counts = [&](int depth, const char* scene) {
        const Result r = rtrender({"-q", "-s", "6x4", "-d", std::to_string(depth), "-a", "kd-tree",
                                   "--stats", "-o", "s.png", scene});
        EXPECT_EQ(r.status, 0) << r.err;
        Counts c{};
        std::smatch m;
        EXPECT_TRUE(std::regex_search(
            r.err, m,
            std::regex("rays: primary ([0-9]+), secondary ([0-9]+), shadow ([0-9]+)\n"
                       "cut off by the depth limit \\(-d [0-9]+\\): ([0-9]+) rays?, never traced")))
            << r.err;
        if (m.size() == 5)
            c = {std::stoull(m[1]), std::stoull(m[2]), std::stoull(m[3]), std::stoull(m[4]), 0, 0};
        if (std::regex_search(r.err, m, std::regex("cost primary: ([0-9]+) queries")))
            c.primaryQueries = std::stoull(m[1]);
        if (std::regex_search(r.err, m, std::regex("cost secondary: ([0-9]+) queries")))
            c.secondaryQueries = std::stoull(m[1]);
        return c;
    };
    for (const char* scene : {"m.xml", RT_SOURCE_DIR "/scenes/demo.xml"}) {
        SCOPED_TRACE(scene);
        // Depth 0 traces nothing: every camera ray is cut off.
        const Counts none = counts(0, scene);
        EXPECT_EQ(none.primary, 0u);
        EXPECT_EQ(none.secondary + none.shadow, 0u);
        EXPECT_EQ(none.cutOff, 24u);
        Counts before = counts(1, scene);
        EXPECT_EQ(before.primary, 24u);
        EXPECT_EQ(before.secondary, 0u);
        for (int depth = 2; depth <= 4; ++depth) {
            SCOPED_TRACE(depth);
            const Counts c = counts(depth, scene);
            EXPECT_EQ(c.primary, c.primaryQueries);
            EXPECT_EQ(c.secondary, c.secondaryQueries);
            EXPECT_EQ(c.secondary, before.secondary + before.cutOff);
            before = c;
        }
        EXPECT_GT(before.cutOff, 0u) << "no ray reached the limit: the scene tests nothing";
    }
}

// The timing line counts elapsed time, which --stats gives as the wall time,
// and not the processor time of every thread added up.
TEST_F(Rtrender, TimeLineReportsTheWallTime) {
    const Result r =
        rtrender({"-s", "96", "-j", "4", "--stats", "-o", "t.png", bundledScene("demo.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch time, stats;
    // The test stops if either line is missing, since the captured numbers are converted below.
    ASSERT_TRUE(std::regex_search(r.err, time, std::regex("Time for Raytracing: ([0-9]+) msec\n")))
        << r.err;
    ASSERT_TRUE(std::regex_search(
        r.err, stats, std::regex("render: wall ([0-9.]+) ms, processor ([0-9.]+) ms, 4 threads")))
        << r.err;
    // The time line truncates the wall time to whole milliseconds; the stats
    // line rounds it to three decimals, which can carry into the next one.
    const double whole = std::stod(time[1]), wall = std::stod(stats[1]);
    // A wall time of 12.345 ms gives a time line of 12, which is at most 12.3455 and above 11.345.
    // Processor time added up over four busy threads would lie well outside these bounds.
    EXPECT_LE(whole, wall + 0.0005) << r.err;
    EXPECT_GT(whole, wall - 1) << r.err;
}

TEST_F(Rtrender, DoubleDashEndsTheOptions) {
    // Chosen so that the dash matters: without the `--` the name would be read as option -o with
    // the value dd.xml, and no scene would be left.
    write("-odd.xml", "<scene/>");
    const Result r = rtrender({"-q", "-s", "4", "--", "-odd.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// --check prints the findings alone on standard output, each FILE:LINE:COLUMN,
// and exits 4; a clean scene exits 0. Loading itself still passes the faults
// over: without --strict the same scene renders, and says at the end that it
// has findings.
TEST_F(Rtrender, CheckListsEachFindingWithItsPlaceAndExits4) {
    write("faulty.xml", kFaultyScene);
    const Result r = rtrender({"--check", "faulty.xml"});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(lines(r.out), faultySceneFindings(dir));
    EXPECT_EQ(r.err, "faulty.xml: 6 findings\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "render.png")) << "a check renders nothing";

    const Result quiet = rtrender({"-q", "--check", "faulty.xml"});
    EXPECT_EQ(quiet.status, 4);
    EXPECT_EQ(lines(quiet.out), faultySceneFindings(dir));
    EXPECT_EQ(quiet.err, "");

    for (const char* name : {"demo.xml", "mesh.xml", "torus.xml", "refraction.xml"}) {
        SCOPED_TRACE(name);
        const Result clean = rtrender({"--check", bundledScene(name)});
        EXPECT_EQ(clean.status, 0) << clean.out;
        EXPECT_EQ(clean.out, "");
        EXPECT_EQ(clean.err, bundledScene(name) + ": no findings\n");
    }

    write("broken.xml", "<scene>");
    const Result broken = rtrender({"--check", "broken.xml"});
    EXPECT_EQ(broken.status, 255);
    EXPECT_EQ(broken.out, "");
    EXPECT_NE(broken.err.find("XML Parsing error inside file 'broken.xml'"), std::string::npos);
}

// A class's files at once: each file's findings in turn, then one line per
// file on the error stream; 255 when one cannot be parsed, else 4 when one has
// findings, else 0.
TEST_F(Rtrender, CheckTakesSeveralFilesAndExitsByTheWorstOfThem) {
    write("faulty.xml", kFaultyScene);
    write("broken.xml", "<scene>");
    write("clean.xml", kColourScene);
    struct Case {
        std::vector<std::string> files;
        int status;
    };
    const Case cases[] = {
        {{"clean.xml", "clean.xml"}, 0},
        {{"clean.xml", "faulty.xml"}, 4},
        {{"faulty.xml", "broken.xml", "clean.xml"}, 255},
        {{"broken.xml", "faulty.xml"}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front() + " ... " + c.files.back());
        std::vector<std::string> args = {"--check"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const Result r = rtrender(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::vector<std::string> out, summary;
        for (const std::string& file : c.files) {
            if (file == "faulty.xml") {
                const std::vector<std::string> found = faultySceneFindings(dir);
                out.insert(out.end(), found.begin(), found.end());
            }
            summary.push_back(file == "faulty.xml"   ? "faulty.xml: 6 findings"
                              : file == "broken.xml" ? "broken.xml: could not be read as a scene"
                                                     : file + ": no findings");
        }
        EXPECT_EQ(lines(r.out), out);
        // The report of the file that cannot be parsed comes as it is read;
        // the counts, one a file in order, end the error stream.
        std::vector<std::string> err = lines(r.err);
        ASSERT_GE(err.size(), summary.size()) << r.err;
        EXPECT_EQ(std::vector<std::string>(err.end() - std::ptrdiff_t(summary.size()), err.end()),
                  summary);
        EXPECT_EQ(r.err.find("XML Parsing error inside file 'broken.xml'") != std::string::npos,
                  c.status == 255);
    }
    // Only --check takes several.
    const Result two = rtrender({"-s", "4", "clean.xml", "faulty.xml"});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("more than one scene file given"), std::string::npos);
}

// A render that goes ahead with findings prints what it always has and ends
// with one line saying how many there are; -q leaves it out; the exit status
// is the render's.
TEST_F(Rtrender, RenderOfASceneWithFindingsSaysSoOnItsLastLine) {
    write("faulty.xml", kFaultyScene);
    write("clean.xml", kColourScene);
    const Result faulty = rtrender({"-s", "4", "-o", "faulty.png", "faulty.xml"});
    EXPECT_EQ(faulty.status, 0) << faulty.err;
    const std::vector<std::string> err = lines(faulty.err);
    ASSERT_GE(err.size(), 2u) << faulty.err;
    EXPECT_EQ(err.back(), "6 findings; rtrender --check faulty.xml lists them");
    EXPECT_EQ(err[err.size() - 2], "Wrote faulty.png (PNG, 4x4)");
    // Everything before that line is what the loader and the render printed
    // before the check was run with every render.
    EXPECT_NE(faulty.err.find("Warning: faulty.xml line 7, column 60: surface at line 7 "
                              "(sphere): attribute 'materialId' = 4 names no material"),
              std::string::npos)
        << faulty.err;
    EXPECT_EQ(faulty.err.find("shpere"), std::string::npos)
        << "the check's own findings are --check's to list";

    const Result quiet = rtrender({"-q", "-s", "4", "-o", "quiet.png", "faulty.xml"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");

    const Result clean = rtrender({"-s", "4", "-o", "clean.png", "clean.xml"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err.find("finding"), std::string::npos) << clean.err;

    const Result one = rtrender({"-s", "4", "--explain-pixel", "1,1", "faulty.xml"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(lines(one.err).back(), "6 findings; rtrender --check faulty.xml lists them");
}

TEST_F(Rtrender, StrictRefusesToRenderASceneWithFindings) {
    write("faulty.xml", kFaultyScene);
    const Result r = rtrender({"--strict", "-s", "4", "-o", "strict.png", "faulty.xml"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "strict.png"));
    std::vector<std::string> expected = faultySceneFindings(dir);
    expected.push_back("rtrender: 6 findings in faulty.xml; nothing rendered (--strict)");
    // The reader's lines for the missing mesh come first, as it is read.
    std::vector<std::string> err = lines(r.err);
    ASSERT_GE(err.size(), expected.size()) << r.err;
    err.erase(err.begin(), err.end() - std::ptrdiff_t(expected.size()));
    EXPECT_EQ(err, expected);

    const Result clean =
        rtrender({"--strict", "-q", "-s", "4", "-o", "clean.png", bundledScene("demo.xml")});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "clean.png"));
}

#endif // RT_RTRENDER_PATH
