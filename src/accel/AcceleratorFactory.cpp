#include "accel/AcceleratorFactory.h"

#include "accel/KDTree.h"
#include "accel/UniformGrid.h"

// A type without a structure of its own is answered by the container's plain
// loop, which is exact by definition.
std::unique_ptr<Accelerator> createAccelerator(AcceleratorType type, const SurfaceList* list) {
    switch (type) {
    case KD_TREE:
        return std::make_unique<KDTree>(list);
    case UNIFORM_GRID:
        return std::make_unique<UniformGrid>(list);
    default:
        return nullptr;
    }
}
