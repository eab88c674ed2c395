#include "accel/AcceleratorFactory.h"

#include <new>

#include "accel/AABBTree.h"
#include "accel/LightBuffer.h"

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
        case UNIFORM_GRID:
        case NO_ACCELERATION:
            break;
        }
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}
