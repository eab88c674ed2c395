#pragma once

#include <QRgb>
#include <optional>
#include <string>
#include <vector>

/// What the colours of a false-colour picture stand for, as a reader needs it
/// beside the picture: a title, a colour bar with numbered ticks for an
/// amount, and swatches with names for kinds (a miss, each surface, ...).
/// Any of the three may be absent. LegendPainter draws it; the model holds no
/// pixel sizes or fonts, so a strip under an image and a widget draw the same.
class Legend {
public:
    /// A number on the bar: `at` from 0 (its left end) to 1 (its right end).
    struct Tick {
        double at = 0.0;
        std::string label;
    };
    /// The scale from left to right as evenly spaced colours (the first at the
    /// left end, the last at the right end), and its ticks in increasing `at`.
    struct ColourBar {
        std::vector<QRgb> colours;
        std::vector<Tick> ticks;
    };
    struct Swatch {
        QRgb colour = 0xff000000;
        std::string label;
    };

    std::string title;
    std::optional<ColourBar> bar;
    std::vector<Swatch> swatches;

    bool isEmpty() const { return title.empty() && !bar && swatches.empty(); }

    /// `colourAt` sampled at `count` evenly spaced points from 0 to 1.
    template <class ColourAt>
    static std::vector<QRgb> sampled(ColourAt colourAt, int count = kBarSamples) {
        std::vector<QRgb> colours;
        colours.reserve(std::size_t(count));
        for (int k = 0; k < count; ++k)
            colours.push_back(colourAt(count > 1 ? double(k) / double(count - 1) : 0.0));
        return colours;
    }

    /// Ticks for an amount drawn linearly from 0 (left) to `top` (right):
    /// round steps of 1, 2 or 5 times a power of ten, about four of them, and
    /// `top` itself at the right end. A step never falls below `leastStep`
    /// (1 for counts, so no tick reads 0.5 rays). A top of 0 or less gives
    /// the one tick 0.
    static std::vector<Tick> linearTicks(double top, double leastStep = 0.0);

    /// A number as a tick or a label writes it: a whole number below ten
    /// million in full, anything else with 4 significant digits as %g writes
    /// them, in the C locale whatever the program's locale is.
    static std::string number(double x);

    /// Colours in a bar: enough that neighbours differ by at most one 8-bit
    /// step on the scales the views use.
    static constexpr int kBarSamples = 256;
};
