#pragma once

#include <cstddef>
#include <vector>

/// The preview's tessellation of a large flat square: |x|, |y| <= halfSize in
/// the plane z = 0 of a surface's own frame, cut into quads `finest` wide at the
/// origin that grow outwards by 30 % from one to the next. OpenGL lights a
/// surface at its vertices only, so a light's falloff shows where the scene is
/// (around the origin, where the surface's point lies) while the square stays
/// a few thousand quads however large it is. Built once; drawing sends one
/// vertex array, whose (x, y) also serve as texture coordinates.
class PreviewGrid {
public:
    PreviewGrid(double halfSize, double finest);

    /// Draws the quads, counter-clockwise seen from +z, with the current
    /// normal; with texture coordinates (x, y) when `textured`.
    void drawGL(bool textured) const;
    std::size_t quadCount() const { return corners.size() / 8; }

private:
    /// The cut positions along one axis: 0, then outwards to +-halfSize.
    static std::vector<double> cuts(double halfSize, double finest);

    std::vector<float> corners; ///< x, y of four corners per quad
};
