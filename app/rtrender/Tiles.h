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

/// The largest side of an image rtrender renders, and so of one it merges:
/// 16384^2 RGB32 pixels are 1 GiB.
inline constexpr int kMaxSide = 16384;

/// Records in `tile`'s text fields that it holds `region`.
void label(QImage& tile, const ImageRegion& region);

/// The whole image put together from the tile files, or why they do not make
/// one (`error` not empty): a file that cannot be read, lacks a field, has one
/// twice or one that does not read as its form, a tile whose pixels do not
/// match its region or of an image larger than kMaxSide a side, tiles of
/// images of different sizes, tiles that overlap, pixels that no tile holds;
/// or the memory for the image could not be had (`outOfMemory`). Every tile
/// is checked by its header and fields before a pixel is decoded.
struct Merged {
    QImage image;
    std::string error;
    bool outOfMemory = false;
};
Merged merge(const std::vector<std::string>& paths);

} // namespace Tiles
