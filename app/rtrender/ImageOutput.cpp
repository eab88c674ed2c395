/*
 * Picks an image format from a path, probes whether the path can be written, and encodes and
 * writes the image. The functions share no state; the probe and the write report failure as a
 * message, with an empty string for success.
 */
#include "ImageOutput.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ImageOutput {

std::vector<std::string> writableSuffixes() {
    std::vector<std::string> suffixes;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        suffixes.push_back(format.toLower().toStdString());
    std::sort(suffixes.begin(), suffixes.end());
    // unique() drops only adjacent duplicates, so the sort comes first; formatFor() also needs
    // that order for its binary search.
    suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
    return suffixes;
}

std::string formatFor(const std::string& path) {
    if (path == kStandardOutput)
        return "png";
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "out.d/image" has its dot at 3 and its
    // slash at 5, so no suffix.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string suffix = path.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::vector<std::string> known = writableSuffixes();
    return std::binary_search(known.begin(), known.end(), suffix) ? suffix : std::string();
}

std::string whyUnwritable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return std::strerror(EISDIR);
        // A pipe or a device is written as it comes; opening one here could
        // block on a pipe without a reader, so only the permission is asked.
        if (!S_ISREG(st.st_mode))
            return ::access(path.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
        // Without O_TRUNC the contents survive the probe.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return std::strerror(errno);
        ::close(fd);
        return {};
    }
    // Only a missing path goes on to the creation test; other stat failures are the answer
    // themselves.
    if (errno != ENOENT)
        return std::strerror(errno);
    // O_EXCL makes the open fail if the name has appeared since the stat, so the unlink below
    // follows only a file created here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return {};
}

std::string write(const QImage& image, const std::string& path, const std::string& format) {
    // Encoded in memory first, so an encoder that refuses the image leaves an
    // existing file as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is passed explicitly because a memory buffer has no file name to take it from.
    QImageWriter writer(&buffer, QByteArray::fromStdString(format));
    if (!writer.write(image))
        return writer.errorString().toStdString();

    QFile file;
    bool opened;
    if (path == kStandardOutput) {
        std::fflush(stdout); // whatever stdio holds must not land inside the image
        // DontCloseHandle keeps standard output open once `file` is destroyed.
        opened = file.open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    } else {
        file.setFileName(QString::fromLocal8Bit(path.c_str()));
        opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // QFile buffers its writes, so an error such as a full disk may surface only at the flush; a
    // short write also counts as failure.
    if (!opened || file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString().toStdString();
    return {};
}

} // namespace ImageOutput
