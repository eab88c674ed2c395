#pragma once

#include "geometry/VectorT.h"

#include <memory>
#include <vector>

class Surface;

/// Where a surface stands, as the sliders and the editors change it: what a
/// move or a turn writes, by kind (a sphere's centre, a plane's point and
/// normal, a board's point and normal, a placeholder's position, a mesh's
/// vertices), so that an edit can be undone to the last bit. The sliders'
/// own state (a mesh's last slider position) is not part of it: after a
/// placement is put back the sliders start from it afresh.
class SurfacePlacement {
public:
    SurfacePlacement() = default;
    /// The placement of `surface` (of its mesh, for a triangle) as it is now.
    static SurfacePlacement of(const Surface& surface);
    /// Puts `surface` back where this placement says.
    void applyTo(Surface& surface) const;
    /// Whether both place the surface alike, bit for bit.
    bool operator==(const SurfacePlacement& other) const;

private:
    Vec3 point;                                        ///< centre, point of the plane or position
    Vec3 normal;                                       ///< of a plane or board
    std::shared_ptr<const std::vector<Vec3>> vertices; ///< of a mesh
};
