#pragma once

#include "geometry/Ray.h"

#include <cmath>

/// Maps pixels to primary rays. Public data: the loader and the preview read and
/// write the fields directly; whoever changes position, lookAt or up calls MakeONB.
class PinholeCamera {
public:
    Vec3 position{0.0, 0.0, 0.0};
    Vec3 lookAt{0.0, 0.0, -1.0}; ///< the point looked at, not a direction
    Vec3 up{0.0, 1.0, 0.0};
    double focalLength = 1.0;
    double window[4] = {-1.0, -1.0, 1.0, 1.0}; ///< left, bottom, right, top
    Vec3 u, v, w;

    PinholeCamera() { MakeONB(); }

    void MakeONB() {
        w = normalize(lookAt - position);
        u = normalize(cross(w, up));
        v = cross(u, w);
    }

    /// Fits the window to a width x height image, centred; only its width
    /// survives. Every render starts with it, and the preview frames the window
    /// so fitted from the moment a scene opens.
    void fitWindow(int width, int height) {
        const double wWin = std::fabs(window[2] - window[0]);
        const double hWin = wWin / (double(width) / double(height));
        window[0] = -0.5 * wWin;
        window[1] = -0.5 * hWin;
        window[2] = 0.5 * wWin;
        window[3] = 0.5 * hWin;
    }

    /// Ray through column i, row j (row 0 at the top); i and j need not be whole,
    /// so points inside a pixel have rays too. Pixels are one window step of
    /// (right - left) / (width - 1) apart, the first centred half a step inside
    /// the left edge. An image one pixel wide or high has no step: its one column
    /// (row) spans the whole window, so its centre is the window's centre.
    Ray generateRay(double i, double j, double width, double height) const {
        const double left = window[0], bottom = window[1], right = window[2], top = window[3];
        // With a divisor of 1 the centre of a one-pixel image's column is
        // left + (right - left) * 0.5 to the last bit, and the points inside
        // that column spread over the whole window.
        const double columnSteps = width > 1.0 ? width - 1.0 : 1.0;
        const double rowSteps = height > 1.0 ? height - 1.0 : 1.0;
        const double a = left + (right - left) * (i + 0.5) / columnSteps;
        const double b = top + (bottom - top) * (j + 0.5) / rowSteps;
        return Ray(position, a * u + b * v + focalLength * w);
    }
};
