/*
 * Builds a graded grid of quads once, as a flat float array, and draws it from there. The cut
 * positions of one axis serve both axes, and the constructor pairs them into cells.
 */
#include "scene/PreviewGrid.h"

#include <GL/gl.h>
#include <algorithm>

namespace {
// Neighbouring quads differ in size by this factor: small enough that lighting
// interpolated across a quad stays close to lighting at its points.
constexpr double kGrowth = 1.3;
} // namespace

std::vector<double> PreviewGrid::cuts(double halfSize, double finest) {
    std::vector<double> positive;
    double step = finest, at = 0.0;
    while (at < halfSize) {
        // Clipping the last step puts the outermost cut exactly on halfSize: halfSize 3 with
        // finest 1 gives 1, 2.3, 3. `finest` must be positive for the loop to advance.
        at = std::min(at + step, halfSize);
        positive.push_back(at);
        step *= kGrowth;
    }
    // Reversed and negated, the positive cuts lead up to 0 in ascending order, which the
    // constructor relies on for the winding.
    std::vector<double> all(positive.rbegin(), positive.rend());
    for (double& x : all)
        x = -x;
    all.push_back(0.0);
    all.insert(all.end(), positive.begin(), positive.end());
    return all;
}

PreviewGrid::PreviewGrid(double halfSize, double finest) {
    const std::vector<double> c = cuts(halfSize, finest);
    corners.reserve((c.size() - 1) * (c.size() - 1) * 8);
    for (std::size_t i = 0; i + 1 < c.size(); ++i)
        for (std::size_t j = 0; j + 1 < c.size(); ++j) {
            const float x0 = float(c[i]), x1 = float(c[i + 1]);
            const float y0 = float(c[j]), y1 = float(c[j + 1]);
            corners.insert(corners.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
        }
}

void PreviewGrid::drawGL(bool textured) const {
    // Saves the caller's array state, so the pointers and enables set here end with the pop.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners.data());
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, corners.data());
    }
    glDrawArrays(GL_QUADS, 0, GLsizei(corners.size() / 2));
    glPopClientAttrib();
}
