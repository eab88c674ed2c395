/*
 * Decides from a scene's materials and the trace depth whether ray trees can double at each level,
 * and words the warning.
 */
#include "render/RayBranching.h"

#include "render/PhongShader.h"

#include <algorithm>

namespace RayBranching {

bool branches(const Shader* material) {
    // The cast gives null for an empty slot and for any other shader type, so both answer false.
    const auto* phong = dynamic_cast<const PhongShader*>(material);
    return phong && phong->reflects() && phong->refracts();
}

bool sceneBranches(const std::vector<Shader*>& materials) {
    return std::any_of(materials.begin(), materials.end(), branches);
}

std::string warning(const std::vector<Shader*>& materials, unsigned depth) {
    if (depth < kWarningDepth || !sceneBranches(materials))
        return {};
    return "the scene has materials that both reflect and refract, so at depth " +
           std::to_string(depth) + " each pixel may follow up to 2^" + std::to_string(depth - 1) +
           " rays; this may take long";
}

} // namespace RayBranching
