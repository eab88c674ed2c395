/*
 * Holds one reference image and the result of comparing the traced image with it, and draws either
 * image, their difference or a swipe between them. load() and follow() compare at once, while
 * paint() goes through figures(), which compares again only when the traced image's cache key has
 * changed. Each comparison discards the difference picture, and paint() makes it again when it is
 * next shown. The divider is stored as an image column and converted to and from widget positions,
 * so it keeps its place in the image when the widget is resized.
 */
#include "ui/ReferenceView.h"

#include "io/ImageFile.h"
#include "render/NumberStyle.h"
#include "ui/RaytracingArea.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The figures with six significant digits, as rtrender's report prints them.
constexpr NumberStyle kFigureStyle{6, "(", ", ", ")"};

QString sizeText(const QSize& s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

/// `image`'s red, green and blue as the comparison reads them, each pixel
/// opaque: drawn as compared, never blended with what lies under it.
QImage opaque(const QImage& image) {
    // The loop below reads each row as QRgb values, so this relies on comparable() returning 32
    // bits per pixel.
    const QImage source = ImageComparison::comparable(image);
    QImage out(source.size(), QImage::Format_RGB32);
    for (int row = 0; row < out.height(); ++row) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(row));
        QRgb* to = reinterpret_cast<QRgb*>(out.scanLine(row));
        for (int column = 0; column < out.width(); ++column)
            to[column] = in[column] | 0xff000000u;
    }
    return out;
}

} // namespace

ReferenceView::ReferenceView(QObject* parent) : QObject(parent) {}

ReferenceView::Refusal ReferenceView::load(const QString& path, const QImage& traced) {
    const QString name = QFileInfo(path).fileName();
    const ImageFile read = ImageFile::read(QFile::encodeName(path).toStdString());
    // This refusal and the one for a wrong size return before any member is touched, so a failed
    // load leaves the earlier reference, mode and divider as they were.
    if (read.image.isNull())
        return {tr("The image '%1' could not be read.").arg(name),
                QString::fromLocal8Bit(read.error.c_str())};
    if (read.image.size() != traced.size()) {
        const QSize s = read.image.size();
        Refusal refusal{tr("The image '%1' is %2, the traced image %3.")
                            .arg(name, sizeText(s), sizeText(traced.size())),
                        {}};
        // The window traces square images of a bounded side; rtrender takes any size.
        if (s.width() == s.height() && s.width() <= RaytracingArea::kMaxImageSize)
            refusal.detail = tr("A reference must be as large as the traced image: set the image "
                                "size to %1 and compare again.")
                                 .arg(s.width());
        else
            refusal.detail = tr("The window traces square images of at most %1 pixels a side; "
                                "rtrender --compare compares an image of any size.")
                                 .arg(RaytracingArea::kMaxImageSize);
        return refusal;
    }
    // The reference has to be in place before compare() reads it, and the signals come last so
    // that receivers find the new state complete.
    reference = opaque(read.image);
    file = path;
    dividerColumn = reference.width() / 2;
    dragging = false;
    compare(traced);
    emit referenceChanged();
    emit changed();
    return {};
}

void ReferenceView::clear() {
    if (!hasReference())
        return;
    reference = QImage();
    file.clear();
    dragging = false;
    compared = ImageComparison();
    current = false;
    difference = QImage();
    differenceMade = false;
    // Traced is the one mode setMode() accepts once the reference is gone. It emits nothing if
    // that mode was already shown; the changed() below covers that case.
    setMode(Mode::Traced);
    emit referenceChanged();
    emit changed();
}

void ReferenceView::setMode(Mode mode) {
    if (mode != Mode::Traced && !hasReference())
        return;
    if (mode == shown)
        return;
    shown = mode;
    // A drag ends with the mode it began in; otherwise dragTo() would go on moving a divider that
    // is no longer drawn.
    dragging = false;
    emit modeChanged(shown);
    emit changed();
}

void ReferenceView::follow(const QImage& traced) {
    if (!hasReference())
        return;
    if (traced.size() == reference.size()) {
        compare(traced);
        emit changed();
        return;
    }
    // The text must be built before clear(), which empties both the file name and the reference
    // size it quotes.
    const QString why =
        tr("The reference image '%1' was dropped: the traced image is now %2, the reference %3")
            .arg(QFileInfo(file).fileName(), sizeText(traced.size()), sizeText(reference.size()));
    clear();
    emit dropped(why);
}

// Callers have already checked that the two sizes match. This may run in the middle of a paint, by
// way of figures(), so it emits figuresChanged() but leaves changed() to load() and follow(): a
// comparison made while painting does not itself ask for another repaint.
void ReferenceView::compare(const QImage& traced) {
    // The worst pixels are rtrender's to list; the window shows where they are.
    compared = ImageComparison::of(traced, reference, 0);
    comparedKey = traced.cacheKey();
    current = true;
    difference = QImage();
    differenceMade = false;
    emit figuresChanged();
}

const ImageComparison& ReferenceView::figures(const QImage& traced) {
    // With another size the earlier result is returned as it stands. The flag is tested besides
    // the key because clear() empties the result but leaves the old key behind.
    if (hasReference() && traced.size() == reference.size() &&
        (!current || traced.cacheKey() != comparedKey))
        compare(traced);
    return compared;
}

QString ReferenceView::figuresText() const {
    if (!hasReference())
        return QString();
    const QString name = QFileInfo(file).fileName();
    const qint64 pixels = qint64(compared.width) * compared.height;
    // Equal images get a sentence of their own: PSNR has no finite value when the error is zero,
    // and an empty psnr would be printed as 0 below.
    if (compared.differing == 0)
        return tr("Reference '%1': equal to the traced image (0 of %2 pixels differ)")
            .arg(name)
            .arg(pixels);
    return tr("Reference '%1': %2 of %3 pixels differ, largest difference %4, mean %5, PSNR %6 dB")
        .arg(name)
        .arg(qulonglong(compared.differing))
        .arg(pixels)
        .arg(compared.maxDiff)
        .arg(QString::fromStdString(kFigureStyle.number(compared.meanDiff)))
        .arg(QString::fromStdString(kFigureStyle.number(compared.psnr.value_or(0.0))));
}

std::optional<QRgb> ReferenceView::colourAt(int column, int row) const {
    if (!hasReference() || !reference.valid(column, row))
        return std::nullopt;
    return reference.pixel(column, row);
}

void ReferenceView::paint(QPainter& painter, const QRect& area, const QImage& traced) {
    const QRect whole(0, 0, traced.width(), traced.height());
    // The reference of another size is on its way out (follow() lets it go).
    if (!hasReference() || traced.size() != reference.size()) {
        painter.drawImage(area, traced, whole);
        return;
    }
    // Called for its effect on the members: it must come before the switch, since a new comparison
    // discards the difference picture that the Difference case would otherwise draw out of date.
    figures(traced);
    switch (shown) {
    case Mode::Traced:
        painter.drawImage(area, traced, whole);
        break;
    case Mode::Reference:
        painter.drawImage(area, reference, whole);
        break;
    case Mode::Difference:
        if (!differenceMade) {
            difference = compared.diffImage(traced, reference);
            differenceMade = true;
        }
        painter.drawImage(area, difference, whole);
        break;
    case Mode::Swipe: {
        // Both drawn over the whole area, the reference clipped to the right
        // of the divider: each image's blocks fall where they fall alone.
        painter.drawImage(area, traced, whole);
        const int x = dividerX(area);
        painter.save();
        // Built from two corners, the rectangle includes column x itself. With the divider at the
        // image's full width, x lies one past the right edge, the rectangle has no width and only
        // the traced image shows.
        painter.setClipRect(QRect(QPoint(x, area.top()), area.bottomRight()));
        painter.drawImage(area, reference, whole);
        painter.restore();
        // A line that shows on any colour, and a grip halfway down it.
        painter.save();
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(QPen(Qt::white, 1));
        painter.drawLine(x, area.top(), x, area.bottom());
        // The grip is 24 pixels high, or as high as the area when that is lower.
        const int gripHeight = std::min(area.height(), 4 * kGrabMargin);
        const QRect grip(x - kGrabMargin / 2, area.center().y() - gripHeight / 2, kGrabMargin,
                         gripHeight);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawRect(grip);
        painter.restore();
        break;
    }
    }
}

void ReferenceView::setDivider(int column) {
    if (!hasReference())
        return;
    // The width itself is a valid position: 0 shows only the reference, the width only the traced
    // image.
    const int next = std::clamp(column, 0, reference.width());
    if (next == dividerColumn)
        return;
    dividerColumn = next;
    // In other modes the new position is kept without a repaint, as the divider is not drawn
    // there.
    if (shown == Mode::Swipe)
        emit changed();
}

int ReferenceView::dividerX(const QRect& area) const {
    const int w = std::max(reference.width(), 1);
    // Column 100 of 400 in an area starting at 10 and 800 wide gives 10 + 100 * 800 / 400 = 210.
    // The product is taken in 64 bits so that a large image in a wide area cannot overflow int.
    return area.left() + int(qint64(dividerColumn) * area.width() / w);
}

bool ReferenceView::onDivider(const QPoint& pos, const QRect& area) const {
    if (shown != Mode::Swipe || !hasReference() || !area.contains(pos))
        return false;
    // Both ends count: a line at 210 is grabbed from 204 to 216.
    return std::abs(pos.x() - dividerX(area)) <= kGrabMargin;
}

bool ReferenceView::startDrag(const QPoint& pos, const QRect& area) {
    // The flag is overwritten either way, so a press off the divider also ends a drag left over
    // from before.
    dragging = onDivider(pos, area);
    return dragging;
}

bool ReferenceView::dragTo(const QPoint& pos, const QRect& area) {
    if (!dragging)
        return false;
    // The nearest boundary between two columns: the divider never halves a pixel.
    const int w = reference.width();
    // With 400 columns in an area starting at 10 and 800 wide, the mouse at 213 gives 203 * 400 /
    // 800 = 101.5, rounded to 102. A mouse beyond the area gives a column outside the image, which
    // setDivider() clamps.
    const double at = double(pos.x() - area.left()) * w / std::max(area.width(), 1);
    setDivider(int(std::lround(at)));
    return true;
}

bool ReferenceView::endDrag() {
    const bool was = dragging;
    dragging = false;
    return was;
}
