/*
 * Turns the tracer's stream of notifications into a tree of ExplainedRay nodes. path_ works as a
 * stack: beginRay pushes a node, the calls that follow fill path_.back(), and endRay pops it and
 * hands its colour to the parent, so a beginRay must be matched by an endRay. Once maxRays_ nodes
 * exist, unrecordedDepth_ counts the nesting of rays without a node, and the other callbacks
 * return early so that their data does not land on the recorded ancestor. lit completes the light
 * sample that shadow has just added.
 */
#include "render/ExplanationRecorder.h"

#include "render/PhongShader.h"
#include "scene/SurfaceList.h"
#include "scene/Triangle.h"

#include <algorithm>

ExplanationRecorder::ExplanationRecorder(const SurfaceList& scene,
                                         const std::vector<Shader*>& materials, std::size_t maxRays)
    : scene_(scene), materials_(materials), maxRays_(maxRays) {}

void ExplanationRecorder::beginRay(RayKind kind, unsigned depth, const Ray& ray, double tmin,
                                   double tmax) {
    // recorded_ never falls, so once the limit is reached no later ray gets a node. With a limit
    // of 2, the primary ray and its first child are kept; a grandchild raises unrecordedDepth_ to
    // 1 and its own child to 2, and both are counted in the first child's omittedRays.
    if (unrecordedDepth_ > 0 || recorded_ == maxRays_) {
        if (unrecordedDepth_ == 0)
            unrecordedKind_ = kind;
        ++unrecordedDepth_;
        ++omitted_;
        if (!path_.empty())
            ++path_.back()->omittedRays;
        return;
    }
    ++recorded_;
    ExplainedRay* node = nullptr;
    if (path_.empty()) {
        root_.emplace();
        node = &*root_;
    } else {
        // Growing this vector may move the earlier siblings, but those have ended and path_ no
        // longer points at them.
        node = &path_.back()->children.emplace_back();
    }
    node->kind = kind;
    node->depth = depth;
    node->origin = ray.origin;
    node->direction = ray.direction;
    node->tmin = tmin;
    node->tmax = tmax;
    path_.push_back(node);
}

// Pushes no node, so no endRay may follow for this ray; its black is stored with the parent here
// instead.
void ExplanationRecorder::cutOff(RayKind kind) {
    if (unrecordedDepth_ > 0)
        return;
    if (path_.empty())
        return; // the primary ray itself: nothing is traced at all
    (kind == RayKind::Refracted ? path_.back()->refractCutOff : path_.back()->reflectCutOff) = true;
    // The tracer adds black for it.
    spawnedColour(kind, Color3());
}

void ExplanationRecorder::miss(const Color3& background) {
    if (unrecordedDepth_ > 0)
        return;
    path_.back()->background = background;
}

void ExplanationRecorder::hit(const TracingContext& ctx, bool entering) {
    if (unrecordedDepth_ > 0)
        return;
    // Assigned rather than emplaced: clang judges the nested struct not default
    // constructible where the optional member is declared, before its
    // initialisers are seen.
    std::optional<ExplainedRay::Hit>& slot = path_.back()->hit;
    slot = ExplainedRay::Hit();
    ExplainedRay::Hit& h = *slot;
    h.t = ctx.t;
    h.point = ctx.hitPoint;
    h.normal = ctx.normal;
    h.surface = name(ctx.listPosition);
    h.material = materialIndex(ctx.shader);
    h.inside = !entering;
    if (const auto* material = static_cast<const PhongShader*>(ctx.shader)) {
        h.hasMaterial = true;
        h.diffuseColour = material->diffuse;
        h.specularColour = material->specular;
        h.shininess = material->shininess;
    }
}

void ExplanationRecorder::ambient(const Color3& colour) {
    if (unrecordedDepth_ > 0)
        return;
    path_.back()->ambient = colour;
}

void ExplanationRecorder::shadow(std::size_t light, const Ray& ray, double tmin, double maxT,
                                 const Color3& lightColour, bool blocked,
                                 const TracingContext& blocker) {
    if (unrecordedDepth_ > 0)
        return;
    ExplainedRay::LightSample& l = path_.back()->lights.emplace_back();
    l.light = light;
    l.origin = ray.origin;
    l.direction = ray.direction;
    l.tmin = tmin;
    l.maxT = maxT;
    l.lightColor = lightColour;
    l.blocked = blocked;
    if (blocked) {
        l.blocker = name(blocker.listPosition);
        l.blockerT = blocker.t;
    }
}

void ExplanationRecorder::lit(std::size_t, const TracingContext& ctx, const Color3& term) {
    if (unrecordedDepth_ > 0)
        return;
    // Takes the newest sample and ignores the light index, so shadow must have been called for the
    // same light just before.
    ExplainedRay::LightSample& l = path_.back()->lights.back();
    l.term = term;
    // The two products shade() sums, each as it computes it; their sum may
    // differ from the term in the last digit.
    const auto* material = static_cast<const PhongShader*>(ctx.shader);
    const PhongShader::Factors f = material->factors(ctx);
    l.facing = f.facing;
    l.nDotL = f.nDotL;
    if (!f.facing)
        return;
    l.nDotH = f.nDotH;
    l.power = f.power;
    const Color3& c = ctx.lightColor;
    const Color3& kd = material->diffuse;
    const Color3& ks = material->specular;
    l.diffuse = Color3(f.nDotL * kd.r * c.r, f.nDotL * kd.g * c.g, f.nDotL * kd.b * c.b);
    l.specular = Color3(f.power * ks.r * c.r, f.power * ks.g * c.g, f.power * ks.b * c.b);
}

void ExplanationRecorder::reflect(const Color3& weight, const Ray::Mirror& mirror) {
    if (unrecordedDepth_ > 0)
        return;
    path_.back()->reflectWeight = weight;
    path_.back()->nDotD = mirror.dDotN;
}

void ExplanationRecorder::refract(const Color3& weight, bool totalInternalReflection,
                                  const Ray::Refraction& refraction) {
    if (unrecordedDepth_ > 0)
        return;
    ExplainedRay& r = *path_.back();
    if (totalInternalReflection)
        r.totalInternalReflection = true;
    else
        r.refractWeight = weight;
    // Assigned rather than emplaced, as the hit is (clang before 16).
    r.refraction = ExplainedRay::Refraction();
    ExplainedRay::Refraction& f = *r.refraction;
    f.eta = refraction.eta;
    f.cosIncident = refraction.cosI;
    f.k = refraction.k;
    // cosT is the square root of k, which has no real value when k is negative.
    if (!totalInternalReflection)
        f.cosTransmitted = refraction.cosT();
}

void ExplanationRecorder::endRay(const Color3& colour) {
    if (unrecordedDepth_ > 0) {
        // Only the outermost unrecorded ray can have a recorded parent, so its colour alone is
        // passed on; deeper ones just lower the count. path_ is empty here when even the primary
        // ray went unrecorded.
        if (--unrecordedDepth_ == 0 && !path_.empty())
            spawnedColour(unrecordedKind_, colour);
        return;
    }
    path_.back()->color = colour;
    // Read before the pop: afterwards path_.back() is the parent, which is the node spawnedColour
    // writes to.
    const RayKind kind = path_.back()->kind;
    path_.pop_back();
    if (!path_.empty())
        spawnedColour(kind, colour);
}

void ExplanationRecorder::spawnedColour(RayKind kind, const Color3& colour) {
    (kind == RayKind::Refracted ? path_.back()->refractedColour : path_.back()->reflectedColour) =
        colour;
}

// A position outside the list gives the default id, with -1 indices and an empty type. The element
// and the triangle are looked up independently, so a triangle keeps its number even where no
// element claims it.
ExplainedRay::SurfaceId ExplanationRecorder::name(std::uint32_t listPosition) const {
    ExplainedRay::SurfaceId id;
    if (listPosition >= scene_.surfaces.size())
        return id;
    const std::size_t element = scene_.elementAt(listPosition);
    if (element < scene_.elements.size()) {
        id.index = int(element);
        id.type = scene_.elements[element].type;
    }
    const Surface& s = *scene_.surfaces[listPosition];
    if (s.kind() == SurfaceKind::Triangle)
        id.triangle = static_cast<const Triangle&>(s).triangleIndex;
    return id;
}

// Compares pointers, so two materials with equal values stay distinct. A null shader gives -1 even
// if the table holds a null.
int ExplanationRecorder::materialIndex(const Shader* shader) const {
    const auto at = std::find(materials_.begin(), materials_.end(), shader);
    return shader && at != materials_.end() ? int(at - materials_.begin()) : -1;
}
