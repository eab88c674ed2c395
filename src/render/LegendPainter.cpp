#include "render/LegendPainter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = 6;            // between the title, the bar and the swatches
constexpr int kLabelGap = 4;       // between a swatch and its label
constexpr int kSwatchSpacing = 14; // between one labelled swatch and the next
constexpr QRgb kInk = 0xff000000;
constexpr QRgb kFrame = 0xff808080; // mid grey: seen around black and white swatches alike

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

/// Where each labelled swatch goes, relative to the top left of an area
/// `width` wide: left to right, a new row when the next would not fit (a
/// label longer than a whole row takes a row of its own and is cut).
std::vector<QRect> swatchPlaces(const QFontMetrics& fm, const std::vector<Legend::Swatch>& swatches,
                                int width) {
    const int rowHeight = std::max(fm.height(), LegendPainter::kSwatchSide);
    std::vector<QRect> places;
    int x = 0, y = 0;
    for (const Legend::Swatch& s : swatches) {
        // Two pixels to spare: the advance is rounded, the elision measures exactly.
        const int w = std::min(width, LegendPainter::kSwatchSide + kLabelGap +
                                          fm.horizontalAdvance(text(s.label)) + 2);
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowHeight + kLabelGap;
        }
        places.emplace_back(x, y, w, rowHeight);
        x += w + kSwatchSpacing;
    }
    return places;
}

} // namespace

LegendPainter::LegendPainter(const QFont& font) : font_(font) {}

QFont LegendPainter::defaultFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(kPixelSize);
    return font;
}

LegendPainter::Layout LegendPainter::layout(const Legend& legend, int width) const {
    const QFontMetrics fm(font_);
    const int inner = std::max(1, width - 2 * kMargin);
    Layout l;
    if (!legend.title.empty())
        l.title = fm.boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap, text(legend.title))
                      .height();
    if (legend.bar)
        l.bar = kBarHeight + kTickLength + 2 + fm.height();
    if (!legend.swatches.empty())
        l.swatches = swatchPlaces(fm, legend.swatches, inner).back().bottom() + 1;
    const int parts = (l.title > 0) + (l.bar > 0) + (l.swatches > 0);
    l.total = 2 * kMargin + l.title + l.bar + l.swatches + std::max(0, parts - 1) * kGap;
    return l;
}

int LegendPainter::height(const Legend& legend, int width) const {
    return layout(legend, width).total;
}

void LegendPainter::paint(QPainter& painter, const QRect& area, const Legend& legend) const {
    const Layout l = layout(legend, area.width());
    painter.save();
    painter.setFont(font_);
    painter.fillRect(QRect(area.left(), area.top(), area.width(), l.total), Qt::white);
    const int left = area.left() + kMargin;
    const int inner = std::max(1, area.width() - 2 * kMargin);
    int y = area.top() + kMargin;
    if (l.title > 0) {
        painter.setPen(QColor::fromRgb(kInk));
        painter.drawText(QRect(left, y, inner, l.title), Qt::TextWordWrap | Qt::AlignLeft,
                         text(legend.title));
        y += l.title + kGap;
    }
    if (l.bar > 0) {
        paintBar(painter, QRect(left, y, inner, l.bar), *legend.bar);
        y += l.bar + kGap;
    }
    if (l.swatches > 0)
        paintSwatches(painter, QRect(left, y, inner, l.swatches), legend.swatches);
    painter.restore();
}

void LegendPainter::paintBar(QPainter& painter, const QRect& area,
                             const Legend::ColourBar& bar) const {
    const int w = area.width();
    const std::size_t n = bar.colours.size();
    // Inside a one-pixel frame, each column takes the sample nearest its
    // place on the scale: the first and the last column are the scale's ends.
    const int inner = w - 2;
    for (int x = 0; x < inner && n > 0; ++x) {
        const double at = inner > 1 ? double(x) / double(inner - 1) : 0.0;
        const std::size_t k = std::min(n - 1, std::size_t(std::lround(at * double(n - 1))));
        painter.setPen(QColor::fromRgb(bar.colours[k]));
        painter.drawLine(area.left() + 1 + x, area.top() + 1, area.left() + 1 + x,
                         area.top() + kBarHeight - 2);
    }
    painter.setPen(QColor::fromRgb(kFrame));
    painter.drawRect(area.left(), area.top(), w - 1, kBarHeight - 1);

    // The marks, then the numbers: the last always, the others left to right
    // as long as they keep clear of the one before and of the last.
    const QFontMetrics fm(font_);
    const int labelTop = area.top() + kBarHeight + kTickLength + 2;
    std::vector<QRect> places;
    for (const Legend::Tick& t : bar.ticks) {
        const int x =
            area.left() + 1 + int(std::lround(std::clamp(t.at, 0.0, 1.0) * double(inner - 1)));
        painter.setPen(QColor::fromRgb(kInk));
        painter.drawLine(x, area.top() + kBarHeight, x, area.top() + kBarHeight + kTickLength - 1);
        const int tw = fm.horizontalAdvance(text(t.label));
        const int tx =
            std::clamp(x - tw / 2, area.left(), std::max(area.left(), area.right() + 1 - tw));
        places.emplace_back(tx, labelTop, tw, fm.height());
    }
    painter.setPen(QColor::fromRgb(kInk));
    const auto draw = [&](std::size_t k) {
        painter.drawText(places[k], Qt::AlignLeft | Qt::AlignTop, text(bar.ticks[k].label));
    };
    if (places.empty())
        return;
    const QRect last = places.back().adjusted(-kGap, 0, kGap, 0);
    QRect previous;
    for (std::size_t k = 0; k + 1 < places.size(); ++k) {
        if (places[k].intersects(last) ||
            (!previous.isNull() && places[k].intersects(previous.adjusted(-kGap, 0, kGap, 0))))
            continue;
        draw(k);
        previous = places[k];
    }
    draw(places.size() - 1);
}

void LegendPainter::paintSwatches(QPainter& painter, const QRect& area,
                                  const std::vector<Legend::Swatch>& swatches) const {
    const QFontMetrics fm(font_);
    const std::vector<QRect> places = swatchPlaces(fm, swatches, area.width());
    for (std::size_t k = 0; k < swatches.size(); ++k) {
        const QRect at = places[k].translated(area.topLeft());
        const QRect square(at.left(), at.top() + (at.height() - kSwatchSide) / 2, kSwatchSide,
                           kSwatchSide);
        painter.fillRect(square, QColor::fromRgb(swatches[k].colour));
        painter.setPen(QColor::fromRgb(kFrame));
        painter.drawRect(square.adjusted(0, 0, -1, -1));
        painter.setPen(QColor::fromRgb(kInk));
        const QRect label(square.right() + 1 + kLabelGap, at.top(),
                          std::max(0, at.width() - kSwatchSide - kLabelGap), at.height());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(text(swatches[k].label), Qt::ElideRight, label.width()));
    }
}

QImage LegendPainter::withStrip(const QImage& image, const Legend& legend) const {
    const int width = std::max(image.width(), kMinimumWidth);
    const int strip = height(legend, width);
    QImage out(width, image.height() + strip, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    // Copied, not blended: the picture above the strip keeps its bytes.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((width - image.width()) / 2, 0, image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paint(painter, QRect(0, image.height(), width, strip), legend);
    return out;
}
