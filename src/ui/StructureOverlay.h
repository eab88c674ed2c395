#pragma once

#include "accel/StructureOutline.h"
#include "render/Legend.h"
#include "scene/AcceleratorType.h"

#include <QString>
#include <cstdint>
#include <vector>

class Raytracer;
class SurfaceList;

/// The acceleration structure drawn over the preview: the hierarchy's boxes
/// down to a chosen depth, the kd-tree's split planes and the cells of its
/// leaves that hold something, the grid's occupied cells, or the light
/// buffer's cube of directions around the first point light with each face's
/// cells. Levels take the light colours of the views' palette, the root's
/// first; lines are drawn over the surfaces, unlit, so nothing hides them.
///
/// The structure is built as a render builds it, from the scene as it stands
/// when it is built (here, or elsewhere on a copy of the scene: outlineOf),
/// and dropped at once: what stays is its outline and the lines of the
/// levels shown.
class StructureOverlay {
public:
    /// Builds `type`'s structure over `scene` with `tracer`'s lights, keeps
    /// its outline and drops it. Not while the tracer renders (the scene's
    /// structure is the render's then).
    void rebuild(const Raytracer& tracer, SurfaceList& scene, AcceleratorType type,
                 const Vec3& focus);
    /// The outline of `type`'s structure over `scene`, built with `tracer`'s
    /// lights as a render builds it, and dropped. On any thread, for a scene
    /// that thread alone uses.
    static StructureOutline outlineOf(const Raytracer& tracer, SurfaceList& scene,
                                      AcceleratorType type);
    /// Shows `outline`, of `type`'s structure. The light cube is drawn as large
    /// as reaches `focus` (the camera's look-at point): the face that sees the
    /// scene lies in it, its cells over the parts of the scene they list.
    void show(AcceleratorType type, const Vec3& focus, StructureOutline outline);
    /// What is shown.
    const StructureOutline& outline() const { return outline_; }
    /// Forgets the outline (the scene is gone).
    void clear();
    /// The deepest level drawn, the root at 0 (the hierarchy and kd-tree).
    void setDepth(int depth);

    /// Draws the lines into the current OpenGL context.
    void drawGL() const;
    /// Drawn for a room: lines kEmphasisWidth wide (times `pixelRatio`,
    /// device pixels per pixel) over a dark outline, which keeps pale levels
    /// apart from a pale sky or floor.
    void setEmphasis(bool on, double pixelRatio);
    static constexpr float kEmphasisWidth = 3.0f;

    /// What is drawn, in a sentence: the structure's size and the part shown.
    QString description() const;
    /// The key to the colours drawn: a swatch per level shown (or per face of
    /// the light cube, or the grid's cells); empty when nothing is drawn.
    Legend key() const;
    /// n as an English ordinal: 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, 21st.
    static QString ordinal(int n);
    /// Line segments drawn: two vertices each.
    std::size_t segmentCount() const { return vertices_.size() / 6; }

private:
    void addSegment(const Vec3& a, const Vec3& b, std::uint32_t rgb);
    void addBox(const Vec3& lo, const Vec3& hi, std::uint32_t rgb);
    void addSplit(const StructureOutline::Split& split, std::uint32_t rgb);
    void addCube(const StructureOutline::Cube& cube);
    /// The lines of the levels down to depth_.
    void makeLines();
    void addShapes();

    /// Up to this many lines are opaque; more share the opacity of that many.
    static constexpr std::size_t kOpaqueSegments = 4000;
    static constexpr int kFaintestAlpha = 24;
    /// Cell borders drawn across a face of the light cube, at most.
    static constexpr int kCubeLines = 48;

    AcceleratorType type_ = NO_ACCELERATION;
    bool built_ = false;
    StructureOutline outline_;
    Vec3 focus_;
    int depth_ = 3;
    std::size_t boxesShown_ = 0;
    std::size_t splitsShown_ = 0;
    std::vector<float> vertices_;        ///< x, y, z per vertex
    std::vector<unsigned char> colours_; ///< r, g, b, a per vertex
    int cubeStep_ = 1;                   ///< every cubeStep_-th cell border of the cube drawn
    bool emphasis_ = false;
    float widthScale_ = 1.0f;
};
