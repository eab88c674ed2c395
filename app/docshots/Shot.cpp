#include "docshots/Shot.h"

#include <algorithm>
#include <cstring>

namespace {

// A function's static, so that it exists before the first registration
// whatever the order in which the files' statics are made.
std::vector<Shot>& registry() {
    static std::vector<Shot> shots;
    return shots;
}

} // namespace

Shot::Registration::Registration(const char* name, const char* subject, Take take) {
    registry().push_back({name, subject, take});
}

std::vector<Shot> Shot::all() {
    std::vector<Shot> shots = registry();
    std::sort(shots.begin(), shots.end(),
              [](const Shot& a, const Shot& b) { return std::strcmp(a.name, b.name) < 0; });
    return shots;
}
