// Image files read for comparison: the bytes, not the name, tell an image
// from a scene, and a file that cannot be read says why.

#include "io/ImageFile.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// Gives each test a fresh temporary directory that is removed with all its contents afterwards, so
// the names the tests write cannot clash with one another or with files left behind.
class ImageFileTest : public testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and dir
        // is set only once the directory exists.
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / "imagefileXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    std::string png(const std::string& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage has undefined pixels; this fill gives the read test a colour it can
        // compare.
        image.fill(qRgb(10, 20, 30));
        EXPECT_TRUE(image.save(QString::fromStdString((dir / name).string()), "PNG"));
        return (dir / name).string();
    }
};

const std::string kScene = "<scene><camera pos='0 0 0' dir='0 0 -1' up='0 1 0'/></scene>\n";

} // namespace

TEST_F(ImageFileTest, TheBytesTellAnImageFromAScene) {
    const std::string pngBytes = [&] {
        std::ifstream in(png("a.png", 3, 2), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const struct {
        const char* name;
        std::string bytes;
        bool image;
    } cases[] = {
        {"picture.png", pngBytes, true},
        {"scene.xml", pngBytes, true}, // a PNG, whatever its name
        {"scene2.xml", kScene, false},
        {"looks.png", kScene, false}, // a scene, whatever its name
        {"bom.xml", "\xef\xbb\xbf  \n<?xml version='1.0'?>" + kScene, false},
        {"icon.xpm", "/* XPM */\nstatic const char* x[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n",
         true},
        {"empty.png", "", false},
        {"words.png", "not an image at all\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageFile::holdsImage(write(c.name, c.bytes)), c.image) << c.name;
    // A missing file and a folder answer false like any other non-image; no exception is expected.
    EXPECT_FALSE(ImageFile::holdsImage((dir / "missing.png").string()));
    EXPECT_FALSE(ImageFile::holdsImage(dir.string()));
}

TEST_F(ImageFileTest, ReadGivesTheImageOrWhyNot) {
    const ImageFile good = ImageFile::read(png("good.png", 5, 4));
    EXPECT_EQ(good.image.size(), QSize(5, 4));
    EXPECT_EQ(good.error, "");
    // (4, 3) is the last column and row of a 5 by 4 image, so the pixels must have been decoded to
    // the end.
    EXPECT_EQ(good.image.pixel(4, 3), qRgb(10, 20, 30));

    std::string damaged;
    {
        std::ifstream in(png("whole.png", 64, 64), std::ios::binary);
        // A PNG begins with an 8-byte signature and a 25-byte header chunk. The 60 bytes kept hold
        // both, so the format is still recognisable, but the end of the file is gone.
        damaged = std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 60);
    }
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {(dir / "missing.png").string(), "No such file or directory"},
        {dir.string(), "it is a folder"},
        {write("scene.png", kScene), "not an image in a format this program reads"},
        {write("cut.png", damaged), "a damaged PNG image"},
    };
    for (const auto& c : cases) {
        const ImageFile f = ImageFile::read(c.path);
        EXPECT_TRUE(f.image.isNull()) << c.path;
        // Only a part of the message is matched, so the cause may stand anywhere in it.
        EXPECT_NE(f.error.find(c.why), std::string::npos) << c.path << ": " << f.error;
    }
}
