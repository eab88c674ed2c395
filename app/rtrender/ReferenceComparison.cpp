/*
 * Compares an image with a reference in two stages. prepare() loads and checks the inputs, settles
 * the render size and leaves the reference in reference_; finish() then measures the differences,
 * writes the diff image and prints the report. When the scene argument is itself an image,
 * prepare() keeps it in second_, and compareImages() passes that to finish() in place of a render.
 * finish() must therefore follow a prepare() that returned 0. Messages go to standard error,
 * leaving standard output to the report.
 */
#include "ReferenceComparison.h"

#include "ComparisonReport.h"
#include "ImageOutput.h"
#include "StandardOutput.h"
#include "io/ImageFile.h"
#include "render/ImageComparison.h"
#include "render/LegendPainter.h"

#include <QByteArray>
#include <cstdio>

namespace {

// The largest side -s accepts, which a reference's size must respect too.
constexpr int kMaxSide = 16384;

std::string sizeOf(const QImage& image) {
    return std::to_string(image.width()) + "x" + std::to_string(image.height());
}

} // namespace

int ReferenceComparison::refuseRenderOptions() const {
    // The first option given, in the order of this list, is the one named: with both --size and
    // --depth, the message mentions only --size.
    for (const char* option : {"output", "size", "depth", "samples", "accel", "threads", "view",
                               "cost-scale", "stats", "strict", "explain-worst"})
        if (options_.isGiven(option)) {
            std::fprintf(stderr,
                         "rtrender: '%s' is an image, so --compare renders nothing: give it "
                         "without --%s\nTry 'rtrender --help' for more information.\n",
                         options_.scene.c_str(), option);
            return kExitUsage;
        }
    return 0;
}

int ReferenceComparison::prepare() {
    // Decided before any image is read, so a usage error is reported even when the reference is
    // unreadable too.
    const bool twoImages = ImageFile::holdsImage(options_.scene);
    if (twoImages)
        if (const int status = refuseRenderOptions())
            return status;

    const ImageFile reference = ImageFile::read(options_.reference);
    if (reference.image.isNull()) {
        std::fprintf(stderr, "rtrender: cannot read the reference image '%s': %s\n",
                     options_.reference.c_str(), reference.error.c_str());
        return kExitUnreadable;
    }
    reference_ = reference.image;

    if (twoImages) {
        const ImageFile second = ImageFile::read(options_.scene);
        if (second.image.isNull()) {
            std::fprintf(stderr, "rtrender: cannot read the image '%s': %s\n",
                         options_.scene.c_str(), second.error.c_str());
            return kExitUnreadable;
        }
        if (second.image.size() != reference_.size()) {
            std::fprintf(stderr,
                         "rtrender: cannot compare '%s' with '%s': the image is %s, the "
                         "reference %s\n",
                         options_.scene.c_str(), options_.reference.c_str(),
                         sizeOf(second.image).c_str(), sizeOf(reference_).c_str());
            return kExitUnreadable;
        }
        // A non-null second_ is what makes betweenImages() true, so it is set only once the image
        // is read and its size matches.
        second_ = second.image;
    } else if (options_.isGiven("size")) {
        if (options_.width != reference_.width() || options_.height != reference_.height()) {
            std::fprintf(stderr,
                         "rtrender: the reference image '%s' is %s, but -s asks for %dx%d; "
                         "nothing rendered\n",
                         options_.reference.c_str(), sizeOf(reference_).c_str(), options_.width,
                         options_.height);
            return kExitUnreadable;
        }
    } else if (reference_.width() > kMaxSide || reference_.height() > kMaxSide) {
        // Reached only when the render would take its size from the reference; two images compared
        // with each other are not held to this bound.
        std::fprintf(stderr,
                     "rtrender: the reference image '%s' is %s, larger than the %dx%d that "
                     "rtrender renders at most; nothing rendered\n",
                     options_.reference.c_str(), sizeOf(reference_).c_str(), kMaxSide, kMaxSide);
        return kExitUnreadable;
    } else {
        // options_ is this object's own copy, so the caller's Options keep their old size: the
        // render has to use renderOptions(). A 640x480 reference gives a 640x480 render.
        options_.width = reference_.width();
        options_.height = reference_.height();
    }

    // Tested here so that a bad diff path is reported before time goes into rendering.
    if (!options_.diffImage.empty())
        if (const std::string why = ImageOutput::whyUnwritable(options_.diffImage); !why.empty()) {
            std::fprintf(stderr, "rtrender: could not write the diff image to '%s': %s\n",
                         options_.diffImage.c_str(), why.c_str());
            return kExitUnreadable;
        }
    return 0;
}

int ReferenceComparison::finish(const QImage& rendered, const Explainer& explain) const {
    // c.worst holds the pixels to explain, and explanations are pushed in the same order.
    // compareImages() passes an empty Explainer, which leaves the list empty.
    const ImageComparison c = ImageComparison::of(rendered, reference_, options_.worst);
    std::vector<PixelExplanation> explanations;
    if (options_.explainWorst && explain)
        for (const ImageComparison::Pixel& p : c.worst)
            explanations.push_back(explain(p.column, p.row));

    // The tolerance is inclusive: with a tolerance of 3, a largest difference of 3 gives 0 and one
    // of 4 gives kExitBeyondTolerance.
    int status = c.maxDiff <= options_.tolerance ? 0 : kExitBeyondTolerance;
    if (!options_.diffImage.empty()) {
        QImage picture = c.diffImage(rendered, reference_);
        if (options_.legend)
            picture = LegendPainter().withStrip(picture, c.diffLegend());
        if (const std::string failure = ImageOutput::write(picture, options_.diffImage,
                                                           options_.diffFormat, options_.threads);
            !failure.empty()) {
            std::fprintf(stderr, "rtrender: could not write the diff image to '%s': %s\n",
                         options_.diffImage.c_str(), failure.c_str());
            // Replaces even kExitBeyondTolerance, but does not return: the figures are still
            // printed below.
            status = kExitUnreadable;
        } else if (!options_.quiet) {
            std::fprintf(stderr, "Wrote %s (%s, %dx%d, the diff image)\n",
                         options_.diffImage.c_str(),
                         QByteArray::fromStdString(options_.diffFormat).toUpper().constData(),
                         picture.width(), picture.height());
        }
    }

    // At this point kExitUnreadable can only mean that the diff image failed, so the text report
    // is then given an empty diff path instead of a file that was not written.
    const std::string report =
        options_.compareFormat == Options::CompareFormat::Json
            ? ComparisonReport::json(c, explanations)
            : ComparisonReport::text(
                  c,
                  {options_.scene, !betweenImages(), options_.reference, options_.tolerance,
                   status == kExitUnreadable ? std::string() : options_.diffImage},
                  explanations);
    std::fputs(report.c_str(), stdout);
    // Records the cause if the report could not be written. The returned status does not reflect
    // such a loss; StandardOutput::failure() tells it.
    StandardOutput::flush();
    return status;
}
