/*
 * Checks the rule that decides whether a material splits a ray in two, and the depth warning built
 * on it. Single materials are tested first, against both the expected answer and the shader's own
 * reflects() and refracts(); then lists of materials are tested for the warning text at chosen
 * depths.
 */
#include "render/RayBranching.h"

#include "render/PhongShader.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The 0.9 colour is the same for every material, so only the specular colour and the index vary: a
// mirror with index 1.0 has it too and still must not count as refracting.
PhongShader material(const Color3& specular, double refractiveIndex) {
    return PhongShader(Color3(), specular, Color3(0.9, 0.9, 0.9), refractiveIndex, Color3(), 1.0);
}

} // namespace

// A material branches when the tracer spawns both rays at its hits: the very
// tests trace() applies, edges included.
TEST(RayBranching, AMaterialBranchesWhenItBothReflectsAndRefracts) {
    struct Case {
        const char* name;
        Color3 specular;
        double index;
        bool branches;
    };
    const Case cases[] = {
        {"glass that reflects a little", Color3(0.1, 0.1, 0.1), 1.5, true},
        {"one specular channel", Color3(0, 0, 1e-3), 1.33, true},
        {"an index below 1", Color3(0.5, 0.5, 0.5), 0.5, true},
        {"a mirror", Color3(1, 1, 1), 1.0, false},
        {"an index within the tolerance of 1", Color3(1, 1, 1), 1.0000005, false},
        {"glass that does not reflect", Color3(0, 0, 0), 1.5, false},
        {"matt", Color3(0, 0, 0), 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PhongShader m = material(c.specular, c.index);
        EXPECT_EQ(RayBranching::branches(&m), c.branches);
        EXPECT_EQ(m.reflects() && m.refracts(), c.branches);
    }
    // A null material counts as not branching, which lets the lists below hold null entries.
    EXPECT_FALSE(RayBranching::branches(nullptr));
}

TEST(RayBranching, TheWarningComesFromTheDepthOfEightMillionRaysInABranchingScene) {
    PhongShader mirror = material(Color3(1, 1, 1), 1.0);
    PhongShader clear = material(Color3(0, 0, 0), 1.5);
    PhongShader glass = material(Color3(0.1, 0.1, 0.1), 1.5);
    // A mirror and a glass that does not reflect, side by side, follow one
    // ray a level: no warning, however deep.
    const std::vector<Shader*> linear{&mirror, nullptr, &clear};
    EXPECT_FALSE(RayBranching::sceneBranches(linear));
    EXPECT_EQ(RayBranching::warning(linear, 1000), "");

    const std::vector<Shader*> branching{&mirror, nullptr, &glass};
    EXPECT_TRUE(RayBranching::sceneBranches(branching));
    EXPECT_EQ(RayBranching::warning(branching, RayBranching::kWarningDepth - 1), "");
    // Depth 1 is the primary ray alone and each further level can double the rays, so depth 24
    // gives 2^23 = 8,388,608.
    EXPECT_EQ(RayBranching::warning(branching, 24),
              "the scene has materials that both reflect and refract, so at depth 24 each pixel "
              "may follow up to 2^23 rays; this may take long");
    // The message gives the exponent, not the count, as 2^999 fits no built-in integer.
    EXPECT_NE(RayBranching::warning(branching, 1000).find("up to 2^999 rays"), std::string::npos);
}
