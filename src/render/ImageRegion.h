#pragma once

/// A rectangle of an image's pixels, with the size of the whole image it
/// belongs to: columns x0 to x1 - 1 and rows y0 to y1 - 1 of a fullWidth x
/// fullHeight image. The far edges are exclusive, so two tiles side by side
/// share the coordinate of their common edge and a tile is x1 - x0 pixels wide.
struct ImageRegion {
    int fullWidth = 0;
    int fullHeight = 0;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    /// The whole of a width x height image.
    static ImageRegion whole(int width, int height) { return {width, height, 0, 0, width, height}; }

    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    /// Not empty, and inside the whole image.
    bool isValid() const {
        return 0 <= x0 && x0 < x1 && x1 <= fullWidth && 0 <= y0 && y0 < y1 && y1 <= fullHeight;
    }
    bool isWhole() const { return x0 == 0 && y0 == 0 && x1 == fullWidth && y1 == fullHeight; }
    /// Whether the two rectangles share a pixel.
    bool overlaps(const ImageRegion& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    friend bool operator==(const ImageRegion&, const ImageRegion&) = default;
};
