/*
 * Grows and empties the tables of recorded places.
 */
#include "render/ScenePlaces.h"

void ScenePlaces::setMaterial(std::size_t id, Place p) {
    // Id 3 first makes four entries, 0 to 2 unknown.
    if (id >= materials_.size())
        materials_.resize(id + 1);
    materials_[id] = p;
}

void ScenePlaces::clear() {
    file.clear();
    surfaces_.clear();
    materials_.clear();
    lights_.clear();
}
