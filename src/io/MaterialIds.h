#pragma once

#include <string>
#include <vector>

class Shader;

/// The ids of a material table that hold a material, as messages name them:
/// runs of three or more consecutive ids as ranges ("0 to 2, 4, 5 and 7").
class MaterialIds {
public:
    /// "the table has materials at ids 0 to 2 and 4", "the table has a
    /// material at id 3", "the table holds no material" (entries, all empty)
    /// or "the material table is empty"; ids beyond the first few are counted.
    static std::string describe(const std::vector<Shader*>& table);
    /// "0 to 2, 4, 5 and 7" for the ids of the non-empty entries ("" when
    /// none); after eight ids or ranges, "... and 12 more".
    static std::string list(const std::vector<Shader*>& table);
};
