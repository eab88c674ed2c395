#include "ui/Letterbox.h"

#include <cmath>

QRect Letterbox::fit(double width, double height, const QRect& box) {
    if (!(width > 0.0) || !(height > 0.0) || box.isEmpty())
        return box;
    const double aspect = width / height;
    // Rounded to whole pixels; the bars take what rounding leaves, split evenly.
    int w = box.width(), h = box.height();
    if (double(w) / double(h) > aspect)
        w = std::max(1, int(std::lround(double(h) * aspect)));
    else
        h = std::max(1, int(std::lround(double(w) / aspect)));
    return QRect(box.x() + (box.width() - w) / 2, box.y() + (box.height() - h) / 2, w, h);
}
