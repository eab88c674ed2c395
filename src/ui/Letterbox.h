#pragma once

#include <QRect>
#include <QSize>

/// A picture shown in its own proportions inside a box: as large as fits,
/// centred, the rest of the box left as bars on two sides. The image view and
/// the preview use it alike, so that the two pictures match when both keep
/// their proportions.
class Letterbox {
public:
    /// The part of `box` that a picture `width` by `height` (any units; only
    /// the ratio counts) takes; the whole box when either is not positive.
    static QRect fit(double width, double height, const QRect& box);
};
