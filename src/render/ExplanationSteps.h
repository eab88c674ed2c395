#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ExplainedRay;
struct PixelExplanation;

/// A pixel's explanation told one step at a time, as a lecture reveals it: a
/// step is one ray or one shadow ray, in the order the tracer asked the scene
/// about them (a ray, its shadow rays, its reflected subtree, then its
/// refracted subtree), which is not the deepest-first order of the ray
/// display. Step K (from 1) shows steps 1 to K; a new explanation opens at the
/// last step, the whole tree.
///
/// The steps point into the explanation, which must outlive them.
class ExplanationSteps {
public:
    struct Step {
        const ExplainedRay* ray = nullptr;
        int light = -1; ///< the shadow ray's index in ray->lights; -1 for the ray itself
    };

    ExplanationSteps() = default;
    explicit ExplanationSteps(const PixelExplanation& explanation);

    /// Rays plus shadow rays recorded; 0 when nothing was traced.
    std::size_t count() const { return steps_.size(); }
    const Step& at(std::size_t k) const { return steps_[k]; }
    /// The step of `ray` (light -1) or of its shadow ray to light `light`;
    /// count() when it is none of them.
    std::size_t indexOf(const ExplainedRay* ray, int light) const;

    /// The current step, from 1; 0 when there is none.
    std::size_t current() const { return current_; }
    /// Moves on a step, back a step, to the first (the primary ray alone) or
    /// to the last (the whole tree); false when that changes nothing.
    bool next();
    bool previous();
    bool first();
    bool last();
    /// Whether step k (from 0) is shown at the current step.
    bool revealed(std::size_t k) const { return k < current_; }

    /// "Step K of N"; empty when there are no steps.
    std::string label() const;

private:
    bool moveTo(std::size_t k);

    std::vector<Step> steps_;
    std::size_t current_ = 0;
};
