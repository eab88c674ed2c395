// The table of accelerators: one entry per AcceleratorType, names and labels
// found exactly as written, the window's labels in their order, and each
// entry's build giving the structure its type names, which its outline then
// describes.

#include "accel/AcceleratorFactory.h"

#include "accel/AcceleratorHarness.h"
#include "accel/StructureOutline.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace accel_check;

TEST(AcceleratorFactory, OneEntryPerTypeWithItsNameAndLabelFoundExactly) {
    const auto entries = AcceleratorFactory::entries();
    ASSERT_EQ(entries.size(), 5u);
    std::set<std::string> names, labels;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const AcceleratorFactory::Entry& e = entries[k];
        SCOPED_TRACE(e.name);
        // In the type's order, the plain loop first.
        EXPECT_EQ(int(e.type), int(k));
        EXPECT_TRUE(names.insert(e.name).second);
        EXPECT_TRUE(labels.insert(e.label).second);
        EXPECT_EQ(AcceleratorFactory::of(e.type), &e);
        EXPECT_EQ(AcceleratorFactory::named(e.name), &e);
        EXPECT_EQ(AcceleratorFactory::labelled(e.label), &e);
        // Both or neither: a structure that is built can be outlined.
        EXPECT_EQ(e.build == nullptr, e.outline == nullptr);
        EXPECT_EQ(e.build == nullptr, e.type == NO_ACCELERATION);
    }
    // Exactly as written, case and all; a name is no label and a label no name.
    for (const char* text : {"KD-Tree", "kd-tree ", "Kd-tree", "", "Lightbuffer"})
        EXPECT_EQ(AcceleratorFactory::named(text), nullptr) << text;
    for (const char* text : {"kd-tree", "Grid ", "grid", "", "none"})
        EXPECT_EQ(AcceleratorFactory::labelled(text), nullptr) << text;
    EXPECT_EQ(AcceleratorFactory::of(AcceleratorType(5)), nullptr);
}

TEST(AcceleratorFactory, TheWindowListsItsLabelsInTheirOrder) {
    std::vector<std::string> labels;
    for (const AcceleratorFactory::Entry* e : AcceleratorFactory::inWindowOrder())
        labels.push_back(e->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"No Acceleration", "Grid", "KD-Tree", "AABB-Tree",
                                                "Lightbuffer"}));
}

TEST(AcceleratorFactory, EachBuildIsTheStructureOfItsTypeAndItsOutlineDescribesIt) {
    RandomScene scene(5, 6);
    scene.list.lightPositions = {Vec3(1, 8, 2)};
    scene.list.updateBoundingBox();
    const StructureOutline::Kind kinds[] = {
        StructureOutline::Kind::Loop, StructureOutline::Kind::Hierarchy,
        StructureOutline::Kind::KdTree, StructureOutline::Kind::Grid,
        StructureOutline::Kind::LightBuffer};
    for (const AcceleratorFactory::Entry& e : AcceleratorFactory::entries()) {
        SCOPED_TRACE(e.name);
        const std::unique_ptr<Accelerator> built = createAccelerator(e.type, &scene.list);
        ASSERT_EQ(built != nullptr, e.build != nullptr);
        const StructureOutline outline = StructureOutline::of(built.get(), false);
        EXPECT_EQ(outline.kind, kinds[int(e.type)]);
        if (!built)
            continue;
        EXPECT_EQ(built->type(), e.type);
        EXPECT_GT(outline.count, 0u);
    }
    EXPECT_EQ(createAccelerator(AcceleratorType(7), &scene.list), nullptr);
}
