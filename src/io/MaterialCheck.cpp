/*
 * Checks loaded materials for two faults: an id used by more than one element, and refraction lost
 * to an index of 0. The loader's record is matched to the XML by position, entry k of its arrays
 * belonging to the k-th material child, so the nodes are first fetched into an array in that
 * order. Both passes index this array, and the repeated ids are reported before the zero indices.
 */
#include "io/MaterialCheck.h"

#include "io/ElementPlace.h"
#include "io/FindingList.h"
#include "io/NumberReader.h"
#include "io/XmlNode.h"
#include "render/NumberStyle.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr NumberStyle kStyle{6, "(", ", ", ")"};

int lineOf(const XmlNode& node) {
    int line, column;
    node.sourcePosition(&line, &column);
    return line;
}

} // namespace

void MaterialCheck::check(const char* path, const XmlNode& materials, const SceneLoader::Made& made,
                          FindingList& findings) {
    const std::size_t n = made.materialIds.size();
    // In order, each found once: asked for by index out of order, the
    // children would be counted from the start every time.
    std::vector<XmlNode> nodes;
    nodes.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        nodes.push_back(materials.getChildNode("material", int(k)));
    // The elements of each id in file order, and the last one that made a
    // material: the one the table keeps.
    std::map<int, std::vector<std::size_t>> byId;
    // Elements with a negative id stay out of the groups, so they never count as repeats.
    for (std::size_t k = 0; k < n; ++k)
        if (made.materialIds[k] >= 0)
            byId[made.materialIds[k]].push_back(k);
    for (const auto& [id, elements] : byId) {
        if (elements.size() < 2)
            continue;
        const XmlNode& first = nodes[elements.front()];
        // n is one past the last element index, so it can stand for "no element made a material".
        const std::size_t none = n;
        std::size_t kept = none;
        // Later elements overwrite earlier ones: when elements 0, 2 and 5 share an id and 5 made
        // nothing, kept ends as 2.
        for (const std::size_t k : elements)
            if (made.materialsMade[k])
                kept = k;
        // The first element is only the reference, so three uses of an id give two findings.
        for (std::size_t e = 1; e < elements.size(); ++e) {
            const std::size_t k = elements[e];
            const XmlNode& m = nodes[k];
            const std::string keeps =
                kept == none ? "none is made with it"
                : kept == k  ? "this one"
                             : "the one at line " + std::to_string(lineOf(nodes[kept]));
            findings.atAttribute(
                m, "id",
                ElementPlace(path, m, "material", m.getAttribute("type")).element(id) + ": id " +
                    std::to_string(id) + " is given again (first at line " +
                    std::to_string(lineOf(first)) +
                    "); the table keeps the last material made with an id: " + keeps);
        }
    }

    for (std::size_t k = 0; k < n; ++k) {
        if (!made.materialsMade[k])
            continue;
        const XmlNode& m = nodes[k];
        float index = 1.0f, weight[3] = {0, 0, 0};
        // An index of 0 is reported only when all three weights were read too; fewer than three
        // numbers in refractive pass the material over.
        if (NumberReader::readFloats(m.getAttribute("refractiveIndex"), &index, 1) != 1 ||
            index != 0.0f || NumberReader::readFloats(m.getAttribute("refractive"), weight, 3) != 3)
            continue;
        if (weight[0] == 0.0f && weight[1] == 0.0f && weight[2] == 0.0f)
            continue; // nothing was to be seen through it
        findings.atAttribute(
            m, "refractiveIndex",
            ElementPlace(path, m, "material", m.getAttribute("type")).element(made.materialIds[k]) +
                ": refractiveIndex 0: the tracer bends a ray entering it by 1/n, so every one "
                "is totally reflected and the refractive weight " +
                kStyle.triple(weight[0], weight[1], weight[2]) +
                " adds nothing: nothing is seen through it");
    }
}
