// The PNG encoder: every file decodes to the image's pixels (through Qt's
// reader, through libpng itself and through zlib's whole-stream inflate, as
// scripts/byte-check reads it), holds its text fields as Qt's writer does,
// and is the same bytes for any number of threads.

#include "io/PngEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Filter = PngEncoder::Filter;

/// Test images of every shape the strips must cut: single pixels and rows,
/// odd widths, noise (whose deflated strips are larger than their input),
/// smooth gradients and flat areas.
QImage makeImage(int width, int height, int kind) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 rng(unsigned(width * 131 + height * 7 + kind));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            switch (kind) {
            case 0: // noise
                image.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
                break;
            case 1: // gradient
                image.setPixel(x, y,
                               qRgb((x * 255) / std::max(1, width - 1),
                                    (y * 255) / std::max(1, height - 1), (x + y) % 256));
                break;
            default: // flat areas with an edge
                image.setPixel(x, y, x < width / 3 ? qRgb(250, 0, 5) : qRgb(12, 34, 56));
            }
        }
    return image;
}

std::string encode(const QImage& image, unsigned threads, PngEncoder::Settings settings = {}) {
    std::string error;
    std::string bytes = PngEncoder::encode(image, threads, error, settings);
    EXPECT_TRUE(error.empty()) << error;
    return bytes;
}

QImage readByQt(const std::string& bytes) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), qsizetype(bytes.size()),
                       "PNG");
    return image;
}

/// The pixels as libpng's own reader gives them, RGB; empty if it refuses.
std::vector<std::uint8_t> readByLibpng(const std::string& bytes, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = int(image.width);
    height = int(image.height);
    return pixels;
}

/// The chunks' names in file order, IDAT once however many there are, and
/// the IDAT data joined.
std::vector<std::string> chunks(const std::string& bytes, std::string* idat = nullptr) {
    std::vector<std::string> names;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const std::size_t length = (std::size_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        const std::string name(bytes.data() + at + 4, 4);
        if (name != "IDAT" || names.empty() || names.back() != "IDAT")
            names.push_back(name);
        if (name == "IDAT" && idat)
            idat->append(bytes.data() + at + 8, length);
        at += 12 + length;
    }
    return names;
}

std::string qtBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes.toStdString();
}

void expectPixels(const QImage& want, const std::string& bytes, const std::string& what) {
    const QImage qt = readByQt(bytes);
    ASSERT_FALSE(qt.isNull()) << what << ": Qt cannot read it";
    EXPECT_EQ(qt.convertToFormat(QImage::Format_RGB32), want) << what;
    int width = 0, height = 0;
    const std::vector<std::uint8_t> rgb = readByLibpng(bytes, width, height);
    ASSERT_FALSE(rgb.empty()) << what << ": libpng cannot read it";
    ASSERT_EQ(width, want.width());
    ASSERT_EQ(height, want.height());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = want.pixel(x, y);
            const std::uint8_t* q = &rgb[3 * (std::size_t(y) * std::size_t(width) + x)];
            if (q[0] != qRed(p) || q[1] != qGreen(p) || q[2] != qBlue(p)) {
                ADD_FAILURE() << what << ": libpng reads another pixel at " << x << ", " << y;
                return;
            }
        }
    // The IDAT data is one zlib stream, as a whole-stream inflate reads it.
    std::string idat;
    chunks(bytes, &idat);
    std::vector<unsigned char> raw(std::size_t(height) * (3 * std::size_t(width) + 1) + 1);
    uLongf size = uLongf(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()),
                         uLong(idat.size())),
              Z_OK)
        << what;
    EXPECT_EQ(size, raw.size() - 1) << what;
}

} // namespace

TEST(PngEncoder, EveryShapeFilterAndLevelDecodesToTheImage) {
    const int sizes[][2] = {{1, 1}, {1, 97}, {301, 1}, {17, 5}, {513, 300}, {1000, 131}};
    const Filter filters[] = {Filter::None, Filter::Sub, Filter::Up, Filter::Paeth,
                              Filter::Adaptive};
    for (const auto& size : sizes)
        for (int kind = 0; kind < 3; ++kind) {
            const QImage image = makeImage(size[0], size[1], kind);
            for (Filter filter : filters)
                for (int level : {1, 6, 9}) {
                    const std::string what =
                        std::to_string(size[0]) + "x" + std::to_string(size[1]) + " kind " +
                        std::to_string(kind) + " filter " + std::to_string(int(filter)) +
                        " level " + std::to_string(level);
                    expectPixels(image, encode(image, 4, {level, filter}), what);
                }
        }
}

TEST(PngEncoder, TheSameBytesForAnyNumberOfThreads) {
    for (int kind = 0; kind < 3; ++kind) {
        const QImage image = makeImage(700, 450, kind); // a dozen strips
        const std::string one = encode(image, 1);
        for (unsigned threads : {2u, 3u, 8u, 64u})
            EXPECT_EQ(encode(image, threads), one) << kind << ", " << threads << " threads";
    }
}

TEST(PngEncoder, ChunksAndTextFieldsAsQtWritesThem) {
    QImage image = makeImage(40, 30, 1);
    image.setText("Region", "0,0,40,30");
    image.setText("Full size", "80x60");
    image.setText("A key", "a value\nover two lines");
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(3780);
    ASSERT_TRUE(PngEncoder::handles(image));
    const std::string ours = encode(image, 2), qt = qtBytes(image);
    EXPECT_EQ(chunks(ours), chunks(qt));
    const QImage back = readByQt(ours);
    for (const QString& key : image.textKeys())
        EXPECT_EQ(back.text(key), image.text(key)) << key.toStdString();
    EXPECT_EQ(back.dotsPerMeterX(), 2835);
    EXPECT_EQ(back.dotsPerMeterY(), 3780);
    // Byte for byte the same chunks before the image data (whose length stands
    // in the four bytes before the first IDAT).
    EXPECT_EQ(ours.substr(0, ours.find("IDAT") - 4), qt.substr(0, qt.find("IDAT") - 4));
}

TEST(PngEncoder, LeavesToQtWhatItDoesNotWriteAsQtDoes) {
    const QImage plain = makeImage(8, 8, 1);
    EXPECT_TRUE(PngEncoder::handles(plain));
    EXPECT_FALSE(PngEncoder::handles(QImage()));
    EXPECT_FALSE(PngEncoder::handles(plain.convertToFormat(QImage::Format_ARGB32)));
    EXPECT_FALSE(PngEncoder::handles(plain.convertToFormat(QImage::Format_Grayscale8)));
    QImage text = plain;
    text.setText("Comment", QString(40, 'x')); // Qt compresses it
    EXPECT_FALSE(PngEncoder::handles(text));
    text = plain;
    text.setText("Comment", QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac")); // iTXt
    EXPECT_FALSE(PngEncoder::handles(text));
    text = plain;
    text.setText(QString(80, 'k'), "v"); // Qt cuts the key
    EXPECT_FALSE(PngEncoder::handles(text));
    QImage space = plain;
    space.setColorSpace(QColorSpace::SRgb);
    EXPECT_FALSE(PngEncoder::handles(space));
}
