#pragma once

#include "CommandLine.h"
#include "render/PixelExplanation.h"

#include <QImage>
#include <functional>

/// rtrender --compare: the reference image read and checked before anything
/// is rendered, the rendered image (or the image given in the scene's place)
/// compared with it, the figures printed on standard output, the diff image
/// written, and the exit status that says whether the images agree within
/// the tolerance.
class ReferenceComparison {
public:
    /// Explains pixel (column, row) of the render as --explain-pixel does.
    using Explainer = std::function<PixelExplanation(int column, int row)>;

    static constexpr int kExitUnreadable = 1; ///< an image unread, unwritten or of another size
    static constexpr int kExitUsage = 2;
    static constexpr int kExitBeyondTolerance = 6;

    explicit ReferenceComparison(const Options& options) : options_(options) {}

    /// Reads the reference and, when the file in the scene's place holds an
    /// image, that image; checks their sizes (against -s when a scene is to
    /// be rendered) and that the diff image can be written. Returns 0, or
    /// the exit status after saying why on standard error.
    int prepare();

    /// Whether the file in the scene's place is an image: nothing is rendered.
    bool betweenImages() const { return !second_.isNull(); }
    /// The options the scene is rendered with: the reference's size unless
    /// -s gave one (which prepare() found equal to it).
    const Options& renderOptions() const { return options_; }

    /// Compares `rendered` with the reference and reports: the figures on
    /// standard output (with the worst pixels' explanations from `explain`
    /// under --explain-worst), the diff image written. Returns 0 within the
    /// tolerance, kExitBeyondTolerance beyond it, kExitUnreadable when the
    /// diff image could not be written.
    int finish(const QImage& rendered, const Explainer& explain) const;
    /// finish() for the image given in the scene's place.
    int compareImages() const { return finish(second_, {}); }

private:
    /// The options that only a render reads, refused when nothing is rendered.
    int refuseRenderOptions() const;

    Options options_;
    QImage reference_;
    QImage second_;
};
