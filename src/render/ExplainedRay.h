#pragma once

#include "geometry/Color3T.h"
#include "geometry/VectorT.h"
#include "render/TraceObserver.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// One ray of a pixel's tree as the tracer followed it, with the numbers it
/// computed on the way: its hit or miss, the terms of its colour and the rays
/// it spawned, in the order it spawned them. A ray the depth limit cut off was
/// never traced and has no node; its parent says so (reflectCutOff,
/// refractCutOff) and adds black for it.
struct ExplainedRay {
    /// What the loader made of a surface: its index among the surfaces the
    /// scene file lists (counting only those created), its type as the file
    /// writes it and, for a mesh, which of its triangles.
    struct SurfaceId {
        int index = -1;    ///< -1: a surface no element of the scene file made
        std::string type;  ///< "sphere", "meshfile", ...; empty when unknown
        int triangle = -1; ///< index in its mesh; -1 for anything but a mesh triangle
    };

    struct Hit {
        double t = 0.0;
        Vec3 point;
        Vec3 normal; ///< as the surface gives it, which shading uses unturned
        SurfaceId surface;
        int material = -1; ///< index in the material table; -1 when not in it
        /// The hit has a material (the loader sees that every surface has
        /// one); without, it is black and spawns nothing.
        bool hasMaterial = false;
        /// The material's colours and exponent the light terms are made of.
        Color3 diffuseColour;
        Color3 specularColour;
        double shininess = 0.0;
        /// The ray arrives against the normal (from inside, or grazing), so
        /// refraction turns the normal and uses 1/n.
        bool inside = false;
    };

    /// One light at a hit.
    struct LightSample {
        std::size_t light = 0; ///< index in the tracer's lights, in file order
        Vec3 origin;
        Vec3 direction; ///< towards the light, not of unit length
        double tmin = 0.0;
        double maxT = 0.0;
        bool blocked = false;
        SurfaceId blocker; ///< when blocked
        double blockerT = 0.0;
        /// The light's colour at the point, as the light gave it with the
        /// shadow ray (after its falloff), blocked or not.
        Color3 lightColor;
        bool facing = false; ///< when lit: N·L >= 0, else the light adds nothing
        /// When not blocked: the cosine of the shading normal with the unit
        /// direction to the light, as the material computed it.
        std::optional<double> nDotL;
        /// When lit and facing: N·H with the half vector, and N·H raised to
        /// the shininess, the factor of the specular colour.
        std::optional<double> nDotH;
        std::optional<double> power;
        Color3 diffuse; ///< when lit: the two parts of the light's term
        Color3 specular;
        Color3 term; ///< when lit: what the light added, exactly
    };

    /// The numbers of Snell's law at a hit on a refracting material, as
    /// Ray::refraction computed them for the tracer.
    struct Refraction {
        double eta = 0.0;         ///< the relative index: 1/n entering, n leaving
        double cosIncident = 0.0; ///< -D·N, N turned towards the ray
        double k = 0.0;           ///< 1 - eta^2 (1 - cosIncident^2); < 0: totally reflected
        std::optional<double> cosTransmitted; ///< sqrt(k), when k >= 0
    };

    RayKind kind = RayKind::Primary;
    unsigned depth = 0; ///< levels left, this ray's included
    Vec3 origin;
    Vec3 direction;
    double tmin = 0.0;
    double tmax = 0.0;
    std::optional<Hit> hit;           ///< none: a miss
    std::optional<Color3> background; ///< a miss's colour
    Color3 ambient;
    std::vector<LightSample> lights;
    std::optional<Color3> reflectWeight; ///< the mirror ray's weight, when spawned
    /// When a mirror ray is spawned: N·D, the hit's normal with the unit
    /// direction, of which the mirror direction D - 2 (N·D) N is made.
    std::optional<double> nDotD;
    std::optional<Color3> refractWeight; ///< the refracted ray's weight, when spawned
    bool totalInternalReflection = false;
    /// Where the material refracts, the numbers that decided whether and how.
    std::optional<Refraction> refraction;
    /// What the spawned rays brought back, which their weights multiply
    /// (black for a ray the depth limit cut off); also for rays past the
    /// recorder's limit, which have no node.
    std::optional<Color3> reflectedColour;
    std::optional<Color3> refractedColour;
    bool reflectCutOff = false; ///< the mirror ray was due, but no depth was left
    bool refractCutOff = false;
    Color3 color; ///< the sum of the terms, before clamping
    std::vector<ExplainedRay> children;
    /// Rays traced below this one but not recorded, past the recorder's limit:
    /// those whose nearest recorded ancestor this ray is. Their colours are in
    /// `color` all the same.
    std::size_t omittedRays = 0;
};

/// "primary", "reflected" or "refracted".
inline const char* rayKindName(RayKind kind) {
    switch (kind) {
    case RayKind::Primary:
        return "primary";
    case RayKind::Reflected:
        return "reflected";
    case RayKind::Refracted:
        return "refracted";
    }
    return "?";
}
