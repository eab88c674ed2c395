#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// Where in its scene file each element a scene was built from stands, at its
/// start tag: every surface the scene container lists (by its element's index
/// in SurfaceList::elements, the explanation's "surface N"), every material of
/// the table a material element made (by id) and every light (by its index in
/// the tracer's list). The loader records them when asked to (record(true)):
/// working out a place costs about as much as reading a small element, and
/// only a scene file's source shown beside the picture asks for them.
class ScenePlaces {
public:
    /// Whether the loads that follow record the places; off at first.
    void record(bool on) { recording_ = on; }
    bool recording() const { return recording_; }

    /// A place in the file: 1-based line and column; 0, 0 for none.
    struct Place {
        int line = 0;
        int column = 0;
        bool known() const { return line > 0; }
    };

    /// The scene file, as the loader was given it.
    std::string file;

    /// The place of surface element `index`, material `id` (none for a
    /// material of a mesh's library, or an id no element filled) and light
    /// `index`; none for an index beyond those recorded.
    Place surface(std::size_t index) const { return at(surfaces_, index); }
    Place material(std::size_t id) const { return at(materials_, id); }
    Place light(std::size_t index) const { return at(lights_, index); }

    void addSurface(Place p) { surfaces_.push_back(p); }
    void setMaterial(std::size_t id, Place p);
    void addLight(Place p) { lights_.push_back(p); }
    std::size_t surfaceCount() const { return surfaces_.size(); }

    /// Forgets the places (not whether they are recorded).
    void clear();

private:
    static Place at(const std::vector<Place>& places, std::size_t k) {
        return k < places.size() ? places[k] : Place();
    }

    std::vector<Place> surfaces_;
    std::vector<Place> materials_;
    std::vector<Place> lights_;
    bool recording_ = false;
};
