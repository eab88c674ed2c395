#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// PNG files taken apart into chunks and put together again, so that a test
/// can make what no encoder writes: a field twice, a header that claims more
/// pixels than the file holds, a damaged checksum.
struct PngChunk {
    std::string type; ///< "IHDR", "tEXt", ...
    std::string data;
    bool damaged = false; ///< written with a wrong checksum

    /// A tEXt chunk: `key`, a zero byte, `value`.
    static PngChunk text(const std::string& key, const std::string& value) {
        return {"tEXt", key + std::string(1, '\0') + value};
    }
};

inline const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

inline std::uint32_t pngCrc(const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

inline std::string bigEndian32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::uint32_t readBigEndian32(const std::string& s, std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(s[at])) << 24 |
           std::uint32_t(static_cast<unsigned char>(s[at + 1])) << 16 |
           std::uint32_t(static_cast<unsigned char>(s[at + 2])) << 8 |
           std::uint32_t(static_cast<unsigned char>(s[at + 3]));
}

/// The chunks of a well-formed PNG file, in order.
inline std::vector<PngChunk> pngChunks(const std::string& png) {
    std::vector<PngChunk> chunks;
    std::size_t at = kPngSignature.size();
    while (at + 12 <= png.size()) {
        const std::uint32_t length = readBigEndian32(png, at);
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

/// The PNG file of `chunks`, each with its checksum (a wrong one if damaged).
inline std::string pngFile(const std::vector<PngChunk>& chunks) {
    std::string png = kPngSignature;
    for (const PngChunk& c : chunks) {
        png += bigEndian32(std::uint32_t(c.data.size())) + c.type + c.data;
        png += bigEndian32(pngCrc(c.type + c.data) ^ (c.damaged ? 1u : 0u));
    }
    return png;
}

/// The chunks without the text fields named `key`.
inline std::vector<PngChunk> withoutField(std::vector<PngChunk> chunks, const std::string& key) {
    std::erase_if(chunks, [&](const PngChunk& c) {
        return (c.type == "tEXt" || c.type == "zTXt" || c.type == "iTXt") &&
               c.data.compare(0, key.size() + 1, key + std::string(1, '\0')) == 0;
    });
    return chunks;
}

/// The chunks with `extra` placed right after the header.
inline std::vector<PngChunk> withChunk(std::vector<PngChunk> chunks, const PngChunk& extra) {
    chunks.insert(chunks.begin() + 1, extra);
    return chunks;
}

/// The chunks with the header's size set to width x height, the pixels left
/// as they are.
inline std::vector<PngChunk> withHeaderSize(std::vector<PngChunk> chunks, std::uint32_t width,
                                            std::uint32_t height) {
    chunks.front().data.replace(0, 8, bigEndian32(width) + bigEndian32(height));
    return chunks;
}
