/*
 * Loads an image through Qt, or just tells whether a file holds one, going by its bytes. read
 * reports a folder, a file that does not open or a failed decoding in the result's error, while
 * holdsImage stops once the format is recognised and decodes no pixels.
 */
#include "io/ImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

QString name(const std::string& path) {
    return QString::fromLocal8Bit(path.c_str());
}

/// Whether the bytes start like XML: a '<' after blanks and a byte-order mark.
bool startsLikeXml(QFile& file) {
    // Peeking leaves the read position where it was. The byte-order mark takes three bytes, hence
    // the start at 3.
    const QByteArray head = file.peek(256);
    int k = head.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (k < head.size() &&
           (head[k] == ' ' || head[k] == '\t' || head[k] == '\r' || head[k] == '\n'))
        ++k;
    return k < head.size() && head[k] == '<';
}

} // namespace

ImageFile ImageFile::read(const std::string& path) {
    ImageFile result;
    if (QFileInfo(name(path)).isDir()) {
        result.error = "it is a folder";
        return result;
    }
    QFile file(name(path));
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString().toStdString();
        return result;
    }
    // From the device, so the bytes decide the format whatever the name says.
    QImageReader reader(&file);
    const QByteArray format = reader.format();
    result.image = reader.read();
    if (format.isEmpty())
        result.error = "not an image in a format this program reads";
    else if (result.image.isNull())
        result.error = "a damaged " + format.toUpper().toStdString() + " image (" +
                       reader.errorString().toStdString() + ")";
    return result;
}

bool ImageFile::holdsImage(const std::string& path) {
    QFile file(name(path));
    if (QFileInfo(name(path)).isDir() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray format = QImageReader::imageFormat(&file);
    if (format.isEmpty())
        return false;
    // Content that starts like XML counts as an image only when the format found is an svg one.
    return !startsLikeXml(file) || format.startsWith("svg");
}
