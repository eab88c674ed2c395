#pragma once

#include "geometry/Color3T.h"
#include "geometry/VectorT.h"

#include <cstddef>
#include <vector>

struct ExplainedRay;
struct PixelExplanation;

/// The preview's drawing of a pixel's explanation: every ray of its tree as a
/// thick line from its origin to its hit, coloured by kind; every shadow ray
/// from the hit towards its light, in one colour when lit and another up to
/// its blocker when blocked; a miss as a stretch towards the background. Drawn
/// over the scene, unlit, so that no surface hides a ray. One segment (a ray,
/// or a shadow ray) can be picked out as highlighted.
class RayTreeOverlay {
public:
    enum class Kind { Primary, Reflected, Refracted, ShadowLit, ShadowBlocked, Miss };

    struct Segment {
        Vec3 start;
        Vec3 end;
        Kind kind;
        const ExplainedRay* ray; ///< the node the segment belongs to
        int light;               ///< the shadow ray's index in ray->lights; -1 for the ray
        bool faint;              ///< a blocked shadow ray beyond its blocker
        std::size_t step;        ///< its step in a lecture (ExplanationSteps), from 0
    };

    /// The colour of each kind, as the panel's legend shows it too.
    static Color3 colour(Kind kind);

    /// Shows the segments of `explanation`: misses and shadow rays towards
    /// lights at infinity are `reach` long.
    void show(const PixelExplanation& explanation, double reach);
    void clear();
    bool empty() const { return segments_.empty(); }
    const std::vector<Segment>& shown() const { return segments_; }
    /// Picks out the segments of `ray` (light -1: the ray itself, else that
    /// shadow ray); none when `ray` is null.
    void highlight(const ExplainedRay* ray, int light);
    bool highlighted(const Segment& s) const {
        return s.ray == highlightRay_ && s.light == highlightLight_;
    }
    /// Shows only the first `steps` steps of the tree (its rays and shadow
    /// rays in the order of ExplanationSteps); every step after show().
    void reveal(std::size_t steps) { revealed_ = steps; }
    std::size_t revealed() const { return revealed_; }
    bool drawn(const Segment& s) const { return s.step < revealed_; }

    /// Draws over whatever is drawn, with the current matrices; leaves depth
    /// testing and lighting on, as the preview draws with them.
    void drawGL() const;

    /// Drawn for a room: every line at least kLineWidth wide, faint ones too,
    /// and every width times `pixelRatio` (device pixels per pixel), so that a
    /// scaled screen shows them as wide as an unscaled one.
    void setEmphasis(bool on, double pixelRatio);

    /// Line width in pixels of a segment, and of a highlighted one.
    static constexpr float kLineWidth = 3.0f;
    static constexpr float kHighlightWidth = 7.0f;
    /// The dark rim around a highlighted segment and around the hit points,
    /// on each side: they stand out on white and on black alike.
    static constexpr float kRimWidth = 2.0f;
    static constexpr float kHitPointSize = 8.0f;

private:
    std::vector<Segment> segments_;
    struct HitPoint {
        Vec3 at;
        std::size_t step; ///< the step of the ray that hit there
    };
    std::vector<HitPoint> hits_;
    std::size_t revealed_ = kEveryStep;
    static constexpr std::size_t kEveryStep = ~std::size_t(0);
    const ExplainedRay* highlightRay_ = nullptr;
    int highlightLight_ = -1;
    bool emphasis_ = false;
    float widthScale_ = 1.0f;
};
