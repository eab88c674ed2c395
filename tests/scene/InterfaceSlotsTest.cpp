// The virtual operations of the scene interfaces stay in their slots, in the
// order given (the destructor first, as declared): code built against the
// interface calls by slot, so a reordering or an insertion breaks it silently.
// Slots are read from pointers to virtual members as the Itanium C++ ABI of
// x86 lays them out (1 + the byte offset in the vtable).

#include "scene/Checkerboard.h"
#include "scene/Light.h"
#include "scene/Shader.h"
#include "scene/Surface.h"
#include "scene/SurfaceList.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>

namespace {

#if defined(__GXX_ABI_VERSION) && (defined(__x86_64__) || defined(__i386__))
constexpr bool kItaniumX86 = true;
#else
constexpr bool kItaniumX86 = false;
#endif

/// The vtable index of a virtual member function; -1 for one that is not virtual.
template <class Member> std::ptrdiff_t slotOf(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof words);
    if (words[0] % std::ptrdiff_t(sizeof(void*)) != 1)
        return -1;
    return (words[0] - 1) / std::ptrdiff_t(sizeof(void*));
}

// Two vtable entries for the virtual destructor (complete and deleting).
constexpr std::ptrdiff_t kFirst = 2;

} // namespace

TEST(InterfaceSlots, SurfaceOperationsInTheirOrderAndSetShader2AfterThem) {
    if (!kItaniumX86)
        GTEST_SKIP() << "slots are read as the Itanium ABI of x86 lays them out";
    const std::ptrdiff_t slots[] = {
        slotOf(&Surface::setShader),      slotOf(&Surface::getShader),
        slotOf(&Surface::getAABB),        slotOf(&Surface::renderGL),
        slotOf(&Surface::translate),      slotOf(&Surface::rotate),
        slotOf(&Surface::getTranslation), slotOf(&Surface::getRotation),
        slotOf(&Surface::setSelected),    slotOf(&Surface::getSelected),
        slotOf(&Surface::intersect),
    };
    for (std::size_t k = 0; k < std::size(slots); ++k)
        EXPECT_EQ(slots[k], kFirst + std::ptrdiff_t(k)) << "slot " << k + 1;
    // Slot 12, the checkerboard's own; the container adds none, and kind() is
    // no virtual at all.
    EXPECT_EQ(slotOf(&Checkerboard::setShader2), kFirst + 11);
    EXPECT_EQ(
        slotOf(
            static_cast<bool (SurfaceList::*)(const Ray&, double, double, TracingContext&) const>(
                &SurfaceList::intersect)),
        kFirst + 10);
    EXPECT_EQ(slotOf(&Surface::kind), -1);
}

TEST(InterfaceSlots, LightAndShaderOperationsInTheirOrder) {
    if (!kItaniumX86)
        GTEST_SKIP() << "slots are read as the Itanium ABI of x86 lays them out";
    EXPECT_EQ(slotOf(&Light::shadowFeeler), kFirst);
    EXPECT_EQ(slotOf(&Light::renderGL), kFirst + 1);
    EXPECT_EQ(slotOf(&Light::kind), -1);
    EXPECT_EQ(slotOf(&Shader::shade), kFirst);
    EXPECT_EQ(slotOf(&Shader::shadeGL), kFirst + 1);
    EXPECT_EQ(slotOf(&Shader::shadeAmbient), kFirst + 2);
}
