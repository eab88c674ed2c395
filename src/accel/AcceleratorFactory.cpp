/*
 * Keeps the acceleration structures in one constant table and answers each lookup by scanning it,
 * so the entry pointers handed out stay valid for the whole run. Building uses the same table:
 * createAccelerator finds the entry by type and calls its build function, giving null where there
 * is none or memory runs out.
 */
#include "accel/AcceleratorFactory.h"

#include "accel/AABBTree.h"
#include "accel/KDTree.h"
#include "accel/LightBuffer.h"
#include "accel/StructureOutline.h"
#include "accel/UniformGrid.h"
#include "simd/VectorState.h"

#include <algorithm>
#include <new>

namespace {

template <class Structure> std::unique_ptr<Accelerator> build(const SurfaceList* list) {
    return std::make_unique<Structure>(list);
}

// The entry's type is the structure's: each structure's constructor says so.
template <class Structure> StructureOutline outline(const Accelerator& structure, bool shapes) {
    // The cast is unchecked, so the structure must come from the same entry's build; passing a
    // KDTree to the AABB_TREE entry would be undefined behaviour.
    return StructureOutline::of(static_cast<const Structure&>(structure), shapes);
}

using Entry = AcceleratorFactory::Entry;
constexpr Entry kEntries[] = {
    {NO_ACCELERATION, "none", "No Acceleration", 0, nullptr, nullptr},
    {AABB_TREE, "aabb-tree", "AABB-Tree", 3, build<AABBTree>, outline<AABBTree>},
    {KD_TREE, "kd-tree", "KD-Tree", 2, build<KDTree>, outline<KDTree>},
    {UNIFORM_GRID, "grid", "Grid", 1, build<UniformGrid>, outline<UniformGrid>},
    {LIGHT_BUFFER, "lightbuffer", "Lightbuffer", 4, build<LightBuffer>, outline<LightBuffer>},
};

} // namespace

std::span<const Entry> AcceleratorFactory::entries() {
    return kEntries;
}

std::vector<const Entry*> AcceleratorFactory::inWindowOrder() {
    std::vector<const Entry*> order;
    for (const Entry& e : kEntries)
        order.push_back(&e);
    // Table order has positions 0, 3, 2, 1, 4, which sort to none, grid, kd-tree, aabb-tree,
    // lightbuffer.
    std::sort(order.begin(), order.end(),
              [](const Entry* a, const Entry* b) { return a->windowPosition < b->windowPosition; });
    return order;
}

const Entry* AcceleratorFactory::of(AcceleratorType type) {
    for (const Entry& e : kEntries)
        if (e.type == type)
            return &e;
    return nullptr;
}

// Case counts: "kd-tree" is found here, while "KD-Tree" gives null and is found only by labelled.
const Entry* AcceleratorFactory::named(std::string_view name) {
    for (const Entry& e : kEntries)
        if (name == e.name)
            return &e;
    return nullptr;
}

const Entry* AcceleratorFactory::labelled(std::string_view label) {
    for (const Entry& e : kEntries)
        if (label == e.label)
            return &e;
    return nullptr;
}

std::unique_ptr<Accelerator> createAccelerator(AcceleratorType type, const SurfaceList* list) {
    const Entry* e = AcceleratorFactory::of(type);
    if (!e || !e->build)
        return nullptr;
    // A structure that cannot be built (memory exhausted) is no structure: the
    // container then answers with its plain loop, which is exact by definition.
    try {
        VectorState::settle(); // the caller may have run Qt's AVX2 code
        // Only exhausted memory turns into null; another exception from a constructor reaches the
        // caller.
        return e->build(list);
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}
