#include "io/MaterialIds.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// A table may hold thousands of library materials: the first runs say what
// the ids look like, a count says how much more there is.
constexpr std::size_t kRunsNamed = 8;

std::vector<std::pair<std::size_t, std::size_t>> runs(const std::vector<Shader*>& table) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t k = 0; k < table.size(); ++k) {
        if (!table[k])
            continue;
        if (!found.empty() && found.back().second + 1 == k)
            found.back().second = k;
        else
            found.emplace_back(k, k);
    }
    return found;
}

std::string run(const std::pair<std::size_t, std::size_t>& r) {
    if (r.first == r.second)
        return std::to_string(r.first);
    return std::to_string(r.first) + (r.second == r.first + 1 ? ", " : " to ") +
           std::to_string(r.second);
}

} // namespace

std::string MaterialIds::list(const std::vector<Shader*>& table) {
    const std::vector<std::pair<std::size_t, std::size_t>> all = runs(table);
    const std::size_t named = std::min(all.size(), kRunsNamed);
    std::string s;
    for (std::size_t k = 0; k < named; ++k)
        s += (k == 0 ? "" : (k + 1 == named && named == all.size() ? " and " : ", ")) + run(all[k]);
    if (all.size() > named) {
        std::size_t more = 0;
        for (std::size_t k = named; k < all.size(); ++k)
            more += all[k].second - all[k].first + 1;
        s += " and " + std::to_string(more) + " more";
    }
    return s;
}

std::string MaterialIds::describe(const std::vector<Shader*>& table) {
    if (table.empty())
        return "the material table is empty";
    const std::vector<std::pair<std::size_t, std::size_t>> all = runs(table);
    if (all.empty())
        return "the table holds no material";
    if (all.size() == 1 && all[0].first == all[0].second)
        return "the table has a material at id " + std::to_string(all[0].first);
    return "the table has materials at ids " + list(table);
}
