#pragma once

#include "render/ExplainedRay.h"
#include "render/TraceObserver.h"

#include <cstdint>
#include <optional>
#include <vector>

class Shader;
class SurfaceList;

/// A trace observer that keeps everything it is told as the tree of
/// ExplainedRay nodes, naming surfaces as the scene file does (through the
/// container's elements) and materials by their index in the material table.
class ExplanationRecorder : public TraceObserver {
public:
    ExplanationRecorder(const SurfaceList& scene, const std::vector<Shader*>& materials);

    void beginRay(RayKind kind, unsigned depth, const Ray& ray, double tmin, double tmax) override;
    void cutOff(RayKind kind) override;
    void miss(const Color3& background) override;
    void hit(const TracingContext& ctx, bool entering) override;
    void ambient(const Color3& colour) override;
    void shadow(std::size_t light, const Ray& ray, double tmin, double maxT, bool blocked,
                const TracingContext& blocker) override;
    void lit(std::size_t light, const TracingContext& ctx, const Color3& term) override;
    void reflect(const Color3& weight) override;
    void refract(const Color3& weight, bool totalInternalReflection) override;
    void endRay(const Color3& colour) override;

    /// The primary ray's node once the trace is over; none when the depth
    /// limit left nothing to trace.
    std::optional<ExplainedRay> takeTree() { return std::move(root_); }

private:
    ExplainedRay::SurfaceId name(std::uint32_t listPosition) const;
    int materialIndex(const Shader* shader) const;

    const SurfaceList& scene_;
    const std::vector<Shader*>& materials_;
    std::optional<ExplainedRay> root_;
    /// The rays being traced, outermost first. Only the last one's children
    /// grow, so the pointers to the others stay valid.
    std::vector<ExplainedRay*> path_;
};
