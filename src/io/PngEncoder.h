#pragma once

#include <QImage>
#include <string>

/// PNG files of opaque 8-bit images, written through libpng with the image
/// data deflated strip by strip on the program's pool: the rows are filtered
/// on every thread, then each strip of rows is deflated apart (with the 32 KiB
/// before it as its dictionary, so that a strip compresses nearly as well as
/// one stream would) and the strips join into the one zlib stream of the IDAT
/// chunks. Strips are cut by rows alone, so the file is the same bytes for any
/// number of threads.
///
/// The chunks are those Qt's writer gives the same image (IHDR as 8-bit RGB,
/// pHYs from the image's resolution, one tEXt per text field in the order of
/// the keys, IDAT, IEND): the same pixels and fields, in other IDAT bytes.
class PngEncoder {
public:
    /// The filter applied to every row before it is deflated.
    enum class Filter {
        None,
        Sub,
        Up,
        Paeth,
        /// Per row the filter whose bytes, taken as signed, sum smallest in
        /// magnitude (libpng's own choice).
        Adaptive,
    };
    /// What the encoder does. The defaults are what bench/PngEncoderBench
    /// picked for rendered images: see there.
    struct Settings {
        int level = 6; ///< zlib's, 1 (fastest) to 9
        Filter filter = Filter::None;
    };

    /// Rows per strip at least: a strip holds this many bytes of filtered rows.
    static constexpr int kStripBytes = 128 * 1024;

    /// Whether encode() writes `image` as Qt's writer would: format RGB32 (no
    /// alpha), no colour space, and text fields that Qt writes as tEXt (keys
    /// of 1 to 79 characters, values under 40 printable Latin-1 characters).
    /// Other images are for Qt's writer.
    static bool handles(const QImage& image);

    /// The file's bytes, on up to `threads` threads; empty with `error` set
    /// when libpng or zlib refused (memory).
    static std::string encode(const QImage& image, unsigned threads, std::string& error,
                              const Settings& settings);
    /// encode() with the default settings.
    static std::string encode(const QImage& image, unsigned threads, std::string& error);
};
