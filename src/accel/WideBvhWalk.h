// The walk of WideBvh, written once for every instruction set: WideBvh.cpp
// includes it for the plain C++ and SSE2 forms, WideKernelsAvx2.cpp after its
// AVX2 target pragma for the AVX2 form, so that the box and triangle tests
// inline into the loop in each. Hence no include guard, everything in an
// anonymous namespace (each file its own copy), and no includes: everything
// it uses is included before it.
//
// `Kernels` supplies boxes() and triangles() as WideKernels defines them
// (LaneKernels<L> for the lane types L of one form).

namespace {

template <class Kernels, class Search>
inline void testLeaf(const WideBvh& bvh, uint32_t child, uint32_t info, const Ray& ray,
                     const BoxRay& boxRay, Search& search) {
    const uint32_t count = info >> 2;
    if ((info & 3u) == WideBvh::kTriangleLeaf) {
        for (uint32_t b = child; b < child + count; ++b) {
            const TriangleBlock& block = bvh.blocks()[b];
            TriangleHit hits[4];
            int mask = Kernels::triangles(block, ray, search.tmin(), search.bound(), hits);
            search.tally.primitives(bvh.blockLanes()[b]);
            while (mask) {
                const int k = std::countr_zero(unsigned(mask));
                mask &= mask - 1;
                search.offer(hits[k], bvh.blockIds()[4 * size_t(b) + size_t(k)],
                             Vec3(block.n[0][k], block.n[1][k], block.n[2][k]));
                if (search.done())
                    return;
            }
        }
        return;
    }
    // A Far ray's other surfaces are the caller's (PreparedScene::testObjects).
    if (boxRay.pad > 0.0)
        return;
    for (uint32_t k = child; k < child + count && !search.done(); ++k)
        bvh.scene().test(bvh.objects()[k], ray, search);
}

template <class Kernels, class Search>
inline void walkWide(const WideBvh& bvh, const Ray& ray, double pad, Search& search) {
    const BoxRay boxRay(ray, pad);
    struct Pending {
        uint32_t child;
        uint32_t info;
        double entry;
    };
    Pending stack[WideBvh::kStackSize];
    unsigned size = 0;
    const WideNode* nodes = bvh.nodes().data();
    uint32_t node = 0;
    for (;;) {
        const WideNode& n = nodes[node];
        double entry[4];
        int mask = Kernels::boxes(n, boxRay, search.tmin(), search.bound(), entry);
        search.tally.node();
        search.tally.boxes(4u - unsigned((n.info[0] & 3u) == WideBvh::kEmpty) -
                           unsigned((n.info[1] & 3u) == WideBvh::kEmpty) -
                           unsigned((n.info[2] & 3u) == WideBvh::kEmpty) -
                           unsigned((n.info[3] & 3u) == WideBvh::kEmpty));
        // The children met, nearest first (insertion into at most four).
        Pending met[4];
        int count = 0;
        while (mask) {
            const int k = std::countr_zero(unsigned(mask));
            mask &= mask - 1;
            int at = count++;
            while (at > 0 && met[at - 1].entry > entry[k]) {
                met[at] = met[at - 1];
                --at;
            }
            met[at] = {n.child[k], n.info[k], entry[k]};
        }
        for (int i = count - 1; i >= 1; --i)
            stack[size++] = met[i];
        if (count > 0) {
            if ((met[0].info & 3u) == WideBvh::kInterior) {
                node = met[0].child;
                continue;
            }
            testLeaf<Kernels>(bvh, met[0].child, met[0].info, ray, boxRay, search);
            if (search.done())
                return;
        }
        // The next waiting child still worth visiting.
        for (;;) {
            if (size == 0)
                return;
            const Pending& p = stack[--size];
            if (!(p.entry <= search.bound()))
                continue;
            if ((p.info & 3u) == WideBvh::kInterior) {
                node = p.child;
                break;
            }
            testLeaf<Kernels>(bvh, p.child, p.info, ray, boxRay, search);
            if (search.done())
                return;
        }
    }
}

} // namespace
