#pragma once

#include "geometry/Color3T.h"
#include "geometry/VectorT.h"
#include "scene/ElementSource.h"

#include <vector>

/// What the loader read of a scene file besides its surfaces (whose elements
/// SurfaceList::Element records): the camera, the materials, the background
/// and the lights, each with its attributes as written, so that a scene
/// written back keeps the text of whatever has not changed. Where an element
/// may be left out (the camera, the background), what the loader left in
/// place is kept too: the writer adds the element only when that has changed.
struct SceneSource {
    struct Camera {
        bool present = false; ///< the file has a camera element
        SourceAttributes attributes;
        /// The camera as the load left it (with or without an element).
        Vec3 position, lookAt, up;
        double focalLength = 0.0;
        double window[4] = {0.0, 0.0, 0.0, 0.0};
    };
    /// One `material` element of the file, in file order.
    struct Material {
        SourceAttributes attributes;
        /// The table entry it made, which a later one of the same id did not
        /// replace; -1 when it stands in the table for nothing (another type,
        /// an id or a value that could not be read, a later one of its id).
        int entry = -1;
    };
    /// One `light` element that made a light, in the order of the lights.
    struct Light {
        SourceAttributes attributes;
    };

    /// Whether a load filled this record (a scene put together in code has none).
    bool loaded = false;
    Camera camera;
    std::vector<Material> materials;
    /// Entries of the material table the file's materials fill (the mesh
    /// libraries' materials follow them).
    int tableEntries = 0;
    bool backgroundPresent = false;
    SourceAttributes background;
    /// The background colour as the load left it.
    Color3 loadedBackground;
    std::vector<Light> lights;

    void clear() { *this = SceneSource(); }
};
