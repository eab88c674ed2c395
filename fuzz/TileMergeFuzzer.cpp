#include "FuzzInput.h"
#include "rtrender/PngTextFields.h"
#include "rtrender/Tiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// A merge of a tile that covers its whole image allocates that image, as
// large as its header claims: more than this is left to the memory tests, so
// that a claim of 16384 x 16384 pixels is not a fuzzing find.
constexpr qint64 kMaxPixels = qint64(1) << 22;

[[noreturn]] void fail(const char* what, const std::string& error) {
    std::fprintf(stderr, "TileMergeFuzzer: %s (%s)\n", what, error.c_str());
    std::abort();
}

} // namespace

// One input is one tile file: its text fields are read from memory and from
// the file, and it is merged alone (a tile of its whole image, the one way to
// reach the pixels) and beside itself (which must overlap).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const PngTextFields::Fields fields = PngTextFields::read(in);
    for (const PngTextFields::Field& f : fields.fields)
        if (f.value.size() > PngTextFields::kMaxValueBytes)
            fail("a value past the bound", f.key);

    // The size the header claims, read here: asking the decoder would hand it
    // the input before the merge has checked its chunks.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        const auto word = [&](std::size_t at) {
            return qint64(data[at]) << 24 | qint64(data[at + 1]) << 16 | qint64(data[at + 2]) << 8 |
                   qint64(data[at + 3]);
        };
        // Each side apart first: the product of two 32-bit sides can overflow.
        if (word(16) > kMaxPixels || word(20) > kMaxPixels || word(16) * word(20) > kMaxPixels)
            return 0;
    }
    FuzzInput input(data, size, ".png");
    if (!input.ok())
        return 0;

    const Tiles::Merged alone = Tiles::merge({input.path()});
    if (alone.error.empty() == alone.image.isNull())
        fail("an image and an error, or neither", alone.error);
    if (alone.error.empty() && alone.image.format() != QImage::Format_RGB32)
        fail("a merged image not of the render's format", alone.error);
    const Tiles::Merged twice = Tiles::merge({input.path(), input.path()});
    if (twice.error.empty())
        fail("a tile merged with itself", "");
    return 0;
}
