/*
 * Flattens the ray tree into a list of steps and moves a position along it. current_ counts the
 * steps shown, while steps_ is indexed from 0. The moves report whether the position changed.
 */
#include "render/ExplanationSteps.h"

#include "render/PixelExplanation.h"

namespace {

// A ray with two lights and a reflected child with one light gives (ray, -1), (ray, 0), (ray, 1),
// (child, -1), (child, 0).
void collect(const ExplainedRay& r, std::vector<ExplanationSteps::Step>& out) {
    out.push_back({&r, -1});
    for (std::size_t k = 0; k < r.lights.size(); ++k)
        out.push_back({&r, int(k)});
    // Children are kept in the order they were spawned: reflected, then refracted.
    for (const ExplainedRay& c : r.children)
        collect(c, out);
}

} // namespace

ExplanationSteps::ExplanationSteps(const PixelExplanation& e) {
    if (e.ray)
        collect(*e.ray, steps_);
    current_ = steps_.size();
}

std::size_t ExplanationSteps::indexOf(const ExplainedRay* ray, int light) const {
    for (std::size_t k = 0; k < steps_.size(); ++k)
        if (steps_[k].ray == ray && steps_[k].light == light)
            return k;
    return steps_.size();
}

// Does not check the range of k: the callers keep it from 1 to steps_.size().
bool ExplanationSteps::moveTo(std::size_t k) {
    if (steps_.empty() || k == current_)
        return false;
    current_ = k;
    return true;
}

bool ExplanationSteps::next() {
    return current_ < steps_.size() && moveTo(current_ + 1);
}

bool ExplanationSteps::previous() {
    return current_ > 1 && moveTo(current_ - 1);
}

bool ExplanationSteps::first() {
    return moveTo(1);
}

bool ExplanationSteps::last() {
    return moveTo(steps_.size());
}

std::string ExplanationSteps::label() const {
    if (steps_.empty())
        return {};
    return "Step " + std::to_string(current_) + " of " + std::to_string(steps_.size());
}
