#include "io/PngEncoder.h"

#include "parallel/ParallelFor.h"

#include <QColorSpace>
#include <QMap>
#include <QString>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace {

/// Deflate's window: a strip's dictionary is the data this far before it.
constexpr std::size_t kWindow = 32768;
/// The zlib stream is cut into IDAT chunks of this size (any size is valid).
constexpr std::size_t kChunkBytes = 1 << 20;
constexpr int kChannels = 3;

using Filter = PngEncoder::Filter;

/// Magnitude of a filtered byte taken as signed: libpng's measure of a row.
inline unsigned magnitude(std::uint8_t b) {
    return b < 128 ? b : 256u - b;
}

inline std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

/// Row `y` of an RGB32 image as R, G, B bytes.
void rgbRow(const QImage& image, int y, std::uint8_t* out) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        out[kChannels * x] = std::uint8_t(qRed(in[x]));
        out[kChannels * x + 1] = std::uint8_t(qGreen(in[x]));
        out[kChannels * x + 2] = std::uint8_t(qBlue(in[x]));
    }
}

/// Row `cur` filtered by PNG filter `kType` (above it `prev`), `n` bytes.
template <int kType>
void filterBytes(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                 std::uint8_t* out) {
    for (std::size_t i = 0; i < n; ++i) {
        const int a = i >= kChannels ? cur[i - kChannels] : 0;
        const int b = prev[i];
        const int c = i >= kChannels ? prev[i - kChannels] : 0;
        int predicted = 0;
        if constexpr (kType == 1)
            predicted = a;
        else if constexpr (kType == 2)
            predicted = b;
        else if constexpr (kType == 3)
            predicted = (a + b) / 2;
        else if constexpr (kType == 4)
            predicted = paeth(a, b, c);
        out[i] = std::uint8_t(cur[i] - predicted);
    }
}

void filterBytes(int type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                 std::uint8_t* out) {
    switch (type) {
    case 0:
        std::copy(cur, cur + n, out);
        return;
    case 1:
        filterBytes<1>(cur, prev, n, out);
        return;
    case 2:
        filterBytes<2>(cur, prev, n, out);
        return;
    case 3:
        filterBytes<3>(cur, prev, n, out);
        return;
    default:
        filterBytes<4>(cur, prev, n, out);
        return;
    }
}

/// Writes the filter type byte and the filtered row of `cur` (above it
/// `prev`, zeros for the first row) to `out`, `n` bytes a row; `trial` has
/// room for a row.
void filterRow(Filter filter, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
               std::uint8_t* out, std::uint8_t* trial) {
    if (filter != Filter::Adaptive) {
        const int type = filter == Filter::None  ? 0
                         : filter == Filter::Sub ? 1
                         : filter == Filter::Up  ? 2
                                                 : 4;
        out[0] = std::uint8_t(type);
        filterBytes(type, cur, prev, n, out + 1);
        return;
    }
    // Every type tried; the first of the smallest sum wins.
    unsigned long best = 0;
    for (int type = 0; type <= 4; ++type) {
        std::uint8_t* to = type == 0 ? out + 1 : trial;
        filterBytes(type, cur, prev, n, to);
        unsigned long sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += magnitude(to[i]);
        if (type == 0 || sum < best) {
            best = sum;
            out[0] = std::uint8_t(type);
            if (type != 0)
                std::copy(trial, trial + n, out + 1);
        }
    }
}

/// One strip's raw deflate data, ending on a byte boundary (a sync flush)
/// unless it is the last, which ends the stream; false when zlib refused.
bool deflateStrip(const std::uint8_t* data, std::size_t size, const std::uint8_t* dictionary,
                  std::size_t dictionarySize, bool last, int level, std::string& out) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok =
        dictionarySize == 0 || deflateSetDictionary(&z, dictionary, uInt(dictionarySize)) == Z_OK;
    // Room for the worst case and the flush's empty stored block.
    out.resize(deflateBound(&z, uLong(size)) + 16);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    while (ok) {
        const int status = deflate(&z, flush);
        if (last ? status == Z_STREAM_END : (status == Z_OK && z.avail_in == 0 && z.avail_out > 0))
            break;
        if (status != Z_OK && status != Z_BUF_ERROR) {
            ok = false;
            break;
        }
        // Out of room after all: grow and go on.
        const std::size_t used = out.size() - z.avail_out;
        out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = uInt(out.size() - used);
    }
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return ok;
}

/// The image's zlib stream: the header, the strips, the checksum of the data.
bool zlibStream(const std::vector<std::uint8_t>& data, std::size_t rowBytes, int height,
                unsigned threads, int level, std::string& stream) {
    const std::size_t stripRows =
        std::max<std::size_t>(1, std::size_t(PngEncoder::kStripBytes) / rowBytes);
    const std::size_t strips = (std::size_t(height) + stripRows - 1) / stripRows;
    std::vector<std::string> out(strips);
    std::vector<uLong> sums(strips);
    std::vector<char> ok(strips, 1);
    parallelChunks(strips, 1, threads, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t from = k * stripRows * rowBytes;
            const std::size_t to = std::min(data.size(), (k + 1) * stripRows * rowBytes);
            const std::size_t dictionary = std::min(from, kWindow);
            ok[k] = deflateStrip(data.data() + from, to - from, data.data() + from - dictionary,
                                 dictionary, k + 1 == strips, level, out[k]);
            sums[k] = adler32(adler32(0L, Z_NULL, 0), data.data() + from, uInt(to - from));
        }
    });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return false;
    // Window 32 KiB, deflate; the level as zlib notes it; the check bits.
    const unsigned cmf = 0x78;
    const unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    stream.clear();
    stream.push_back(char(cmf));
    stream.push_back(char(flg));
    uLong sum = adler32(0L, Z_NULL, 0);
    for (std::size_t k = 0; k < strips; ++k) {
        stream += out[k];
        const std::size_t from = k * stripRows * rowBytes;
        const std::size_t to = std::min(data.size(), (k + 1) * stripRows * rowBytes);
        sum = adler32_combine(sum, sums[k], z_off_t(to - from));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(char((sum >> shift) & 0xff));
    return true;
}

/// Whether Qt writes the field as tEXt: a Latin-1 key of 1 to 79 characters
/// and a short value of printable Latin-1 (or line breaks).
bool plainText(const QString& key, const QString& value) {
    if (key.isEmpty() || key.size() > 79 || value.size() >= 40)
        return false;
    for (const QString* s : {&key, &value})
        for (QChar c : *s) {
            const ushort u = c.unicode();
            if (u > 0xff || (u < 0x20 && !(s == &value && u == '\n')) || (u > 0x7e && u < 0xa0))
                return false;
        }
    return true;
}

void appendBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

struct TextField {
    QByteArray key, value;
};

/// The chunks around the image data through libpng; no C++ object with a
/// destructor lives in this frame, as libpng reports failures by longjmp.
bool writeFile(int width, int height, int dpmX, int dpmY, std::vector<TextField>& fields,
               const std::string& stream, std::string& file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (dpmX > 0 || dpmY > 0)
        png_set_pHYs(png, info, png_uint_32(dpmX), png_uint_32(dpmY), PNG_RESOLUTION_METER);
    for (TextField& f : fields) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = f.key.data();
        text.text = f.value.data();
        text.text_length = size_t(f.value.size());
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    static const png_byte kIdat[5] = "IDAT", kIend[5] = "IEND";
    const auto* bytes = reinterpret_cast<png_const_bytep>(stream.data());
    for (std::size_t at = 0; at < stream.size(); at += kChunkBytes)
        png_write_chunk(png, kIdat, bytes + at, std::min(kChunkBytes, stream.size() - at));
    png_write_chunk(png, kIend, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool PngEncoder::handles(const QImage& image) {
    if (image.isNull() || image.format() != QImage::Format_RGB32 || image.colorSpace().isValid())
        return false;
    for (const QString& key : image.textKeys())
        if (!plainText(key, image.text(key)))
            return false;
    return true;
}

std::string PngEncoder::encode(const QImage& image, unsigned threads, std::string& error) {
    return encode(image, threads, error, Settings());
}

std::string PngEncoder::encode(const QImage& image, unsigned threads, std::string& error,
                               const Settings& settings) {
    error.clear();
    const int width = image.width(), height = image.height();
    const std::size_t rgbBytes = std::size_t(width) * kChannels;
    const std::size_t rowBytes = rgbBytes + 1;
    std::vector<std::uint8_t> data(rowBytes * std::size_t(height));
    // Rows filtered on every thread, each chunk from the row above its first.
    parallelChunks(std::size_t(height), 16, threads,
                   [&](std::size_t, std::size_t begin, std::size_t end) {
                       std::vector<std::uint8_t> prev(rgbBytes, 0), cur(rgbBytes), trial(rgbBytes);
                       if (begin > 0)
                           rgbRow(image, int(begin) - 1, prev.data());
                       for (std::size_t y = begin; y < end; ++y) {
                           rgbRow(image, int(y), cur.data());
                           filterRow(settings.filter, cur.data(), prev.data(), rgbBytes,
                                     data.data() + y * rowBytes, trial.data());
                           prev.swap(cur);
                       }
                   });
    std::string stream;
    if (!zlibStream(data, rowBytes, height, threads, settings.level, stream)) {
        error = "the image could not be compressed";
        return {};
    }
    // In the order of the keys, as Qt's writer takes them from its map.
    QMap<QString, QString> texts;
    for (const QString& key : image.textKeys())
        texts.insert(key, image.text(key));
    std::vector<TextField> fields;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        fields.push_back({it.key().toLatin1(), it.value().toLatin1()});
    std::string file;
    if (!writeFile(width, height, image.dotsPerMeterX(), image.dotsPerMeterY(), fields, stream,
                   file)) {
        error = "libpng could not write the image";
        return {};
    }
    return file;
}
