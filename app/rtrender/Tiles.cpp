#include "Tiles.h"

#include "PngTextFields.h"

#include <QImageReader>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace Tiles {

namespace {

/// One tile file as its header and text fields describe it: its name and
/// the region it holds. Its pixels are read only when they are put in place.
struct Tile {
    std::string path;
    ImageRegion region;
};

std::string text(const ImageRegion& r) {
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + "," + std::to_string(r.x1) + "," +
           std::to_string(r.y1);
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

/// A field's value as a message may show it: a hostile tile's bytes must not
/// reach a terminal as control sequences, nor flood it.
std::string shown(const std::string& value) {
    constexpr std::size_t kShown = 40;
    std::string s = "'";
    for (std::size_t k = 0; k < value.size() && k < kShown; ++k) {
        const unsigned char c = static_cast<unsigned char>(value[k]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            s += char(c);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            s += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
        }
    }
    return s + (value.size() > kShown ? "'..." : "'");
}

/// How the two fields are written, for the messages.
struct FieldForm {
    const char* key;
    const char* pattern; ///< whole numbers, each a group
    const char* shape;   ///< the form in words
};
constexpr FieldForm kRegionForm{kRegionKey, "([0-9]+),([0-9]+),([0-9]+),([0-9]+)",
                                "X0,Y0,X1,Y1: four whole numbers"};
constexpr FieldForm kFullSizeForm{kFullSizeKey, "([0-9]+)x([0-9]+)", "WxH: two whole numbers"};

/// The numbers of the value of `form`'s field, or why the value is none.
std::string numbers(const std::string& path, const FieldForm& form, const std::string& value,
                    std::vector<int>& out) {
    const std::string field =
        std::string("the text field '") + form.key + "' of " + quoted(path) + " ";
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::anchoredPattern(form.pattern))
            .match(QString::fromLatin1(value.data(), qsizetype(value.size())));
    if (!m.hasMatch())
        return field + "is " + shown(value) + ", not " + form.shape;
    out.clear();
    for (int k = 1; k <= m.lastCapturedIndex(); ++k) {
        bool ok = false;
        out.push_back(m.captured(k).toInt(&ok));
        if (!ok)
            return field + "is " + shown(value) + ", whose " + m.captured(k).toStdString() +
                   " is too large a number";
    }
    return {};
}

/// The one value of each field of the tile, or why it has no such pair.
std::string tileFields(const std::string& path, const PngTextFields::Fields& read,
                       std::string& region, std::string& fullSize) {
    const PngTextFields::Field* found[2] = {nullptr, nullptr};
    const FieldForm* forms[2] = {&kRegionForm, &kFullSizeForm};
    for (const PngTextFields::Field& f : read.fields)
        for (int k = 0; k < 2; ++k) {
            if (f.key != forms[k]->key)
                continue;
            if (found[k])
                return quoted(path) + " has the text field '" + f.key +
                       "' more than once, where a tile that rtrender --region writes has it once";
            found[k] = &f;
        }
    if (!found[0] && !found[1])
        return quoted(path) + " lacks the text fields '" + kRegionKey + "' and '" + kFullSizeKey +
               "' of a tile that rtrender --region writes";
    for (int k = 0; k < 2; ++k) {
        if (!found[k])
            return quoted(path) + " lacks the text field '" + forms[k]->key +
                   "' of a tile that rtrender --region writes";
        if (!found[k]->error.empty())
            return std::string("the text field '") + forms[k]->key + "' of " + quoted(path) +
                   " cannot be read: " + found[k]->error;
    }
    region = found[0]->value;
    fullSize = found[1]->value;
    return {};
}

/// Reads what one tile file says about itself, or says why it is none: its
/// format and size from the image header, its place from its text fields.
std::string read(const std::string& path, Tile& tile) {
    tile.path = path;
    // The chunks are walked before the decoder sees them: a PNG file whose
    // chunks claim more than it holds can make the decoder take gigabytes
    // for a file of a few hundred bytes.
    const PngTextFields::Fields fields = PngTextFields::readFile(path);
    if (fields.isPng && !fields.error.empty())
        return "could not read the tile " + quoted(path) + ": " + fields.error;
    QImageReader reader(QString::fromLocal8Bit(path.c_str()));
    reader.setDecideFormatFromContent(true); // the bytes, not the name, tell the format
    const QSize pixels = reader.size();
    if (!reader.canRead() || !pixels.isValid())
        return "could not read the tile " + quoted(path) + ": " +
               reader.errorString().toStdString();
    std::string regionValue, sizeValue;
    if (std::string why = tileFields(path, fields, regionValue, sizeValue); !why.empty())
        return why;
    std::vector<int> at, size;
    if (std::string why = numbers(path, kRegionForm, regionValue, at); !why.empty())
        return why;
    if (std::string why = numbers(path, kFullSizeForm, sizeValue, size); !why.empty())
        return why;
    if (size[0] > kMaxSide || size[1] > kMaxSide)
        return quoted(path) + " is a tile of a " + sizeText(size[0], size[1]) +
               " image, larger than the " + std::to_string(kMaxSide) +
               " pixels a side that rtrender renders";
    tile.region = ImageRegion{size[0], size[1], at[0], at[1], at[2], at[3]};
    if (!tile.region.isValid())
        return quoted(path) + " holds the region " + text(tile.region) + ", which a " +
               sizeText(tile.region.fullWidth, tile.region.fullHeight) + " image does not have";
    if (pixels.width() != tile.region.width() || pixels.height() != tile.region.height())
        return quoted(path) + " has " + sizeText(pixels.width(), pixels.height()) +
               " pixels, but its region " + text(tile.region) + " is " +
               sizeText(tile.region.width(), tile.region.height());
    return {};
}

/// Raises the decoder's memory limit for the life of the object, which Qt
/// keeps for every reader of the process.
class AllocationLimit {
public:
    explicit AllocationLimit(int megabytes) : old_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(std::max(old_, megabytes));
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(old_); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    int old_;
};

/// The tile's pixels as a render makes them, or a null image after saying
/// why in `error`. Qt refuses images above its allocation limit (128 MB)
/// however they are read; the size of this one is checked against its region,
/// which is no larger than a render, so the limit is raised to take it.
QImage pixels(const Tile& tile, std::string& error, bool& outOfMemory) {
    QImageReader reader(QString::fromLocal8Bit(tile.path.c_str()));
    reader.setDecideFormatFromContent(true);
    // Eight bytes a pixel: the widest format a PNG decodes to (16 bits a channel).
    const double bytes = double(tile.region.width()) * double(tile.region.height()) * 8.0;
    const AllocationLimit limit(int(bytes / 1048576.0) + 1);
    const QImage decoded = reader.read();
    if (decoded.isNull() || decoded.width() != tile.region.width() ||
        decoded.height() != tile.region.height()) {
        error = "could not read the tile " + quoted(tile.path) + ": " +
                reader.errorString().toStdString();
        return {};
    }
    QImage converted = decoded.convertToFormat(QImage::Format_RGB32);
    outOfMemory = converted.isNull();
    if (outOfMemory)
        error = "not enough memory for the pixels of the tile " + quoted(tile.path);
    return converted;
}

/// Tiles of one image, none overlapping another: the first pixel, row by
/// row, that none of them holds, if any.
std::optional<std::pair<int, int>> firstGap(const std::vector<Tile>& tiles, int width, int height) {
    std::vector<std::pair<int, int>> spans; // [x0, x1) of the tiles on a row
    for (int y = 0; y < height; ++y) {
        spans.clear();
        for (const Tile& t : tiles)
            if (t.region.y0 <= y && y < t.region.y1)
                spans.emplace_back(t.region.x0, t.region.x1);
        std::sort(spans.begin(), spans.end());
        int x = 0;
        for (const auto& [x0, x1] : spans) {
            if (x0 > x)
                break;
            x = std::max(x, x1);
        }
        if (x < width)
            return std::pair{x, y};
    }
    return std::nullopt;
}

/// Why the tiles do not make one image, or nothing.
std::string check(const std::vector<Tile>& tiles) {
    const ImageRegion& first = tiles.front().region;
    for (const Tile& t : tiles)
        if (t.region.fullWidth != first.fullWidth || t.region.fullHeight != first.fullHeight)
            return quoted(t.path) + " is a tile of a " +
                   sizeText(t.region.fullWidth, t.region.fullHeight) + " image, but " +
                   quoted(tiles.front().path) + " of a " +
                   sizeText(first.fullWidth, first.fullHeight) + " image";
    for (std::size_t a = 0; a < tiles.size(); ++a)
        for (std::size_t b = a + 1; b < tiles.size(); ++b)
            if (tiles[a].region.overlaps(tiles[b].region))
                return quoted(tiles[a].path) + " (" + text(tiles[a].region) + ") and " +
                       quoted(tiles[b].path) + " (" + text(tiles[b].region) + ") overlap";
    if (const auto gap = firstGap(tiles, first.fullWidth, first.fullHeight))
        return "no tile holds pixel " + std::to_string(gap->first) + "," +
               std::to_string(gap->second) + " of the " +
               sizeText(first.fullWidth, first.fullHeight) + " image";
    return {};
}

} // namespace

void label(QImage& tile, const ImageRegion& region) {
    tile.setText(kRegionKey, QString::fromStdString(text(region)));
    tile.setText(kFullSizeKey,
                 QString::fromStdString(sizeText(region.fullWidth, region.fullHeight)));
}

Merged merge(const std::vector<std::string>& paths) {
    Merged merged;
    std::vector<Tile> tiles(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
        merged.error = read(paths[k], tiles[k]);
        if (!merged.error.empty())
            return merged;
    }
    if (tiles.empty() || !(merged.error = check(tiles)).empty())
        return merged;

    // The whole image is made as a render makes its image, so that it is
    // written with the very bytes of the whole render: the same format and no
    // text fields. The tiles cover every pixel, so it needs no fill.
    const ImageRegion& whole = tiles.front().region;
    merged.image = QImage(whole.fullWidth, whole.fullHeight, QImage::Format_RGB32);
    if (merged.image.isNull()) {
        merged.error = "not enough memory for the " + sizeText(whole.fullWidth, whole.fullHeight) +
                       " image (" +
                       std::to_string(std::llround(double(whole.fullWidth) *
                                                   double(whole.fullHeight) * 4.0 / 1048576.0)) +
                       " MiB)";
        merged.outOfMemory = true;
        return merged;
    }
    // One tile's pixels at a time: the memory a merge needs is the whole
    // image's and the largest tile's.
    for (const Tile& t : tiles) {
        const QImage tilePixels = pixels(t, merged.error, merged.outOfMemory);
        if (tilePixels.isNull()) {
            merged.image = QImage();
            return merged;
        }
        const std::size_t rowBytes = std::size_t(t.region.width()) * sizeof(QRgb);
        for (int y = 0; y < t.region.height(); ++y)
            std::memcpy(merged.image.scanLine(t.region.y0 + y) +
                            std::size_t(t.region.x0) * sizeof(QRgb),
                        tilePixels.constScanLine(y), rowBytes);
    }
    return merged;
}

} // namespace Tiles
