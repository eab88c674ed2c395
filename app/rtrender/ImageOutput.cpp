/*
 * Encodes a finished image completely in memory, then hands the bytes either to standard output or
 * to AtomicFile. formatFor() derives the format name that write() takes, looking it up in the list
 * writableSuffixes() builds from Qt's writers. Failures travel back as text, with an empty string
 * for success, so the caller decides what to print.
 */
#include "ImageOutput.h"

#include "io/AtomicFile.h"
#include "io/PngEncoder.h"
#include "parallel/ThreadPool.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unistd.h>

namespace ImageOutput {

std::vector<std::string> writableSuffixes() {
    std::vector<std::string> suffixes;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        suffixes.push_back(format.toLower().toStdString());
    // The order matters twice: std::unique drops only neighbouring duplicates, and formatFor()
    // searches the list with std::binary_search.
    std::sort(suffixes.begin(), suffixes.end());
    suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
    return suffixes;
}

std::string formatFor(const std::string& path) {
    if (path == kStandardOutput)
        return "png";
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: in "out.d/image" the dot is at 3 and the
    // slash at 5, so the path has no suffix.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string suffix = path.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::vector<std::string> known = writableSuffixes();
    return std::binary_search(known.begin(), known.end(), suffix) ? suffix : std::string();
}

std::string whyUnwritable(const std::string& path) {
    return AtomicFile::whyUnwritable(path);
}

std::string write(const QImage& image, const std::string& path, const std::string& format,
                  unsigned threads) {
    // Encoded in memory first, so an encoder that refuses the image leaves an
    // existing file as it was.
    QByteArray bytes;
    std::string encoded;
    if (format == "png" && PngEncoder::handles(image)) {
        std::string error;
        encoded = PngEncoder::encode(image, threads == 0 ? ThreadPool::hardwareThreads() : threads,
                                     error);
        if (!error.empty())
            return error;
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, QByteArray::fromStdString(format));
        if (!writer.write(image))
            return writer.errorString().toStdString();
    }

    // The branch taken above fills just one of the two buffers. The view borrows its bytes, so
    // both are declared outside the branches to outlive them.
    const std::string_view data =
        !encoded.empty() ? std::string_view(encoded)
                         : std::string_view(bytes.constData(), std::size_t(bytes.size()));
    if (path == kStandardOutput) {
        std::fflush(stdout); // whatever stdio holds must not land inside the image
        return AtomicFile::writeTo(STDOUT_FILENO, data);
    }
    return AtomicFile::save(path, data);
}

} // namespace ImageOutput
