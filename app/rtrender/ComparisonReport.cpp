/*
 * Turns a finished ImageComparison into a report, either labelled lines for a reader or one JSON
 * object for scripts, and returns it as a string without writing anything itself. Both builders
 * append in output order and share one helper for colours. Explanations are matched to the worst
 * pixels by index alone, so the two lists must be in the same order. The pass or fail verdict is
 * worked out only for the text form; the JSON takes no tolerance.
 */
#include "ComparisonReport.h"

#include "render/ExplanationJson.h"
#include "render/ExplanationText.h"
#include "render/ImageComparison.h"
#include "render/NumberStyle.h"
#include "render/PixelExplanation.h"

namespace ComparisonReport {

namespace {

// Six significant digits for a reader, as the explanations print them; 17
// for scripts, so every double reads back as itself.
constexpr NumberStyle kTextStyle{6, "(", ", ", ")"};
constexpr NumberStyle kJsonStyle{17, "[", ",", "]", "null"};

// The caller supplies the punctuation, so one colour reads "12 0 255" in the text and "[12,0,255]"
// in the JSON.
std::string rgb(const ImageComparison::Rgb& c, const char* open, const char* separator,
                const char* close) {
    return open + std::to_string(c[0]) + separator + std::to_string(c[1]) + separator +
           std::to_string(c[2]) + close;
}

std::string worstLine(const ImageComparison::Pixel& p) {
    return "  " + std::to_string(p.column) + "," + std::to_string(p.row) + ": rendered " +
           rgb(p.rendered, "", " ", "") + ", reference " + rgb(p.reference, "", " ", "") +
           ", difference " + std::to_string(p.diff) + "\n";
}

} // namespace

std::string text(const ImageComparison& c, const Context& context,
                 const std::vector<PixelExplanation>& explanations) {
    // Each side is widened before the multiplication: 65536 x 65536 gives 4294967296, which a
    // 32-bit product could not hold.
    const std::uint64_t pixels = std::uint64_t(c.width) * std::uint64_t(c.height);
    std::string t = "compared: " + context.rendered +
                    (context.renderedIsScene ? " (rendered)" : "") + " with " + context.reference +
                    " (reference)\n";
    t += "size: " + std::to_string(c.width) + "x" + std::to_string(c.height) + "\n";
    t +=
        "differing pixels: " + std::to_string(c.differing) + " of " + std::to_string(pixels) + "\n";
    t += "largest channel difference: " + std::to_string(c.maxDiff) + "\n";
    t += "mean absolute difference: " + kTextStyle.number(c.meanDiff) + "\n";
    t +=
        "PSNR: " +
        (c.psnr ? kTextStyle.number(*c.psnr) + " dB" : std::string("none (the images are equal)")) +
        "\n";
    if (!c.worst.empty()) {
        t += "worst pixels (column,row):\n";
        for (const ImageComparison::Pixel& p : c.worst)
            t += worstLine(p);
    }
    if (!context.diffImage.empty())
        t += "diff image: " + context.diffImage + ": " + c.diffScale() + "\n";
    // The tolerance is inclusive and the mean and PSNR play no part: with tolerance 3, a largest
    // difference of 3 passes and 4 fails.
    const bool pass = c.maxDiff <= context.tolerance;
    t += std::string("status: ") + (pass ? "pass" : "fail") + " (largest channel difference " +
         std::to_string(c.maxDiff) + (pass ? " <= " : " > ") + "tolerance " +
         std::to_string(context.tolerance) + ")\n";
    for (const PixelExplanation& e : explanations)
        t += "\n" + explanationText(e);
    return t;
}

std::string json(const ImageComparison& c, const std::vector<PixelExplanation>& explanations) {
    std::string j = "{\"size\":[" + std::to_string(c.width) + "," + std::to_string(c.height) +
                    "],\"differing\":" + std::to_string(c.differing) +
                    ",\"maxDiff\":" + std::to_string(c.maxDiff) +
                    ",\"meanDiff\":" + kJsonStyle.number(c.meanDiff) +
                    ",\"psnr\":" + (c.psnr ? kJsonStyle.number(*c.psnr) : "null") + ",\"worst\":[";
    // The index serves twice, to put a comma before every entry but the first and to find the
    // matching explanation. With no worst pixels the array stays "[]".
    for (std::size_t k = 0; k < c.worst.size(); ++k) {
        const ImageComparison::Pixel& p = c.worst[k];
        j += std::string(k ? "," : "") + "{\"pixel\":[" + std::to_string(p.column) + "," +
             std::to_string(p.row) + "],\"rendered\":" + rgb(p.rendered, "[", ",", "]") +
             ",\"reference\":" + rgb(p.reference, "[", ",", "]") +
             ",\"diff\":" + std::to_string(p.diff);
        // A shorter or empty explanation list is accepted; the pixels past its end simply lack the
        // key.
        if (k < explanations.size()) {
            // One trailing newline is dropped, as it would otherwise split the object's single
            // line.
            std::string e = explanationJson(explanations[k]);
            if (!e.empty() && e.back() == '\n')
                e.pop_back();
            j += ",\"explanation\":" + e;
        }
        j += "}";
    }
    return j + "]}\n";
}

} // namespace ComparisonReport
