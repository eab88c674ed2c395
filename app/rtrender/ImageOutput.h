#pragma once

#include <string>
#include <vector>

class QImage;

/// Where rtrender writes its image: a file whose suffix names the format, or
/// standard output (the name "-"), which always gets PNG.
namespace ImageOutput {

/// The name that stands for standard output.
inline constexpr const char* kStandardOutput = "-";

/// Every suffix Qt's image writers serve on this machine, lower case, sorted.
std::vector<std::string> writableSuffixes();

/// The writer format for `path`: "png" for standard output, otherwise its
/// suffix in lower case when a writer serves it, and empty when none does.
std::string formatFor(const std::string& path);

/// Why `path` cannot take the image, or empty when it can. Found out without
/// changing anything: an existing file is opened without truncating it, and a
/// temporary file beside it is made and removed again.
std::string whyUnwritable(const std::string& path);

/// Writes `image` to `path` (standard output for "-") in `format`; returns
/// why it failed, or empty. A file is replaced only by the complete image
/// (AtomicFile): after a failure it holds what it held before. A PNG image
/// that PngEncoder handles (every image rtrender makes) is encoded by it on
/// up to `threads` threads (0: every hardware thread), the same bytes for
/// any number; any other image by Qt's writer.
std::string write(const QImage& image, const std::string& path, const std::string& format,
                  unsigned threads = 0);

} // namespace ImageOutput
