#pragma once

#include <string>
#include <vector>

class ImageComparison;
struct PixelExplanation;

/// What rtrender --compare prints on standard output: the figures of an
/// ImageComparison and, under --explain-worst, the explanation of each worst
/// pixel (explanations[k] that of worst[k]).
namespace ComparisonReport {

/// What the text names: the files compared, the tolerance, the diff image.
struct Context {
    std::string rendered; ///< the scene rendered, or the image compared
    bool renderedIsScene = true;
    std::string reference;
    int tolerance = 0;
    std::string diffImage; ///< empty: none written
};

/// "label: value" lines, the worst pixels one a line, then a status line
/// ("status: pass ..." or "status: fail ..."), then each explanation as
/// --explain-pixel prints it, after an empty line.
std::string text(const ImageComparison& comparison, const Context& context,
                 const std::vector<PixelExplanation>& explanations);

/// One JSON object on one line:
///
///     {"size":[w,h], "differing":N, "maxDiff":N, "meanDiff":X, "psnr":X|null,
///      "worst":[{"pixel":[column,row], "rendered":[r,g,b], "reference":[r,g,b],
///                "diff":N, "explanation":{...}}]}
///
/// with "explanation" (the --explain-pixel object) only when explanations
/// are given. Numbers carry 17 significant digits.
std::string json(const ImageComparison& comparison,
                 const std::vector<PixelExplanation>& explanations);

} // namespace ComparisonReport
