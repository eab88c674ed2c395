#pragma once

#include "render/ExplainedRay.h"
#include "render/TraceObserver.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class Shader;
class SurfaceList;

/// A trace observer that keeps everything it is told as the tree of
/// ExplainedRay nodes, naming surfaces as the scene file does (through the
/// container's elements) and materials by their index in the material table.
///
/// A tree that branches at every level (a material that both reflects and
/// refracts) doubles with each one, so the recorder keeps at most `maxRays`
/// rays: the first ones in the order they are traced, each of them whole.
/// The rays after them are traced as ever but only counted, at their nearest
/// recorded ancestor (ExplainedRay::omittedRays), so the colours, and the
/// pixel's value, are those of the whole tree.
class ExplanationRecorder : public TraceObserver {
public:
    /// Rays kept when nobody says otherwise: about 10 MB of tree, where the
    /// whole tree of a glass pixel at depth 60 holds half a million rays.
    static constexpr std::size_t kDefaultMaxRays = 10000;

    ExplanationRecorder(const SurfaceList& scene, const std::vector<Shader*>& materials,
                        std::size_t maxRays = kDefaultMaxRays);

    void beginRay(RayKind kind, unsigned depth, const Ray& ray, double tmin, double tmax) override;
    void cutOff(RayKind kind) override;
    void miss(const Color3& background) override;
    void hit(const TracingContext& ctx, bool entering) override;
    void ambient(const Color3& colour) override;
    void shadow(std::size_t light, const Ray& ray, double tmin, double maxT,
                const Color3& lightColour, bool blocked, const TracingContext& blocker) override;
    void lit(std::size_t light, const TracingContext& ctx, const Color3& term) override;
    void reflect(const Color3& weight, const Ray::Mirror& mirror) override;
    void refract(const Color3& weight, bool totalInternalReflection,
                 const Ray::Refraction& refraction) override;
    void endRay(const Color3& colour) override;

    /// The primary ray's node once the trace is over; none when the depth
    /// limit left nothing to trace.
    std::optional<ExplainedRay> takeTree() { return std::move(root_); }
    /// The rays traced but not recorded, over the whole tree.
    std::size_t omittedRays() const { return omitted_; }

private:
    ExplainedRay::SurfaceId name(std::uint32_t listPosition) const;
    int materialIndex(const Shader* shader) const;
    /// Tells the ray being traced what its spawned ray of `kind` brought back.
    void spawnedColour(RayKind kind, const Color3& colour);

    const SurfaceList& scene_;
    const std::vector<Shader*>& materials_;
    std::optional<ExplainedRay> root_;
    /// The rays being traced, outermost first. Only the last one's children
    /// grow, so the pointers to the others stay valid.
    std::vector<ExplainedRay*> path_;
    std::size_t maxRays_;
    std::size_t recorded_ = 0;
    std::size_t omitted_ = 0;
    /// Unrecorded rays being traced, nested: while it is not 0, what the
    /// tracer tells belongs to a ray that has no node.
    unsigned unrecordedDepth_ = 0;
    /// The kind of the outermost unrecorded ray, a child of path_.back().
    RayKind unrecordedKind_ = RayKind::Primary;
};
