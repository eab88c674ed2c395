#pragma once

#include "accel/Accelerator.h"
#include "scene/AcceleratorType.h"

#include <memory>

/// Builds the structure for `type` over `list`, or returns null when the type
/// needs none (NO_ACCELERATION, unknown values).
std::unique_ptr<Accelerator> createAccelerator(AcceleratorType type, const SurfaceList* list);
