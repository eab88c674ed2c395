/*
 * Tabulates the sample offsets up front, so ray() only looks them up.
 */
#include "render/PixelSampler.h"

#include <cassert>

PixelSampler::PixelSampler(const PinholeCamera& camera, int width, int height, int perSide)
    : camera_(camera), width_(width), height_(height), perSide_(perSide) {
    assert(perSide >= 1 && perSide <= kMaxPerSide);
    // With perSide 2 the table starts -0.25, 0.25.
    for (int s = 0; s < kMaxPerSide; ++s)
        offsets_[s] = s < perSide ? offset(s, perSide) : 0.0;
}
