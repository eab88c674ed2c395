#pragma once

#include "accel/Accelerator.h"
#include "scene/AcceleratorType.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

class StructureOutline;

/// Every acceleration structure the programs offer, one entry each: its name
/// on rtrender's command line, its label in the window's choice, how to build
/// it and how to outline it once built. rtrender's options and comparison, the
/// window's choice and the structure display read them from here, so a new
/// structure is its own class and one entry.
class AcceleratorFactory {
public:
    struct Entry {
        AcceleratorType type;
        const char* name;   ///< rtrender's -a value
        const char* label;  ///< the window's choice, compared exactly
        int windowPosition; ///< where the window's choice lists it, from 0
        /// Builds the structure over the container's surfaces; null for the
        /// plain loop, which needs none.
        std::unique_ptr<Accelerator> (*build)(const SurfaceList* list);
        /// What a structure built by `build` looks like; null for the plain loop.
        StructureOutline (*outline)(const Accelerator& structure, bool shapes);
    };

    /// In AcceleratorType order, the plain loop first (rtrender's order).
    static std::span<const Entry> entries();
    /// The entries in the order the window lists them.
    static std::vector<const Entry*> inWindowOrder();
    /// The entry of `type`; null for a value that names none.
    static const Entry* of(AcceleratorType type);
    /// The entry of an -a value or a window label, compared exactly; null when
    /// none has it.
    static const Entry* named(std::string_view name);
    static const Entry* labelled(std::string_view label);
};

/// Builds the structure for `type` over `list`, or returns null when the type
/// needs none (NO_ACCELERATION, unknown values) or it cannot be built.
std::unique_ptr<Accelerator> createAccelerator(AcceleratorType type, const SurfaceList* list);
