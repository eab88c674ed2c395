#include "Tiles.h"

#include <QImageReader>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstring>
#include <optional>

namespace Tiles {

namespace {

/// One tile file as read: its name, its pixels and the region it holds.
struct Tile {
    std::string path;
    QImage pixels;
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

/// The whole numbers of `field` when it matches `pattern` exactly, with one
/// group a number.
std::optional<std::vector<int>> numbers(const QString& field, const char* pattern) {
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(field);
    if (!m.hasMatch())
        return std::nullopt;
    std::vector<int> values;
    for (int k = 1; k <= m.lastCapturedIndex(); ++k) {
        bool ok = false;
        values.push_back(m.captured(k).toInt(&ok));
        if (!ok)
            return std::nullopt;
    }
    return values;
}

/// Reads one tile, or says why it is none.
std::string read(const std::string& path, Tile& tile) {
    QImageReader reader(QString::fromLocal8Bit(path.c_str()));
    reader.setDecideFormatFromContent(true); // the bytes, not the name, tell the format
    tile.path = path;
    tile.pixels = reader.read();
    if (tile.pixels.isNull())
        return "could not read the tile " + quoted(path) + ": " +
               reader.errorString().toStdString();
    const auto at = numbers(tile.pixels.text(kRegionKey), "([0-9]+),([0-9]+),([0-9]+),([0-9]+)");
    const auto size = numbers(tile.pixels.text(kFullSizeKey), "([0-9]+)x([0-9]+)");
    if (!at || !size)
        return quoted(path) + " lacks the text fields '" + kRegionKey + "' and '" + kFullSizeKey +
               "' of a tile that rtrender --region writes";
    tile.region = ImageRegion{(*size)[0], (*size)[1], (*at)[0], (*at)[1], (*at)[2], (*at)[3]};
    if (!tile.region.isValid())
        return quoted(path) + " holds the region " + text(tile.region) + ", which a " +
               sizeText(tile.region.fullWidth, tile.region.fullHeight) + " image does not have";
    if (tile.pixels.width() != tile.region.width() || tile.pixels.height() != tile.region.height())
        return quoted(path) + " has " + sizeText(tile.pixels.width(), tile.pixels.height()) +
               " pixels, but its region " + text(tile.region) + " is " +
               sizeText(tile.region.width(), tile.region.height());
    return {};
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
    // text fields.
    const ImageRegion& whole = tiles.front().region;
    merged.image = QImage(whole.fullWidth, whole.fullHeight, QImage::Format_RGB32);
    merged.image.fill(Qt::white);
    for (const Tile& t : tiles) {
        const QImage pixels = t.pixels.convertToFormat(QImage::Format_RGB32);
        const std::size_t rowBytes = std::size_t(t.region.width()) * sizeof(QRgb);
        for (int y = 0; y < t.region.height(); ++y)
            std::memcpy(merged.image.scanLine(t.region.y0 + y) +
                            std::size_t(t.region.x0) * sizeof(QRgb),
                        pixels.constScanLine(y), rowBytes);
    }
    return merged;
}

} // namespace Tiles
