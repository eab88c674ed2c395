#pragma once

#include "render/PinholeCamera.h"

/// The primary rays of a render: n x n rays per pixel, through fixed points
/// of the pixel, the centres of the n x n equal cells it divides into. Sample
/// (s, t) lies in cell column s and cell row t, both from 0 at the pixel's top
/// left; a pixel's colour is the mean of its samples taken row by row (t outer,
/// s inner), and its first sample (0, 0) is the one whose segments the ray
/// display and the pixel explanation show. With n = 1 the one sample is the
/// camera's ray through the pixel, bit for bit: the sample's column is
/// i + ((s + 0.5) / n - 0.5), and (0 + 0.5) / 1 - 0.5 is exactly 0.
///
/// A value: it holds its own copy of the camera, so worker threads read
/// nothing of the tracer's while they trace.
class PixelSampler {
public:
    /// Most samples per side a render takes: 256 rays per pixel.
    static constexpr int kMaxPerSide = 16;

    /// Samples of `camera` (fitted to the image) for a width x height image.
    PixelSampler(const PinholeCamera& camera, int width, int height, int perSide = 1);

    int perSide() const { return perSide_; }
    /// Rays per pixel: perSide() squared.
    int count() const { return perSide_ * perSide_; }

    /// The ray of sample (s, t) of pixel (i, j); without (s, t) the first one.
    Ray ray(int i, int j, int s = 0, int t = 0) const {
        return camera_.generateRay(i + offsets_[s], j + offsets_[t], width_, height_);
    }

    /// Where the centre of cell s of n lies from the pixel's own coordinate,
    /// in pixels: (s + 0.5) / n - 0.5, inside (-0.5, 0.5), and 0 for n = 1.
    static double offset(int s, int n) { return (s + 0.5) / n - 0.5; }

private:
    PinholeCamera camera_;
    double width_;
    double height_;
    int perSide_;
    double offsets_[kMaxPerSide]; ///< offset(s, perSide()), worked out once
};
