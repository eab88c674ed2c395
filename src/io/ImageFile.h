#pragma once

#include <QImage>
#include <string>

/// An image file read for comparison: PNG or any other format Qt reads,
/// told by the file's bytes rather than its name.
class ImageFile {
public:
    QImage image;      ///< null when it could not be read
    std::string error; ///< why not ("No such file or directory", ...), or empty

    static ImageFile read(const std::string& path);

    /// Whether the file's first bytes are those of an image that Qt reads,
    /// rather than a scene: XML is a scene unless Qt takes it for an SVG
    /// image. False too when the file cannot be opened.
    static bool holdsImage(const std::string& path);
};
