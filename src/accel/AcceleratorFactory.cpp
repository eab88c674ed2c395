#include "accel/AcceleratorFactory.h"

// Until the spatial indices exist every type is answered by the container's
// plain loop, which is exact by definition.
std::unique_ptr<Accelerator> createAccelerator(AcceleratorType, const SurfaceList*) {
    return nullptr;
}
