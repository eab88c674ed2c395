#pragma once

#include <string>
#include <vector>

class Shader;

/// Whether a scene's ray trees can double at every level. A material that
/// both reflects and refracts (PhongShader::reflects and refracts) spawns two
/// rays at a hit, so a pixel may follow up to 2^(depth-1) rays; without one a
/// ray spawns at most one, and a pixel follows at most `depth`. A mirror and a
/// glass that does not reflect, side by side, do not branch.
namespace RayBranching {

/// The depth from which a trace of a branching scene is worth a warning:
/// 2^23 rays, some 8 million, may then stand behind one pixel. The bundled
/// demo at 32 x 32 takes a tenth of a second at depth 50 and over two
/// minutes at 100, so a warning from 24 comes well before the waits grow.
inline constexpr unsigned kWarningDepth = 24;

/// Whether `material` spawns both a mirror and a refracted ray at a hit.
bool branches(const Shader* material);

/// Whether any material of the table does; empty slots do not.
bool sceneBranches(const std::vector<Shader*>& materials);

/// The warning for a trace of a scene with `materials` at `depth`: that each
/// pixel may follow up to 2^(depth-1) rays and that this may take long; empty
/// when the scene does not branch or the depth is below kWarningDepth.
std::string warning(const std::vector<Shader*>& materials, unsigned depth);

} // namespace RayBranching
