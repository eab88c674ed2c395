#include "app/RtrenderFixture.h"
#include "support/PngChunks.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <regex>

#if defined(RT_RTRENDER_PATH) && defined(RT_SOURCE_DIR)

namespace {

// A mirror, a lit sphere and a checkerboard: edges everywhere, so a tile put
// back one pixel off, or a sample that moved, shows.
const std::string kScene =
    "<scene>\n"
    "<camera pos='0 1 4' dir='0 0 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>\n"
    "<materials>\n"
    "<material id='0' type='phong' ambient='0.1 0 0' specular='0 0 0' refractive='0 0 0' "
    "refractiveIndex='1' diffuse='0.8 0.1 0.1' shininess='1'/>\n"
    "<material id='1' type='phong' ambient='0 0 0' specular='0.8 0.8 0.8' refractive='0 0 0' "
    "refractiveIndex='1' diffuse='0 0 0' shininess='1'/>\n"
    "<material id='2' type='phong' ambient='0.1 0.1 0.1' specular='0 0 0' refractive='0 0 0' "
    "refractiveIndex='1' diffuse='0.9 0.9 0.9' shininess='1'/>\n"
    "<background color='0.2 0.3 0.5'/></materials>\n"
    "<geometry>\n"
    "<surface type='sphere'><sphere center='-1 0 -1' radius='1' materialId='0'/></surface>\n"
    "<surface type='sphere'><sphere center='1.2 0 0' radius='0.8' materialId='1'/></surface>\n"
    "<surface type='checkerboard'><checkerboard pos='0 -1 0' pos1='0 -1 1' pos2='1 -1 0' "
    "xRaster='1' yRaster='1' materialId1='2' materialId2='1'/></surface>\n"
    "</geometry>\n"
    "<lights><light type='pointLight' position='3 5 3' color='6 6 6'/></lights>\n"
    "</scene>\n";

QImage readImage(const std::filesystem::path& path) {
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

std::string renderTiles() {
    return (std::filesystem::path(RT_SOURCE_DIR) / "scripts" / "render-tiles").string();
}

} // namespace

class Tiles : public RtrenderFixture {
protected:
    void SetUp() override {
        RtrenderFixture::SetUp();
        write("s.xml", kScene);
    }

    /// The whole 29 x 19 render with `samples`, as the bytes of its file.
    std::string whole(const char* samples, const char* name = "whole.png") {
        const Result r = rtrender({"-q", "-s", "29x19", "-S", samples, "-o", name, "s.xml"});
        EXPECT_EQ(r.status, 0) << r.err;
        return readFile(dir / name);
    }

    /// Renders `region` of the 29 x 19 image into `name`.
    void tile(const std::string& region, const std::string& name, const char* size = "29x19") {
        const Result r =
            rtrender({"-q", "-s", size, "-S", "2", "--region", region, "-o", name, "s.xml"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(Tiles, OneSampleIsTheImageWithoutSamplesAndMoreAreAlikeForEveryThreadCountAndAccelerator) {
    EXPECT_TRUE(whole("1") == [&] {
        EXPECT_EQ(rtrender({"-q", "-s", "29x19", "-o", "plain.png", "s.xml"}).status, 0);
        return readFile(dir / "plain.png");
    }());
    const std::string reference = whole("3");
    EXPECT_FALSE(reference == whole("1", "one.png")) << "the samples changed nothing";
    for (const char* accel : {"none", "kd-tree", "grid"})
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(std::string(accel) + ", " + threads + " threads");
            const Result r = rtrender({"-q", "-s", "29x19", "-S", "3", "-a", accel, "-j", threads,
                                       "-o", "a.png", "s.xml"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(readFile(dir / "a.png") == reference);
        }
}

TEST_F(Tiles, ARegionHoldsTheWholeRendersPixelsAndRecordsItsPlace) {
    whole("2");
    const QImage reference = readImage(dir / "whole.png");
    const Result r =
        rtrender({"-s", "29x19", "-S", "2", "--region", "3,4,20,11", "-o", "t.png", "s.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Wrote t.png (PNG, 17x7, region 3,4,20,11 of 29x19)\n"), std::string::npos)
        << r.err;
    // On standard output as well: the very bytes of the file.
    const Result piped =
        rtrender({"-q", "-s", "29x19", "-S", "2", "--region", "3,4,20,11", "-o", "-", "s.xml"});
    EXPECT_TRUE(piped.out == readFile(dir / "t.png"));
    const QImage t = readImage(dir / "t.png");
    EXPECT_EQ(t.text("Region").toStdString(), "3,4,20,11");
    EXPECT_EQ(t.text("Full size").toStdString(), "29x19");
    EXPECT_TRUE(t.convertToFormat(QImage::Format_RGB32) == reference.copy(3, 4, 17, 7));
}

TEST_F(Tiles, FourUnevenTilesMergeIntoTheWholeRendersBytes) {
    const std::string reference = whole("2");
    // Two columns of different widths, each cut at a different row.
    tile("0,0,11,7", "a.png");
    tile("0,7,11,19", "b.png");
    tile("11,0,29,12", "c.png");
    tile("11,12,29,19", "d.png");
    const Result r = rtrender({"--merge", "m.png", "d.png", "b.png", "c.png", "a.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Wrote m.png (PNG, 29x19, from 4 tiles)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(readFile(dir / "m.png") == reference) << "not the bytes of the whole render";
    // One tile that is the whole image is a merge too.
    tile("0,0,29,19", "all.png");
    ASSERT_EQ(rtrender({"-q", "--merge", "-", "all.png"}).out, reference);
}

TEST_F(Tiles, MergeRefusesTilesThatDoNotMakeOneImage) {
    tile("0,0,11,19", "left.png");
    tile("11,0,29,19", "right.png");
    tile("10,0,29,19", "wide-right.png");
    tile("12,0,29,19", "narrow-right.png");
    tile("11,0,29,20", "taller.png", "29x20");
    whole("2");
    write("notes.txt", "not an image");
    // A tile whose pixels do not fill its region, as a careless edit leaves it.
    QImage cropped = readImage(dir / "left.png").copy(0, 0, 11, 18);
    cropped.setText("Region", "0,0,11,19");
    cropped.setText("Full size", "29x19");
    ASSERT_TRUE(cropped.save(QString::fromStdString((dir / "cropped.png").string()), "PNG"));
    struct Case {
        std::vector<std::string> tiles;
        std::string reason;
    };
    const Case cases[] = {
        {{"left.png", "wide-right.png"},
         "'left.png' (0,0,11,19) and 'wide-right.png' (10,0,29,19) overlap"},
        {{"left.png", "narrow-right.png"}, "no tile holds pixel 11,0 of the 29x19 image"},
        {{"left.png"}, "no tile holds pixel 11,0 of the 29x19 image"},
        {{"left.png", "taller.png"},
         "'taller.png' is a tile of a 29x20 image, but 'left.png' of a 29x19 image"},
        {{"left.png", "whole.png"},
         "'whole.png' lacks the text fields 'Region' and 'Full size' "
         "of a tile that rtrender --region writes"},
        {{"cropped.png", "right.png"},
         "'cropped.png' has 11x18 pixels, but its region 0,0,11,19 is 11x19"},
        {{"left.png", "notes.txt"},
         "could not read the tile 'notes.txt': Unsupported image format"},
        {{"left.png", "absent.png"}, "could not read the tile 'absent.png': File not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> args{"--merge", "m.png"};
        args.insert(args.end(), c.tiles.begin(), c.tiles.end());
        const Result r = rtrender(args);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, "rtrender: " + c.reason + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "m.png"));
    }
    // A merged image that cannot be written is found before any tile is read.
    const Result r = rtrender({"--merge", "no/such.png", "absent.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("rtrender: could not write the image to 'no/such.png': ", 0), 0u)
        << r.err;
}

// Each case changes the fields of a good tile as an edit or another program
// would leave them; the refusal names the field and what is wrong with it.
TEST_F(Tiles, MergeNamesTheFieldAtFaultAndWhy) {
    tile("0,0,11,19", "left.png");
    tile("11,0,29,19", "right.png");
    const std::vector<PngChunk> good = pngChunks(readFile(dir / "left.png"));
    const auto withField = [&](const std::string& key, const std::string& value) {
        return withChunk(withoutField(good, key), PngChunk::text(key, value));
    };
    PngChunk damaged = PngChunk::text("Region", "0,0,11,19");
    damaged.damaged = true;
    struct Case {
        std::vector<PngChunk> chunks;
        std::string reason;
    };
    const std::string field = "the text field ";
    const Case cases[] = {
        {withoutField(good, "Region"),
         "'x.png' lacks the text field 'Region' of a tile that rtrender --region writes"},
        {withoutField(good, "Full size"),
         "'x.png' lacks the text field 'Full size' of a tile that rtrender --region writes"},
        {withChunk(good, PngChunk::text("Region", "0,0,11,19")),
         "'x.png' has the text field 'Region' more than once, where a tile that rtrender "
         "--region writes has it once"},
        {withField("Region", "0,0,11"),
         field + "'Region' of 'x.png' is '0,0,11', not X0,Y0,X1,Y1: four whole numbers"},
        {withField("Region", "0, 0, 11, 19"),
         field + "'Region' of 'x.png' is '0, 0, 11, 19', not X0,Y0,X1,Y1: four whole numbers"},
        {withField("Region", "0,0,99999999999,19"),
         field + "'Region' of 'x.png' is '0,0,99999999999,19', whose 99999999999 is too large "
                 "a number"},
        {withField("Full size", "29x19\x1b[2J"),
         field + "'Full size' of 'x.png' is '29x19\\x1b[2J', not WxH: two whole numbers"},
        {withField("Full size", std::string(50, '9')), field + "'Full size' of 'x.png' is '" +
                                                           std::string(40, '9') +
                                                           "'..., not WxH: two whole numbers"},
        {withField("Full size", "20000x19"),
         "'x.png' is a tile of a 20000x19 image, larger than the 16384 pixels a side that "
         "rtrender renders"},
        {withChunk(withoutField(good, "Region"), damaged),
         field + "'Region' of 'x.png' cannot be read: its chunk's checksum is wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        write("x.png", pngFile(c.chunks));
        const Result r = rtrender({"--merge", "m.png", "x.png", "right.png"});
        EXPECT_EQ(r.status, 3);
        // The last line: before it, the PNG decoder may warn of what it saw.
        const std::string line = "rtrender: " + c.reason + "\n";
        EXPECT_TRUE(r.err.ends_with(line) && r.err.find("rtrender:") == r.err.size() - line.size())
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "m.png"));
    }

    // A chunk that claims more than the file holds is refused before the
    // decoder sees it, which would take memory for the claim: 2 GB for this
    // file of a few hundred bytes.
    std::string claims = pngFile(good);
    claims.insert(claims.size() - 12, bigEndian32(0x7a000000) + "tEXtFull size");
    write("x.png", claims);
    const Result overrun = rtrender({"--merge", "m.png", "x.png", "right.png"});
    EXPECT_EQ(overrun.status, 3);
    EXPECT_EQ(overrun.err, "rtrender: could not read the tile 'x.png': a chunk claims 2046820352 "
                           "bytes, more than the file holds\n");

    // The fields may come compressed (zTXt) or international (iTXt): still
    // the same tile.
    const std::string reference = whole("2");
    const QByteArray zlib = qCompress(QByteArray("0,0,11,19")).mid(4); // without Qt's length
    const std::string nul(1, '\0');
    const PngChunk forms[] = {
        {"zTXt", "Region" + nul + nul + zlib.toStdString()},
        {"iTXt", "Region" + nul + nul + nul + "en" + nul + nul + "0,0,11,19"},
    };
    for (const PngChunk& form : forms) {
        SCOPED_TRACE(form.type);
        write("x.png", pngFile(withChunk(withoutField(good, "Region"), form)));
        const Result r = rtrender({"-q", "--merge", "m.png", "x.png", "right.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(readFile(dir / "m.png") == reference);
    }
}

// Qt refuses to decode more than 128 MB of pixels; a tile whose size the
// merge checked against its region is read all the same.
TEST_F(Tiles, ATileAboveTheDecodersDefaultLimitIsMerged) {
    const std::string scene = "s.xml"; // a lit sphere before a background: fast, not uniform
    const std::vector<std::string> common{"-q", "-s", "6000x6001"};
    const auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = common;
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(scene);
        const Result r = rtrender(args);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    run({"--region", "0,0,6000,6000", "-o", "big.png"});
    run({"--region", "0,6000,6000,6001", "-o", "row.png"});
    run({"-o", "whole.png"});
    const Result r = rtrender({"--merge", "m.png", "big.png", "row.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Wrote m.png (PNG, 6000x6001, from 2 tiles)\n");
    EXPECT_TRUE(readFile(dir / "m.png") == readFile(dir / "whole.png"));
}

// The script splits, runs the tiles through GNU parallel and merges: locally
// with several tiles at once, and over "ssh" to two hosts, played here by a
// stand-in that runs the command as sshd would, through the login shell. sshd
// sets SHELL, and GNU parallel's remote wrapper needs it: without it the job
// runs nothing and still succeeds, as CI's bare environment showed.
TEST_F(Tiles, TheTileScriptGivesTheWholeRendersBytesLocallyAndOverSsh) {
    const std::string reference = whole("2");
    const std::string ssh = write("fake-ssh", "#!/bin/bash\n"
                                              "while [ $# -gt 0 ]; do case $1 in -*) shift;; "
                                              "*) shift; break;; esac; done\n"
                                              "[ \"${1:-}\" = -- ] && shift\n"
                                              "export SHELL=/bin/bash\n"
                                              "exec bash -c \"$*\"\n");
    std::filesystem::permissions(ssh, std::filesystem::perms::owner_all);
    struct Case {
        const char* how;
        std::vector<std::string> runner;
    };
    const Case cases[] = {
        {"here, three tiles at a time", {"--jobs", "3"}},
        {"on two hosts", {"--sshlogin", ssh + " hostA", "--sshlogin", ssh + " hostB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<std::string> args{
            "s.xml", "-s",        "29x19",     "--tiles",       "6", "-S", "2",
            "-o",    "tiled.png", "--program", RT_RTRENDER_PATH};
        args.insert(args.end(), c.runner.begin(), c.runner.end());
        std::filesystem::remove(dir / "tiled.png");
        const Result r = runProgram(renderTiles(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "Wrote tiled.png (PNG, 29x19, from 6 tiles)\n");
        EXPECT_TRUE(readFile(dir / "tiled.png") == reference) << "not the whole render's bytes";
    }

    // The grid: 6 tiles of a wide image are 3 columns of 2 rows, as even as
    // whole pixels allow.
    Result r = runProgram(renderTiles(), {"--print-tiles", "-s", "29x19", "--tiles", "6"});
    EXPECT_EQ(r.out, "0,0,9,9\n0,9,9,19\n9,0,19,9\n9,9,19,19\n19,0,29,9\n19,9,29,19\n");
    // More tiles than pixels along a side are refused before anything runs.
    r = runProgram(renderTiles(), {"--print-tiles", "-s", "4x3", "--tiles", "5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "render-tiles: 5 tiles make a grid of 5 x 1, more than the 4x3 image has "
                     "pixels\n");
    // A tile that fails stops the run, says why, and nothing is merged.
    r = runProgram(renderTiles(), {"s.xml", "-s", "29x19", "--tiles", "2", "-d", "1001", "-o",
                                   "failed.png", "--program", RT_RTRENDER_PATH});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("invalid depth '1001'"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "failed.png"));
    // A host that runs nothing yet succeeds leaves an empty tile, named as such.
    const std::string mute = write("mute-ssh", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(mute, std::filesystem::perms::owner_all);
    r = runProgram(renderTiles(), {"s.xml", "-s", "29x19", "--tiles", "2", "-o", "mute.png",
                                   "--program", RT_RTRENDER_PATH, "--sshlogin", mute + " hostC"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "render-tiles: the tile 0,0,14,19 came back empty; nothing was merged\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "mute.png"));
    // A merge that fails keeps the tiles, and says where they are.
    r = runProgram(renderTiles(), {"s.xml", "-s", "29x19", "--tiles", "3", "-S", "2", "-o",
                                   "no/such.png", "--program", RT_RTRENDER_PATH});
    EXPECT_NE(r.status, 0);
    std::smatch kept;
    ASSERT_TRUE(
        std::regex_search(r.err, kept, std::regex("--merge OUT.png (/[^ ]*)/tile-\\*\\.png")))
        << r.err;
    std::vector<std::string> args{"-q", "--merge", "kept.png"};
    for (const auto& entry : std::filesystem::directory_iterator(kept[1].str()))
        args.push_back(entry.path().string());
    EXPECT_EQ(args.size(), 6u);
    EXPECT_EQ(rtrender(args).status, 0);
    EXPECT_TRUE(readFile(dir / "kept.png") == reference);
    std::filesystem::remove_all(kept[1].str());
}

// The script says how it is used: --help on standard output with status 0, a
// usage error with status 2 and a pointer to --help, and a --program that is
// no program by name, before anything runs.
TEST_F(Tiles, TheTileScriptExplainsItsUseAndRefusesABadProgram) {
    Result r = runProgram(renderTiles(), {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: render-tiles SCENE.xml -s WxH --tiles N -o OUT.png", 0), 0u)
        << r.out;
    for (const char* option : {"\n  -s WxH ", "\n  --tiles N ", "\n  --program PATH ",
                               "\n  --sshlogin LOGIN ", "\n  -h, --help ", "\nExit status:"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;

    r = runProgram(renderTiles(), {"--tile", "2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "render-tiles: unknown option '--tile'; try 'render-tiles --help' for the "
                     "options\n");

    std::filesystem::create_directory(dir / "folder");
    const std::string text = write("text", "not a program\n");
    const struct {
        std::string program;
        std::string error;
    } bad[] = {
        {"no/such/rtrender", "render-tiles: --program 'no/such/rtrender': no such file\n"},
        {"folder", "render-tiles: --program 'folder' is not an executable file\n"},
        {text, "render-tiles: --program '" + text + "' is not an executable file\n"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.program);
        r = runProgram(renderTiles(),
                       {"s.xml", "-s", "8", "--tiles", "2", "-o", "t.png", "--program", c.program});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.error);
        EXPECT_FALSE(std::filesystem::exists(dir / "t.png"));
    }

    // The version is that of the rtrender it runs.
    r = runProgram(renderTiles(), {"--program", RT_RTRENDER_PATH, "--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "render-tiles " +
                         rtrender({"--version"}).out.substr(std::string("rtrender ").size()));
}

#endif // RT_RTRENDER_PATH && RT_SOURCE_DIR
