#pragma once

#include "render/Legend.h"

class SurfaceList;
struct ViewSummary;

/// The legend of a false-colour view, from what its render summarised: the
/// colour bar with numbers of depth, bounces and cost, the swatches of the
/// normal directions, of each surface or material the image shows, and of
/// the colours that mean "nothing" (a miss, no rays). Each says what
/// FalseColour paints, colour for colour; the shaded view has none.
namespace ViewLegend {

/// `scene` names the surfaces of the surface view (their types as the scene
/// file writes them).
Legend of(const ViewSummary& summary, const SurfaceList& scene);

} // namespace ViewLegend
