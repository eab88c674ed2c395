#pragma once

#include <memory>

#include "accel/Accelerator.h"
#include "scene/AcceleratorType.h"

/// Builds the structure for `type` over `list`, or returns null when the type
/// needs none (NO_ACCELERATION, unknown values).
std::unique_ptr<Accelerator> createAccelerator(AcceleratorType type, const SurfaceList* list);
