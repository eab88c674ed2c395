#include "accel/AcceleratorFactory.h"

#include "accel/AABBTree.h"
#include "accel/KDTree.h"
#include "accel/LightBuffer.h"
#include "accel/UniformGrid.h"

#include <new>

std::unique_ptr<Accelerator> createAccelerator(AcceleratorType type, const SurfaceList* list) {
    // A structure that cannot be built (memory exhausted) is no structure: the
    // container then answers with its plain loop, which is exact by definition.
    try {
        switch (type) {
        case AABB_TREE:
            return std::make_unique<AABBTree>(list);
        case LIGHT_BUFFER:
            return std::make_unique<LightBuffer>(list);
        case KD_TREE:
            return std::make_unique<KDTree>(list);
        case UNIFORM_GRID:
            return std::make_unique<UniformGrid>(list);
        case NO_ACCELERATION:
            break;
        }
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}
