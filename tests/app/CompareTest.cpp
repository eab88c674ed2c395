// rtrender --compare: the figures against an independent computation on
// made-up images, the exit status around the tolerance, sizes and unreadable
// references refused before rendering, the diff image, the worst pixels'
// explanations against --explain-pixel, the legend strip, and the JSON of
// the explanation and the comparison against their schemas.

#include "app/RtrenderFixture.h"
#include "render/ColourScale.h"

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <regex>
#include <sstream>

#ifdef RT_RTRENDER_PATH

namespace {

using Rgb = std::array<int, 3>;

/// A made-up picture, pixel by pixel, row after row, and how it is stored.
struct Picture {
    // The picture holds width times height entries in pixels, and nothing here checks that:
    // pattern and greyPattern fill the list in step with the size, and a picture made by hand must
    // do the same.
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    // Kind only chooses how save stores the picture; the colours in pixels stay the same. Copying
    // a picture copies its kind too, so a variant that needs another storage must set it after the
    // copy.
    enum class Kind { Rgb, Rgba, Grey } kind = Kind::Rgb;

    // Takes the column first and the row second, the order in which rtrender names pixels, and
    // finds them row by row: at(2, 5) in a picture 9 wide is entry 5 * 9 + 2 = 47. The position
    // isn't checked against the size.
    Rgb& at(int column, int row) { return pixels[std::size_t(row * width + column)]; }
    // Gives a copy, so expectedOf and the checks can index the channels of a const picture.
    Rgb at(int column, int row) const { return pixels[std::size_t(row * width + column)]; }

    /// As an RGB, RGBA (alpha varying from pixel to pixel, never 255 alone)
    /// or grey PNG (the red channel as the grey level).
    bool save(const std::filesystem::path& path) const {
        // Stays a null image until a branch below allocates it; the pixels of the new QImage start
        // uninitialised, so each branch has to write the full width and height.
        QImage image;
        if (kind == Kind::Grey) {
            // One byte per pixel, which lets the loop index scanLine directly by column. Only the
            // red channel is stored, so a picture of this kind should have three equal channels,
            // or expectedOf would reckon with colours the file doesn't hold.
            image = QImage(width, height, QImage::Format_Grayscale8);
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    image.scanLine(row)[column] = uchar(at(column, row)[0]);
        } else {
            // Both formats keep the colour channels unmultiplied by alpha, so even a nearly
            // transparent pixel goes into the PNG with its exact colour. A premultiplied format
            // would round the colours and spoil the expected figures.
            image = QImage(width, height,
                           kind == Kind::Rgba ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column) {
                    const Rgb c = at(column, row);
                    // The remainder is taken before the 1 is added, so alpha runs from 1 to 255
                    // and is never 0: entry 0 gets 1, entry 1 gets 24, entry 11 gets 254 and entry
                    // 12 wraps round to 22.
                    const int alpha =
                        kind == Kind::Rgba ? 1 + (row * width + column) * 23 % 255 : 255;
                    image.setPixel(column, row, qRgba(c[0], c[1], c[2], alpha));
                }
        }
        // False when the file can't be written; compareImages and the tests turn that into a test
        // failure instead of comparing a stale or absent file.
        return image.save(QString::fromStdString(path.string()), "PNG");
    }
};

// Fills the picture from the running index alone, so the result is the same in every run. Entry 0
// is (11, 200, 7) and entry 1 is (48, 35, 60). The multipliers are odd, so a channel goes through
// all 256 values before it repeats, and neighbours differ enough to show a swapped row or column.
Picture pattern(int width, int height) {
    Picture p{width, height, {}};
    for (int k = 0; k < width * height; ++k)
        p.pixels.push_back({(k * 37 + 11) % 256, (k * 91 + 200) % 256, (k * 53 + 7) % 256});
    return p;
}

// The same idea with one level for all three channels: entry 0 is 3, entry 1 is 32. The kind is
// Grey, so save writes a single-channel PNG.
Picture greyPattern(int width, int height) {
    Picture p{width, height, {}, Picture::Kind::Grey};
    for (int k = 0; k < width * height; ++k) {
        const int g = (k * 29 + 3) % 256;
        p.pixels.push_back({g, g, g});
    }
    return p;
}

/// What the comparison must say, computed by the definitions.
struct Expected {
    int differing = 0;
    int maxDiff = 0;
    double meanDiff = 0.0;
    // Empty when the images are equal: the mean square is then 0 and the ratio has no finite
    // value. The program says the same with null in JSON and "none" in text.
    std::optional<double> psnr;
    // The row comes before the column here, the other way round from at() and from the printed
    // pixel, so take care when filling or reading it by position.
    struct Worst {
        int diff, row, column;
    };
    std::vector<Worst> worst; ///< every differing pixel, worst first
};

// Both pictures must have the same size, since the reference is read at the rendered picture's
// positions. Alpha plays no part: it exists only in the saved file, so a test against an RGBA file
// expects the program to ignore it.
Expected expectedOf(const Picture& rendered, const Picture& reference) {
    Expected e;
    double sumAbs = 0.0, sumSquares = 0.0;
    for (int row = 0; row < rendered.height; ++row)
        for (int column = 0; column < rendered.width; ++column) {
            // A pixel counts once, by its largest channel difference, for the number of differing
            // pixels, the maximum and the worst list. The mean and the PSNR are instead gathered
            // over single channels, so (2, 2, 0) adds 4 to the sum but ranks as 2.
            int largest = 0;
            for (std::size_t ch = 0; ch < 3; ++ch) {
                const int d =
                    std::abs(rendered.at(column, row)[ch] - reference.at(column, row)[ch]);
                largest = std::max(largest, d);
                sumAbs += d;
                sumSquares += double(d) * d;
            }
            if (largest > 0) {
                ++e.differing;
                e.worst.push_back({largest, row, column});
            }
            e.maxDiff = std::max(e.maxDiff, largest);
        }
    // The number of channel values, not of pixels: 189 for a 9x7 picture. It divides both sums.
    const double n = 3.0 * rendered.width * rendered.height;
    e.meanDiff = sumAbs / n;
    // Guards the division below, as equal pictures leave the sum of squares at 0.
    if (sumSquares > 0)
        e.psnr = 10.0 * std::log10(255.0 * 255.0 / (sumSquares / n));
    // Larger differences first, then the upper row, then the left column. No two entries share row
    // and column, so the order is complete and can be compared entry by entry with the program's
    // list.
    std::stable_sort(e.worst.begin(), e.worst.end(), [](const auto& a, const auto& b) {
        return a.diff != b.diff ? a.diff > b.diff
               : a.row != b.row ? a.row < b.row
                                : a.column < b.column;
    });
    return e;
}

// A text that doesn't parse is reported with its contents, but the test goes on with an empty
// object, so further checks on missing fields are likely to fail as well; the first message is the
// one to read.
QJsonObject parsed(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// Something other than an array gives an empty list, so comparing the result with a list of known
// length also catches a missing or misshapen field.
std::vector<int> ints(const QJsonValue& v) {
    std::vector<int> out;
    for (const QJsonValue& x : v.toArray())
        out.push_back(x.toInt());
    return out;
}

// Finds the format from the file's contents as well as its name. A file that can't be read gives a
// null image with size 0x0, which the size checks in the tests turn into a failure.
QImage readImage(const std::filesystem::path& path) {
    return QImageReader(QString::fromStdString(path.string())).read();
}

// A lit red sphere before an orange background, and the same with the
// sphere's diffuse colour changed: a student's render with one fault.
std::string colourScene(const char* diffuse = "0.8 0.1 0.1") {
    // The first literal is made a std::string so that + can join the rest. The diffuse colour is
    // put in between the two halves as written and must be three numbers in one attribute. Nothing
    // else varies, so two such scenes have the same geometry and differ only in how the sphere is
    // shaded.
    return std::string("<scene>\n"
                       "<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' "
                       "window='-1 -1 1 1'/>\n"
                       "<materials><material id='0' type='phong' ambient='0.1 0 0' "
                       "specular='0.3 0.3 0.3' refractive='0 0 0' refractiveIndex='1' diffuse='") +
           diffuse +
           "' shininess='20'/>\n"
           "<background color='1 0.5 0'/></materials>\n"
           "<geometry><surface type='sphere'><sphere center='0 0 -4' radius='1.5' "
           "materialId='0'/></surface></geometry>\n"
           "<lights><light type='pointLight' position='3 3 0' color='1 1 1'/></lights>\n"
           "</scene>\n";
}

// Splits without the line ends. A final newline adds no empty line at the end, so a comparison of
// lines doesn't show whether the last newline was there.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

// Tests pass plain file names to the program and look for the files under dir, so they depend on
// the program running with dir as its working directory.
class Compare : public RtrenderFixture {
protected:
    /// `rendered` and `reference` as PNG files, compared as two images.
    Result compareImages(const Picture& rendered, const Picture& reference,
                         std::vector<std::string> extra = {}) {
        // The two names are the same on each call, so a later call in a test replaces the earlier
        // pair, and after the call both files stay in dir for further runs.
        EXPECT_TRUE(rendered.save(dir / "rendered.png"));
        EXPECT_TRUE(reference.save(dir / "reference.png"));
        std::vector<std::string> args{"-q", "--compare", "reference.png"};
        // The extra options go before the rendered image, which stays the last argument as the one
        // file to compare.
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("rendered.png");
        return rtrender(args);
    }

    /// rtrender without a display and without a platform named.
    Result rtrenderHeadless(const std::vector<std::string>& args) {
        // env removes the two variables and then starts the program with the arguments that
        // follow, so Qt has neither a display nor a platform choice to fall back on, whatever the
        // environment of the test run holds.
        std::vector<std::string> all{"-u", "DISPLAY", "-u", "QT_QPA_PLATFORM", RT_RTRENDER_PATH};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram("/usr/bin/env", all);
    }
};

// The four small changes in fewOff give differences of 1, 3, 2 and 2. The expected order is
// therefore 8,6 then 4,3 then 2,5 then 0,0, with the tie at 2 settled by the row. The absolute
// differences add up to 1 + 3 + 2 + 4 = 10, a mean of 10 / 189, and the squares to 22, a PSNR of
// about 57.47 dB.
TEST_F(Compare, FiguresAgreeWithAnIndependentComputation) {
    const Picture reference = pattern(9, 7);
    Picture fewOff = reference;
    // Flipping a low bit changes the channel by exactly 1 and can't leave the range 0 to 255.
    fewOff.at(0, 0)[0] ^= 1;
    // Clamped so that the value still fits in 8 bits; here the channel goes from 210 to 207. Had
    // the clamp cut the change short, expectedOf would still be right, since it works from the
    // resulting colours.
    fewOff.at(8, 6)[1] = std::max(0, fewOff.at(8, 6)[1] - 3);
    fewOff.at(4, 3)[2] = std::min(255, fewOff.at(4, 3)[2] + 2);
    fewOff.at(2, 5) = {fewOff.at(2, 5)[0] ^ 2, fewOff.at(2, 5)[1] ^ 2, fewOff.at(2, 5)[2]};
    Picture block = reference;
    // Three rows of five columns, 15 pixels, which is more than the six asked for with --worst, so
    // this case also tests that the list is cut.
    for (int row = 2; row < 5; ++row)
        for (int column = 1; column < 6; ++column)
            block.at(column, row) = {0, 255, 0};
    // Only the storage changes, not the colours, so the comparison must find this file equal to
    // the RGB one although its alpha varies.
    Picture translucent = reference;
    translucent.kind = Picture::Kind::Rgba;
    Picture translucentBlock = block;
    translucentBlock.kind = Picture::Kind::Rgba;
    const Picture grey = greyPattern(9, 7);
    Picture greyOff = grey;
    // The grey level there is 105, so all three channels differ by 105 in a single pixel: it
    // counts once as differing but three times in the mean.
    greyOff.at(3, 3) = {0, 0, 0};
    greyOff.kind = Picture::Kind::Rgb; // an RGB image of grey pixels against a grey PNG
    // Each pair is 9 by 7, as the size check in the loop expects.
    const struct Case {
        const char* what;
        Picture rendered;
        Picture reference;
    } cases[] = {
        {"equal", reference, reference},
        {"a few pixels off by small amounts", fewOff, reference},
        {"a block wrong", block, reference},
        {"RGBA reference of the same colours", reference, translucent},
        {"RGBA render with a block wrong", translucentBlock, reference},
        {"grey against grey", grey, grey},
        {"RGB against a grey reference", greyOff, grey},
        {"colours against a grey reference", reference, grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r =
            compareImages(c.rendered, c.reference, {"--compare-format", "json", "--worst", "6"});
        const Expected e = expectedOf(c.rendered, c.reference);
        // No tolerance is given, so a single channel off by 1 is already enough for status 6.
        EXPECT_EQ(r.status, e.maxDiff == 0 ? 0 : 6) << r.err;
        const QJsonObject j = parsed(r.out);
        EXPECT_EQ(ints(j["size"]), (std::vector<int>{9, 7}));
        EXPECT_EQ(j["differing"].toInt(), e.differing);
        EXPECT_EQ(j["maxDiff"].toInt(), e.maxDiff);
        EXPECT_NEAR(j["meanDiff"].toDouble(), e.meanDiff, 1e-12);
        if (e.psnr)
            EXPECT_NEAR(j["psnr"].toDouble(), *e.psnr, 1e-9);
        else
            EXPECT_TRUE(j["psnr"].isNull());
        const QJsonArray worst = j["worst"].toArray();
        // Has to stop the test on a mismatch: the loop below uses the same index in e.worst, and a
        // longer list from the program would read past its end.
        ASSERT_EQ(std::size_t(worst.size()), std::min<std::size_t>(6, e.worst.size()));
        for (qsizetype k = 0; k < worst.size(); ++k) {
            const QJsonObject w = worst[k].toObject();
            const Expected::Worst& x = e.worst[std::size_t(k)];
            // The program gives the column first, while Expected::Worst holds the row first, so
            // the two are swapped here.
            EXPECT_EQ(ints(w["pixel"]), (std::vector<int>{x.column, x.row})) << k;
            EXPECT_EQ(w["diff"].toInt(), x.diff) << k;
            const Rgb rendered = c.rendered.at(x.column, x.row);
            const Rgb ref = c.reference.at(x.column, x.row);
            EXPECT_EQ(ints(w["rendered"]), std::vector<int>(rendered.begin(), rendered.end())) << k;
            EXPECT_EQ(ints(w["reference"]), std::vector<int>(ref.begin(), ref.end())) << k;
        }
    }
}

TEST_F(Compare, TextSaysTheSameFiguresAndTheStatus) {
    const Picture reference = pattern(6, 4);
    Picture off = reference;
    // The red value 162 becomes 166, a difference of 4, and the blue value changed in the next
    // line goes from 193 to 192. The two pixels thus have different ranks, and their lines can be
    // told apart by order.
    off.at(5, 1) = {off.at(5, 1)[0] ^ 4, off.at(5, 1)[1], off.at(5, 1)[2]};
    off.at(0, 3)[2] ^= 1;
    const Result r = compareImages(off, reference);
    EXPECT_EQ(r.status, 6);
    const Expected e = expectedOf(off, reference);
    const std::vector<std::string> got = linesOf(r.out);
    const Rgb a = off.at(5, 1), b = reference.at(5, 1);
    char mean[32], psnr[32];
    // The text output shows six significant digits. The differences add up to 5 over 72 channel
    // values, so the mean must appear as 0.0694444.
    std::snprintf(mean, sizeof mean, "%.6g", e.meanDiff);
    std::snprintf(psnr, sizeof psnr, "%.6g", *e.psnr);
    const std::vector<std::string> expected = {
        "compared: rendered.png with reference.png (reference)",
        "size: 6x4",
        "differing pixels: 2 of 24",
        "largest channel difference: 4",
        std::string("mean absolute difference: ") + mean,
        std::string("PSNR: ") + psnr + " dB",
        "worst pixels (column,row):",
        "  5,1: rendered " + std::to_string(a[0]) + " " + std::to_string(a[1]) + " " +
            std::to_string(a[2]) + ", reference " + std::to_string(b[0]) + " " +
            std::to_string(b[1]) + " " + std::to_string(b[2]) + ", difference 4",
        "  0,3: rendered " + std::to_string(off.at(0, 3)[0]) + " " +
            std::to_string(off.at(0, 3)[1]) + " " + std::to_string(off.at(0, 3)[2]) +
            ", reference " + std::to_string(reference.at(0, 3)[0]) + " " +
            std::to_string(reference.at(0, 3)[1]) + " " + std::to_string(reference.at(0, 3)[2]) +
            ", difference 1",
        "status: fail (largest channel difference 4 > tolerance 0)",
    };
    // The whole output is compared line by line, so a new line, another order or other wording in
    // the program means changing this list too.
    EXPECT_EQ(got, expected) << r.out;

    // With equal images there is no finite PSNR and no worst pixel, so the heading of that list
    // must be gone as well.
    const Result same = compareImages(reference, reference);
    EXPECT_EQ(same.status, 0);
    EXPECT_NE(same.out.find("PSNR: none (the images are equal)\n"), std::string::npos) << same.out;
    EXPECT_EQ(same.out.find("worst pixels"), std::string::npos) << same.out;
    EXPECT_NE(same.out.find("status: pass (largest channel difference 0 <= tolerance 0)\n"),
              std::string::npos)
        << same.out;
}

TEST_F(Compare, ToleranceDecidesTheExitStatus) {
    const Picture reference = pattern(5, 5);
    Picture off = reference;
    // Moves by 7 in whichever direction stays within 0 to 255; here 12 becomes 5. A plain
    // subtraction could go below 0 and be cut to another value when saved.
    off.at(2, 2)[1] = off.at(2, 2)[1] >= 7 ? off.at(2, 2)[1] - 7 : off.at(2, 2)[1] + 7;
    ASSERT_EQ(expectedOf(off, reference).maxDiff, 7);
    // The difference is 7, so 6 and 7 stand on either side of the limit: a difference equal to the
    // tolerance still passes. The case with 8 also tries the joined form with an equals sign.
    const struct {
        std::vector<std::string> tolerance;
        int status;
    } cases[] = {{{}, 6},
                 {{"--tolerance", "0"}, 6},
                 {{"--tolerance", "6"}, 6},
                 {{"--tolerance", "7"}, 0},
                 {{"--tolerance=8"}, 0},
                 {{"--tolerance", "255"}, 0}};
    for (const auto& c : cases) {
        const Result r = compareImages(off, reference, c.tolerance);
        EXPECT_EQ(r.status, c.status) << (c.tolerance.empty() ? "default" : c.tolerance.back());
        EXPECT_NE(r.out.find(c.status == 0 ? "status: pass" : "status: fail"), std::string::npos)
            << r.out;
    }
    EXPECT_EQ(compareImages(reference, reference, {"--tolerance", "0"}).status, 0);
}

TEST_F(Compare, ImagesThatCannotBeComparedAreRefusedBeforeRendering) {
    write("s.xml", colourScene());
    ASSERT_TRUE(pattern(40, 30).save(dir / "ref.png"));
    ASSERT_TRUE(pattern(32, 32).save(dir / "square.png"));
    write("notes.png", "these are words, not pixels\n");
    // The reasons are compared in full, including the system's wording for a missing file. Status
    // 1 is for files and sizes that don't fit, unlike status 2 for a command line that can't be
    // met.
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"--compare", "ref.png", "-s", "32", "s.xml"},
         "the reference image 'ref.png' is 40x30, but -s asks for 32x32; nothing rendered"},
        {{"--compare", "ref.png", "square.png"},
         "cannot compare 'square.png' with 'ref.png': the image is 32x32, the reference 40x30"},
        {{"--compare", "missing.png", "s.xml"},
         "cannot read the reference image 'missing.png': No such file or directory"},
        {{"--compare", "notes.png", "s.xml"},
         "cannot read the reference image 'notes.png': not an image in a format this program "
         "reads"},
        {{"--compare", ".", "s.xml"}, "cannot read the reference image '.': it is a folder"},
        {{"--compare", "ref.png", "--diff-image", "no/such/folder/d.png", "s.xml"},
         "could not write the diff image to 'no/such/folder/d.png': No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Run without -q, so a render that did take place would add its timing to standard error
        // and break the exact comparison below.
        const Result r = rtrender(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "rtrender: " + c.reason + "\n"); // nothing rendered, so no timing
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Compare, RendersAtTheReferencesSizeAndWritesTheImageOnlyWithO) {
    write("s.xml", colourScene());
    write("student.xml", colourScene("0.1 0.8 0.1"));
    ASSERT_EQ(rtrender({"-q", "-s", "24x16", "-o", "ref.png", "s.xml"}).status, 0);

    // Neither -q nor -s is given: the size must come from ref.png, and the timing on standard
    // error proves that a render took place.
    Result r = rtrender({"--compare", "ref.png", "--compare-format", "json", "s.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    QJsonObject j = parsed(r.out);
    EXPECT_EQ(ints(j["size"]), (std::vector<int>{24, 16}));
    EXPECT_EQ(j["differing"].toInt(), 0);
    EXPECT_NE(r.err.find("Time for Raytracing"), std::string::npos) << r.err;
    // No -o was given, so the comparison must leave no render.png behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "render.png"));

    r = rtrender({"-q", "--compare", "ref.png", "--compare-format", "json", "-o", "mine.png",
                  "student.xml"});
    EXPECT_EQ(r.status, 6) << r.err;
    j = parsed(r.out);
    EXPECT_GT(j["differing"].toInt(), 0);
    // The image written is the one compared: compared again as an image, it
    // gives the same figures.
    const QImage mine = readImage(dir / "mine.png");
    EXPECT_EQ(mine.size(), QSize(24, 16));
    const Result again =
        rtrender({"-q", "--compare", "ref.png", "--compare-format", "json", "mine.png"});
    // Compared byte for byte, though one run rendered student.xml and the other read mine.png, so
    // a JSON field naming the source or telling the two kinds apart would break this.
    EXPECT_EQ(again.out, r.out);
    // --legend belongs to the diff image: the shaded image written stays as
    // large as the render.
    r = rtrenderHeadless({"-q", "--compare", "ref.png", "--diff-image", "d.png", "--legend", "-o",
                          "mine.png", "student.xml"});
    EXPECT_EQ(r.status, 6) << r.err;
    // The run above wrote mine.png anew, while mine still holds the pixels read before it, so this
    // compares the file with and without the legend option.
    EXPECT_EQ(readImage(dir / "mine.png"), mine);
    EXPECT_GT(readImage(dir / "d.png").height(), 16);
    // -s of the reference's size is as good as none.
    EXPECT_EQ(rtrender({"-q", "-s", "24x16", "--compare", "ref.png", "s.xml"}).status, 0);
}

TEST_F(Compare, TheSecondFileIsAnImageOrASceneByItsBytes) {
    write("scene.png", colourScene()); // a scene, whatever the name says
    ASSERT_EQ(rtrender({"-q", "-s", "12x10", "-o", "ref.png", "scene.png"}).status, 0);
    std::filesystem::copy_file(dir / "ref.png", dir / "picture.xml"); // an image
    Result r = rtrender({"-q", "--compare", "ref.png", "scene.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The note "(rendered)" appears for a scene and is missing for an image, so this line shows
    // which way the program took the file.
    EXPECT_EQ(linesOf(r.out).front(), "compared: scene.png (rendered) with ref.png (reference)");
    r = rtrender({"-q", "--compare", "ref.png", "picture.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linesOf(r.out).front(), "compared: picture.xml with ref.png (reference)");

    // Nothing is rendered between two images, so the options of a render are
    // refused; those of the comparison are not.
    for (const std::vector<std::string>& option :
         std::vector<std::vector<std::string>>{{"-o", "x.png"},
                                               {"-s", "12x10"},
                                               {"-d", "3"},
                                               {"-S", "2"},
                                               {"-a", "kd-tree"},
                                               {"-j", "2"},
                                               {"--view", "depth"},
                                               {"--stats"},
                                               {"--strict"},
                                               {"--explain-worst"}}) {
        std::vector<std::string> args{"--compare", "ref.png"};
        args.insert(args.end(), option.begin(), option.end());
        args.push_back("picture.xml");
        r = rtrender(args);
        // Status 2 marks a usage error, although the program can only know of it after looking at
        // the file's bytes.
        EXPECT_EQ(r.status, 2) << option.front();
        // The text stops at the two dashes because the option named after them differs from case
        // to case. It also shows that short options such as -o are reported under a long name.
        EXPECT_NE(r.err.find("'picture.xml' is an image, so --compare renders nothing: give it "
                             "without --"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
    for (const std::vector<std::string>& option : std::vector<std::vector<std::string>>{
             {"--worst", "2"}, {"--tolerance", "3"}, {"--compare-format", "json"}, {"-q"}}) {
        std::vector<std::string> args{"--compare", "ref.png"};
        args.insert(args.end(), option.begin(), option.end());
        args.push_back("picture.xml");
        // picture.xml is a copy of ref.png, so the comparison passes with or without a tolerance,
        // and a status other than 0 can only come from the option being refused.
        EXPECT_EQ(rtrender(args).status, 0) << option.front();
    }
}

TEST_F(Compare, CommandLinesThatCannotBeMetAreUsageErrors) {
    write("s.xml", colourScene());
    // This test writes neither r.png nor any other image, so a status of 2 instead of 1 shows that
    // these checks come before the reference is read.
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"--worst", "3", "s.xml"}, "--worst needs --compare"},
        {{"--tolerance", "3", "s.xml"}, "--tolerance needs --compare"},
        {{"--diff-image", "d.png", "s.xml"}, "--diff-image needs --compare"},
        {{"--compare-format", "json", "s.xml"}, "--compare-format needs --compare"},
        {{"--explain-worst", "s.xml"}, "--explain-worst needs --compare"},
        {{"--compare", "r.png", "--check", "s.xml"}, "--compare does not go with --check"},
        {{"--check", "--compare", "r.png", "s.xml"}, "--compare does not go with --check"},
        {{"--compare", "r.png", "--compare-accels", "s.xml"},
         "--compare does not go with --compare-accels"},
        {{"--merge", "m.png", "--compare", "r.png", "t.png"},
         "--compare does not go with --merge, which renders nothing"},
        {{"--compare", "r.png", "--region", "0,0,4,4", "s.xml"},
         "--compare compares whole images: give it without --region"},
        {{"--compare", "r.png", "-o", "-", "s.xml"},
         "--compare prints its figures on standard output, which -o - would share: write the "
         "image to a file"},
        {{"--compare", "r.png", "--explain-pixel", "0,0", "s.xml"},
         "--compare prints its figures on standard output, which --explain-pixel would share: "
         "give --explain-worst, or --explain-pixel alone"},
        {{"--compare", "r.png", "--trace-pixel", "0,0", "s.xml"},
         "--compare prints its figures on standard output, which --trace-pixel would share: give "
         "one of them"},
        {{"--compare", "r.png", "--explain-worst", "--view", "normal", "s.xml"},
         "--explain-worst explains the shaded image's values: give it without --view"},
        {{"--compare", "r.png", "--diff-image", "-", "s.xml"},
         "the diff image needs a file name: standard output carries the comparison"},
        {{"--compare", "r.png", "--diff-image", "d.txt", "s.xml"},
         "no image format for 'd.txt': end the name in one of "},
        {{"--compare", "r.png", "--tolerance", "256", "s.xml"},
         "invalid tolerance '256': give a whole number of 8-bit steps from 0 to 255"},
        {{"--compare", "r.png", "--worst", "-1", "s.xml"},
         "invalid count of worst pixels '-1': give a whole number from 0 to 1000000"},
        {{"--compare", "r.png", "--compare-format", "xml", "s.xml"},
         "unknown comparison format 'xml': choose text or json"},
        {{"--compare", "", "s.xml"}, "the reference image's file name is empty"},
        {{"--legend", "s.xml"},
         "--legend draws the legend of a view or of the diff image: give --view or --diff-image "
         "with it"},
        {{"--compare", "r.png", "--legend", "s.xml"},
         "--legend draws the legend of a view or of the diff image: give --view or --diff-image "
         "with it"},
        {{"--legend", "--view", "normal", "-s", "8", "--region", "0,0,4,4", "s.xml"},
         "--legend draws a strip under the whole image, and a tile is only part of it: give it "
         "without --region"},
        {{"--legend", "--view", "normal", "--compare-accels", "s.xml"},
         "--compare-accels renders with every accelerator and writes no image: give it without "
         "--view"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const Result r = rtrender(c.args);
        EXPECT_EQ(r.status, 2);
        // Searching backwards from position 0 can match only at the start, so this is a test of
        // the beginning. Some reasons are cut short, such as the one for d.txt, where a list of
        // image formats follows.
        EXPECT_EQ(r.err.rfind(std::string("rtrender: ") + c.reason, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\nTry 'rtrender --help' for more information.\n"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Compare, DiffImageHasTheImagesSizeAndTheHeatOfEachDifference) {
    // A flat grey of 35 pixels, so each change below is the exact difference and all other pixels
    // must come out black.
    Picture reference{7, 5, std::vector<Rgb>(35, Rgb{120, 120, 120})};
    Picture off = reference;
    off.at(6, 4)[0] = 180;          // 60, the largest
    off.at(1, 0)[1] = 90;           // 30
    off.at(3, 2) = {135, 105, 120}; // 15
    const Result r = compareImages(off, reference, {"--diff-image", "diff.png"});
    EXPECT_EQ(r.status, 6);
    EXPECT_NE(r.out.find("diff image: diff.png: black where the images are equal, else the "
                         "pixel's largest channel difference on the heat scale from 0 (violet) "
                         "to 60 (yellow)\n"),
              std::string::npos)
        << r.out;
    const QImage diff = readImage(dir / "diff.png");
    ASSERT_EQ(diff.size(), QSize(7, 5));
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 7; ++column) {
            const Rgb a = off.at(column, row), b = reference.at(column, row);
            // The largest channel counts, not the sum: 135, 105, 120 against 120, 120, 120 differs
            // by 15 up and 15 down, which gives 15.
            const int d =
                std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
            // The scale ends at this image's own largest difference, so 15, 30 and 60 become 0.25,
            // 0.5 and 1. Zero needs its own case because the scale starts at violet, not black.
            const QRgb expected = d == 0 ? qRgb(0, 0, 0) : ColourScale::heat(d / 60.0);
            EXPECT_EQ(diff.pixel(column, row), expected) << column << "," << row;
        }
    // Ties the largest difference to the last stop of the scale itself, so the check doesn't rest
    // only on heat giving the same answer in the test and in the program.
    EXPECT_EQ(diff.pixel(6, 4), ColourScale::kHeatStops.back());

    // With --legend, drawn without a display: the same picture, centred
    // above a strip, the strip holding the scale's top colour.
    const Result withLegend = rtrenderHeadless({"-q", "--compare", "reference.png", "--diff-image",
                                                "legend.png", "--legend", "rendered.png"});
    EXPECT_EQ(withLegend.status, 6) << withLegend.err;
    // Complaints from Qt about a missing display would appear on standard error, so it has to be
    // empty.
    EXPECT_EQ(withLegend.err, "");
    const QImage strip = readImage(dir / "legend.png");
    ASSERT_GE(strip.width(), 7);
    ASSERT_GT(strip.height(), 5 + 20);
    // The strip may be wider than the picture. The halving rounds down, so with an odd remainder
    // the spare column lies on the right, and the program must round the same way.
    const int left = (strip.width() - 7) / 2;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 7; ++column)
            EXPECT_EQ(strip.pixel(left + column, row), diff.pixel(column, row))
                << column << "," << row;
    // Counts only below the picture, from row 5 on, since the picture itself has a yellow pixel at
    // 6,4.
    int yellow = 0;
    for (int y = 5; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            yellow += strip.pixel(x, y) == ColourScale::kHeatStops.back();
    EXPECT_GT(yellow, 4);
}

TEST_F(Compare, ViewsGetTheirLegendOnlyWhenAsked) {
    write("s.xml", colourScene());
    for (const char* view : {"depth", "surface", "material", "normal", "bounces", "cost"}) {
        SCOPED_TRACE(view);
        ASSERT_EQ(
            rtrender({"-q", "-s", "40x30", "--view", view, "-o", "plain.png", "s.xml"}).status, 0);
        // The legend needs drawn text, so this run goes without a display, while the plain one
        // keeps the environment of the test run.
        const Result r = rtrenderHeadless(
            {"-q", "-s", "40x30", "--view", view, "--legend", "-o", "legend.png", "s.xml"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const QImage plain = readImage(dir / "plain.png");
        const QImage legend = readImage(dir / "legend.png");
        ASSERT_EQ(plain.size(), QSize(40, 30));
        ASSERT_GT(legend.height(), 30);
        const int left = (legend.width() - 40) / 2;
        // Gathered into one result, so a picture that is shifted gives one failure instead of up
        // to 1200.
        bool same = true;
        for (int row = 0; row < 30; ++row)
            for (int column = 0; column < 40; ++column)
                same = same && legend.pixel(left + column, row) == plain.pixel(column, row);
        EXPECT_TRUE(same);
    }
}

TEST_F(Compare, WorstPixelsAreExplainedAsExplainPixelExplainsThem) {
    write("s.xml", colourScene());
    write("student.xml", colourScene("0.5 0.3 0.1"));
    ASSERT_EQ(rtrender({"-q", "-s", "16x12", "-d", "3", "-o", "ref.png", "s.xml"}).status, 0);
    // The depth given here must match that of the --explain-pixel runs below, or the explanations
    // would differ for a reason that has nothing to do with the comparison.
    const std::vector<std::string> common{"-q", "--compare", "ref.png", "-d",
                                          "3",  "--worst",   "3",       "--explain-worst"};

    auto args = common;
    args.push_back("student.xml");
    const Result text = rtrender(args);
    ASSERT_EQ(text.status, 6) << text.err;
    args = common;
    args.insert(args.end(), {"--compare-format", "json", "student.xml"});
    const Result json = rtrender(args);
    ASSERT_EQ(json.status, 6) << json.err;
    const QJsonArray worst = parsed(json.out)["worst"].toArray();
    // Must stop the test on failure, as with fewer pixels the loop would check too little and the
    // text comparison at the end would mislead.
    ASSERT_EQ(worst.size(), 3);

    std::string explanations;
    for (const QJsonValue& w : worst) {
        const std::vector<int> p = ints(w.toObject()["pixel"]);
        const std::string pixel = std::to_string(p[0]) + "," + std::to_string(p[1]);
        SCOPED_TRACE(pixel);
        // The size has to be spelled out, because without --compare there is no reference to take
        // it from. The image goes to x.png so that standard output holds only the explanation.
        const Result t = rtrender({"-q", "-s", "16x12", "-d", "3", "--explain-pixel", pixel, "-o",
                                   "x.png", "student.xml"});
        ASSERT_EQ(t.status, 0);
        // In the comparison's text each explanation follows an empty line; the newline added here
        // stands for it. They are joined in the order of the worst list.
        explanations += "\n" + t.out;
        const Result j = rtrender({"-q", "-s", "16x12", "-d", "3", "--explain-pixel", pixel,
                                   "--explain-format", "json", "-o", "x.png", "student.xml"});
        ASSERT_EQ(j.status, 0);
        EXPECT_EQ(w.toObject()["explanation"].toObject(), parsed(j.out));
        // The explanation's 8-bit value is the rendered colour compared.
        EXPECT_EQ(ints(parsed(j.out)["rgb8"]), ints(w.toObject()["rendered"]));
    }
    const std::size_t status = text.out.find("status: fail");
    ASSERT_NE(status, std::string::npos);
    // Takes what follows the status line and wants it equal to the joined explanations, so the
    // order, the empty lines and the absence of anything after them are all checked.
    EXPECT_EQ(text.out.substr(text.out.find('\n', status) + 1), explanations);
}

TEST_F(Compare, JsonOutputsMatchTheirSchemas) {
    const std::filesystem::path docs = std::filesystem::path(RT_SOURCE_DIR) / "docs";
    const std::string validator =
        (std::filesystem::path(RT_SOURCE_DIR) / "tests" / "app" / "validate-json").string();
    // Gives full paths, since the program is run from the test's own folder and not from the
    // source tree.
    const auto scene = [](const char* name) {
        return (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / name).string();
    };
    // Explanations of every kind of pixel: a glass sphere (reflection,
    // refraction, inside hits), a miss, depth 0 (no tree), supersampling
    // (the samples field), a mesh triangle, a blocked shadow ray, a light
    // behind the surface.
    write("below.xml",
          "<scene><camera pos='0 0 0' dir='0 -1 -1' up='0 1 0' focallength='1' "
          "window='-1 -1 1 1'/><materials><material id='0' type='phong' ambient='0.1 0.1 0.1' "
          "specular='0 0 0' refractive='0 0 0' refractiveIndex='1' diffuse='0.5 0.5 0.5' "
          "shininess='2'/></materials><geometry><surface type='plane'><plane pos='0 -1 0' "
          "normal='0 1 0' materialId='0'/></surface></geometry><lights><light "
          "type='pointLight' position='0 -4 3' color='2 2 2'/></lights></scene>");
    // The options common to these runs are put in front in the loop, so each entry ends with its
    // scene file.
    const struct {
        std::vector<std::string> args;
    } explained[] = {
        {{"-s", "64", "-d", "4", "--explain-pixel", "38,28", scene("demo.xml")}},
        {{"-s", "64", "--explain-pixel", "0,0", scene("demo.xml")}},
        {{"-s", "64", "-d", "0", "--explain-pixel", "5,5", scene("demo.xml")}},
        {{"-s", "32", "-S", "2", "--explain-pixel", "20,20", scene("refraction.xml")}},
        {{"-s", "32", "--explain-pixel", "12,14", scene("mesh.xml")}},
        {{"-s", "32", "--explain-pixel", "12,16", scene("torus.xml")}},
        {{"-s", "2", "-d", "1", "--explain-pixel", "0,0", "below.xml"}},
    };
    std::vector<std::string> explanationFiles;
    for (const auto& e : explained) {
        std::vector<std::string> args{"-q", "--explain-format", "json", "-o", "x.png"};
        args.insert(args.end(), e.args.begin(), e.args.end());
        const Result r = rtrender(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The number is taken before the new name is added, so the files are e0.json to e6.json in
        // the order of the cases; the checks at the end rely on entry 0 being there.
        explanationFiles.push_back(
            write("e" + std::to_string(explanationFiles.size()) + ".json", r.out));
    }
    // The pixels are chosen so that every kind of field and value appears.
    std::string all;
    // The outputs are joined, so a feature has to turn up in at least one of them, not in a
    // particular one.
    for (const std::string& f : explanationFiles)
        all += readFile(f);
    // These are plain text searches and depend on the JSON being written without spaces after the
    // colons.
    for (const char* feature :
         {"\"ray\":null", "\"hit\":null", "\"inside\":true", "\"blocked\":true", "\"samples\":4",
          "\"totalInternalReflection\":true", "\"type\":\"meshfile\"", "\"type\":\"torus\"",
          "\"refractWeight\":null", "\"reflectWeight\":[", "\"refraction\":null",
          "\"refraction\":{", "\"cosTransmitted\":null", "\"NdotD\":null", "\"NdotL\":null"})
        EXPECT_NE(all.find(feature), std::string::npos) << feature;
    EXPECT_TRUE(std::regex_search(all, std::regex("\"triangle\":[0-9]")));
    // Only the sign and the first digit are asked for, so the exact values may change with the
    // scenes while a null or a value of the wrong sign is still noticed.
    for (const char* number : {"\"NdotD\":-?[0-9]", "\"cosTransmitted\":[0-9]", "\"k\":-[0-9]",
                               "\"NdotL\":-[0-9]", "\"power\":[0-9]", "\"NdotH\":-?[0-9]"})
        EXPECT_TRUE(std::regex_search(all, std::regex(number))) << number;
    // A light behind the surface: N.L, but neither N.H nor the power.
    EXPECT_TRUE(
        std::regex_search(all, std::regex("\"NdotL\":-[0-9.e-]+,\"NdotH\":null,\"power\":null")));

    write("s.xml", colourScene());
    write("student.xml", colourScene("0.5 0.3 0.1"));
    ASSERT_EQ(rtrender({"-q", "-s", "16x12", "-o", "ref.png", "s.xml"}).status, 0);
    std::vector<std::string> comparisonFiles;
    // The order counts: the third entry, the one with --explain-worst, becomes comparisonFiles[2],
    // which is altered further down because it holds explanations.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--compare", "ref.png", "s.xml"},
             {"--compare", "ref.png", "--worst", "4", "student.xml"},
             {"--compare", "ref.png", "--worst", "2", "--explain-worst", "student.xml"},
             {"--compare", "ref.png", "--worst", "0", "student.xml"}}) {
        // Inside this loop all is the argument list and hides the joined JSON text of the same
        // name.
        std::vector<std::string> all{"-q", "--compare-format", "json"};
        all.insert(all.end(), args.begin(), args.end());
        const Result r = rtrender(all);
        // The unchanged scene gives 0 and the changed one 6. Other values mean that no comparison
        // was printed, so there would be nothing to validate.
        ASSERT_TRUE(r.status == 0 || r.status == 6) << r.err;
        comparisonFiles.push_back(
            write("c" + std::to_string(comparisonFiles.size()) + ".json", r.out));
    }

    // The validator takes the schema folder, the name of the schema and then the files to check
    // against it.
    std::vector<std::string> args{docs.string(), "explanation.schema.json"};
    args.insert(args.end(), explanationFiles.begin(), explanationFiles.end());
    Result v = runProgram(validator, args);
    // The validator returns 77 when it can't do its work, and the rest of the test is skipped with
    // its message. The checks above have run by then, and their failures still count.
    if (v.status == 77)
        GTEST_SKIP() << v.err;
    EXPECT_EQ(v.status, 0) << v.err;
    args = {docs.string(), "comparison.schema.json"};
    args.insert(args.end(), comparisonFiles.begin(), comparisonFiles.end());
    v = runProgram(validator, args);
    EXPECT_EQ(v.status, 0) << v.err;

    // The schemas are strict: the other's output, or a field they do not
    // know, fails.
    v = runProgram(validator, {docs.string(), "comparison.schema.json", explanationFiles[0]});
    // The same file has just passed against its own schema, so the refusal comes from the other
    // schema and not from a damaged file.
    EXPECT_EQ(v.status, 1);
    std::string extra = readFile(explanationFiles[0]);
    // Position 1 is just behind the opening brace, and the added field ends in a comma, so the
    // text remains valid JSON and only the unknown name can be at fault.
    extra.insert(1, "\"unknown\":1,");
    v = runProgram(validator,
                   {docs.string(), "explanation.schema.json", write("extra.json", extra)});
    EXPECT_EQ(v.status, 1);
    // Needs the comparison with explanations inside, since only there is a ray's kind to be found.
    // Changing it shows that the comparison schema also checks the explanations nested in it.
    std::string badExplanation = readFile(comparisonFiles[2]);
    const std::size_t kind = badExplanation.find("\"kind\":\"primary\"");
    ASSERT_NE(kind, std::string::npos);
    // 16 is the length of the text searched for, quotes and colon included: 6 for the name, 1 for
    // the colon and 9 for the value. It must change along with that text.
    badExplanation.replace(kind, 16, "\"kind\":\"sideways\"");
    v = runProgram(validator,
                   {docs.string(), "comparison.schema.json", write("bad.json", badExplanation)});
    EXPECT_EQ(v.status, 1);
}

#endif
