#include "PngTextFields.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <utility>
#include <zlib.h>

namespace PngTextFields {

namespace {

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The format's own bound on a chunk's length.
constexpr std::uint32_t kMaxChunkLength = 0x7fffffff;
// Bytes of one text chunk read into memory. The key comes first and the
// longest uncompressed value that counts is kMaxValueBytes, so a longer chunk
// is read only this far and its value refused as too long.
constexpr std::uint32_t kMaxTextChunkBytes = 1 << 16;
// Fields listed at most: a file of nothing but tiny text chunks must not fill
// the memory with their list.
constexpr std::size_t kMaxFields = 4096;

std::uint32_t bigEndian(const unsigned char* b) {
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 |
           std::uint32_t(b[3]);
}

std::string tooLong() {
    return "its value is longer than " + std::to_string(kMaxValueBytes) + " bytes";
}

/// Inflates a zlib stream into `out`, stopping past kMaxValueBytes; why it
/// failed, or empty.
std::string inflateBounded(std::string_view compressed, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return "its value cannot be inflated";
    std::string buffer(kMaxValueBytes + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = uInt(compressed.size());
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = uInt(buffer.size());
    const int status = inflate(&z, Z_FINISH);
    const std::size_t produced = buffer.size() - z.avail_out;
    inflateEnd(&z);
    if (status == Z_STREAM_END) {
        buffer.resize(produced);
        out = std::move(buffer);
        return {};
    }
    if (produced == buffer.size())
        return tooLong();
    return "its compressed value is damaged";
}

/// The field a text chunk of `type` holds.
Field parse(const std::string& type, std::string_view data, bool cut) {
    Field f;
    const std::size_t nul = data.find('\0');
    f.key = std::string(data.substr(0, nul));
    if (nul == std::string_view::npos) {
        f.error = "it has no value";
        return f;
    }
    std::string_view rest = data.substr(nul + 1);
    bool compressed = type == "zTXt";
    if (type == "iTXt") {
        // flag, method, language tag, translated key, then the text
        if (rest.size() < 2) {
            f.error = "it has no value";
            return f;
        }
        compressed = rest[0] != 0;
        const bool deflate = rest[1] == 0;
        rest.remove_prefix(2);
        for (int skip = 0; skip < 2; ++skip) {
            const std::size_t end = rest.find('\0');
            if (end == std::string_view::npos) {
                f.error = "it has no value";
                return f;
            }
            rest.remove_prefix(end + 1);
        }
        if (compressed && !deflate) {
            f.error = "its value is compressed by an unknown method";
            return f;
        }
    } else if (compressed) {
        if (rest.empty() || rest[0] != 0) {
            f.error = "its value is compressed by an unknown method";
            return f;
        }
        rest.remove_prefix(1);
    }
    if (cut) {
        f.error = compressed ? "its compressed value is longer than " +
                                   std::to_string(kMaxTextChunkBytes) + " bytes"
                             : tooLong();
        return f;
    }
    if (compressed)
        f.error = inflateBounded(rest, f.value);
    else if (rest.size() > kMaxValueBytes)
        f.error = tooLong();
    else
        f.value = std::string(rest);
    return f;
}

bool isText(const std::string& type) {
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

} // namespace

Fields read(std::istream& in) {
    Fields result;
    // The bytes from here to the end, when the stream can tell.
    const std::streampos start = in.tellg();
    std::streamoff left = -1;
    if (start != std::streampos(-1) && in.seekg(0, std::ios::end)) {
        left = std::streamoff(in.tellg() - start);
        in.seekg(start);
    }
    in.clear();
    std::array<unsigned char, 8> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()) || head != kSignature) {
        result.error = "it is not a PNG file";
        return result;
    }
    result.isPng = true;
    left -= left >= 0 ? std::streamoff(head.size()) : 0;
    std::string data;
    for (;;) {
        if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) {
            result.error = "the file ends before its last chunk";
            return result;
        }
        const std::uint32_t length = bigEndian(head.data());
        const std::string type(reinterpret_cast<const char*>(head.data() + 4), 4);
        if (length > kMaxChunkLength) {
            result.error = "a chunk claims more bytes than a PNG chunk may hold";
            return result;
        }
        // Header, data and checksum within what the file holds.
        if (left >= 0 && std::streamoff(length) + 12 > left) {
            result.error =
                "a chunk claims " + std::to_string(length) + " bytes, more than the file holds";
            return result;
        }
        left -= left >= 0 ? std::streamoff(length) + 12 : 0;
        if (type == "IEND")
            return result;
        if (!isText(type)) {
            in.seekg(std::streamoff(length) + 4, std::ios::cur);
            continue;
        }
        const std::uint32_t kept = std::min(length, kMaxTextChunkBytes);
        data.resize(kept);
        unsigned char crc[4];
        if (!in.read(data.data(), kept)) {
            result.error = "the file ends inside a text chunk";
            return result;
        }
        const bool cut = kept < length;
        if (cut)
            in.seekg(std::streamoff(length - kept), std::ios::cur);
        if (!in.read(reinterpret_cast<char*>(crc), 4)) {
            result.error = "the file ends inside a text chunk";
            return result;
        }
        Field field = parse(type, data, cut);
        // The checksum covers the type and the data. libpng drops a text
        // chunk that fails it; here the field is kept, named as damaged.
        if (!cut) {
            uLong sum = crc32(0L, head.data() + 4, 4);
            sum = crc32(sum, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
            if (sum != bigEndian(crc)) {
                field.value.clear();
                field.error = "its chunk's checksum is wrong";
            }
        }
        if (result.fields.size() == kMaxFields) {
            result.error = "it has more than " + std::to_string(kMaxFields) + " text fields";
            return result;
        }
        result.fields.push_back(std::move(field));
    }
}

Fields readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fields failed;
        failed.error = std::strerror(errno);
        return failed;
    }
    return read(in);
}

} // namespace PngTextFields
