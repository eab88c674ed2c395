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

    /// Ray through column i, row j (row 0 at the top). Samples are one window step
    /// of (right - left) / (width - 1) apart, starting half a step inside the left
    /// edge; an image one pixel wide or high samples the window's centre instead.
    Ray generateRay(double i, double j, double width, double height) const {
        const double left = window[0], bottom = window[1], right = window[2], top = window[3];
        const double a = width > 1.0 ? left + (right - left) * (i + 0.5) / (width - 1.0)
                                     : left + (right - left) * 0.5;
        const double b = height > 1.0 ? top + (bottom - top) * (j + 0.5) / (height - 1.0)
                                      : top + (bottom - top) * 0.5;
        return Ray(position, a * u + b * v + focalLength * w);
    }
};
