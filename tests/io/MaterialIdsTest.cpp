#include "io/MaterialIds.h"

#include "render/PhongShader.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The ids a message lists for a reference that names nothing: those that hold
// a material, runs of three or more as ranges, the first few runs and a count.
TEST(MaterialIds, ListsTheIdsThatHoldAMaterial) {
    PhongShader m;
    Shader* const x = &m;
    struct Case {
        std::vector<Shader*> table;
        const char* described;
    };
    const Case cases[] = {
        {{}, "the material table is empty"},
        {{nullptr, nullptr}, "the table holds no material"},
        {{nullptr, nullptr, x}, "the table has a material at id 2"},
        {{x, x}, "the table has materials at ids 0 and 1"},
        {{x, x, x}, "the table has materials at ids 0 to 2"},
        {{x, x, nullptr, x}, "the table has materials at ids 0, 1 and 3"},
        {{x, x, x, nullptr, x, nullptr, nullptr, x, x},
         "the table has materials at ids 0 to 2, 4, "
         "7 and 8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaterialIds::describe(c.table), c.described);

    // Every other entry of a large table: eight named, the rest counted.
    std::vector<Shader*> sparse(40, nullptr);
    for (std::size_t k = 0; k < sparse.size(); k += 2)
        sparse[k] = x;
    EXPECT_EQ(MaterialIds::list(sparse), "0, 2, 4, 6, 8, 10, 12, 14 and 12 more");
}
