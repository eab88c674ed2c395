/*
 * Keeps an element's attributes as a short list searched in order, and condenses a mesh's vertices
 * into one number for later comparison.
 */
#include "scene/ElementSource.h"

#include <cstring>

namespace {

bool sameName(const std::string& a, const char* b) {
    std::size_t k = 0;
    for (; k < a.size() && b[k]; ++k) {
        char x = a[k], y = b[k];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // Both names must end together, so a mere prefix does not match.
    return k == a.size() && !b[k];
}

} // namespace

void SourceAttributes::add(const char* name, const char* value) {
    // The null checks come first because `find` reads the characters of `name`.
    if (!name || !value || find(name))
        return;
    items_.emplace_back(name, value);
}

const std::string* SourceAttributes::find(const char* name) const {
    for (const auto& [n, v] : items_)
        if (sameName(n, name))
            return &v;
    return nullptr;
}

std::uint64_t ElementSource::print(const std::vector<Vec3>& vertices) {
    // FNV-1a over the coordinates' bytes: the same bits give the same print.
    std::uint64_t h = 14695981039346656037ull;
    for (const Vec3& v : vertices)
        for (int a = 0; a < 3; ++a) {
            // Bits are compared, not values: 0.0 and -0.0 give different prints.
            const double c = v[a];
            unsigned char bytes[sizeof c];
            std::memcpy(bytes, &c, sizeof c);
            for (unsigned char b : bytes) {
                h ^= b;
                h *= 1099511628211ull;
            }
        }
    return h;
}
