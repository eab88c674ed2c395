#include "io/MaterialIds.h"

#include <cstddef>
#include <utility>

namespace {

// A table may hold thousands of library materials: the first few ids or
// ranges say what the ids look like, a count says how many more there are.
constexpr std::size_t kItemsNamed = 8;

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

} // namespace

std::string MaterialIds::list(const std::vector<Shader*>& table) {
    // Runs of three or more as ranges, shorter ones id by id.
    std::vector<std::string> items;
    std::size_t ids = 0, named = 0;
    for (const auto& [first, last] : runs(table)) {
        const std::size_t n = last - first + 1;
        ids += n;
        if (n >= 3 && items.size() < kItemsNamed) {
            items.push_back(std::to_string(first) + " to " + std::to_string(last));
            named += n;
        }
        for (std::size_t k = first; n < 3 && k <= last && items.size() < kItemsNamed; ++k) {
            items.push_back(std::to_string(k));
            ++named;
        }
    }
    std::string s;
    for (std::size_t k = 0; k < items.size(); ++k)
        s += (k == 0 ? "" : k + 1 == items.size() && named == ids ? " and " : ", ") + items[k];
    if (named < ids)
        s += " and " + std::to_string(ids - named) + " more";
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
