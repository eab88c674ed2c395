#pragma once

#include <istream>
#include <string>
#include <vector>

/// The text fields of a PNG file (its tEXt, zTXt and iTXt chunks, wherever
/// they stand), read chunk by chunk without decoding a pixel, so that a tile's
/// fields are known, and counted, before its pixels are paid for. The image
/// decoder keeps only the last of several fields with one key; here each one
/// is listed.
namespace PngTextFields {

/// One field as the file holds it.
struct Field {
    std::string key;
    std::string value; ///< Latin-1 for tEXt and zTXt, UTF-8 for iTXt, as stored
    /// Why the value could not be had (a compressed value that does not
    /// inflate, or inflates past kMaxValueBytes); empty when it could.
    std::string error;
};

/// Longest value inflated from a compressed field: every field a tile needs
/// is a few dozen bytes, and a value that inflates without bound must not
/// take the memory.
inline constexpr std::size_t kMaxValueBytes = 4096;

/// What a file holds: its fields in file order, and why the reading stopped
/// early, if it did (not a PNG, a chunk cut short or claiming more bytes than
/// the file holds), with the fields before the fault kept.
struct Fields {
    std::vector<Field> fields;
    std::string error;
    /// The file starts as a PNG file does, so `error` is a fault of its
    /// chunks. A decoder handed such a file can be made to take memory for
    /// what the chunks claim, not what the file holds.
    bool isPng = false;
};

/// The fields of the PNG file `in` holds from its current position.
Fields read(std::istream& in);

/// read() of the file at `path`.
Fields readFile(const std::string& path);

} // namespace PngTextFields
