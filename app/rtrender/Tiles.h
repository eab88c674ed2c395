#pragma once

#include "render/ImageRegion.h"

#include <QImage>
#include <string>
#include <vector>

/// The tiles of rtrender --region and --merge: PNG images of a region of a
/// whole image, which carry the region and the whole image's size in two PNG
/// text fields, so that the tiles of one image can be put together again
/// whatever their names and wherever they were rendered.
namespace Tiles {

/// The text field with the tile's region, "X0,Y0,X1,Y1" (X1 and Y1 exclusive).
inline constexpr const char* kRegionKey = "Region";
/// The text field with the whole image's size, "WxH".
inline constexpr const char* kFullSizeKey = "Full size";

/// Records in `tile`'s text fields that it holds `region`.
void label(QImage& tile, const ImageRegion& region);

/// The whole image put together from the tile files, or why they do not make
/// one (`error` not empty): a file that cannot be read or lacks the fields,
/// a tile whose pixels do not match its region, tiles of images of different
/// sizes, tiles that overlap, and pixels that no tile holds.
struct Merged {
    QImage image;
    std::string error;
};
Merged merge(const std::vector<std::string>& paths);

} // namespace Tiles
