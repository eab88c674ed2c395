#pragma once

// The one harness of the acceleration structures' tests: random and built
// scenes, the rays to ask them, and the comparison with the container's
// in-order loop, bit for bit.

#include "accel/Accelerator.h"
#include "geometry/GeometryUtils.h"
#include "render/PhongShader.h"
#include "scene/Checkerboard.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/SuperEllipsoid.h"
#include "scene/SurfaceList.h"
#include "scene/Torus.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace accel_check {

/// One query: a ray and its interval.
struct Query {
    Ray ray;
    double tmin = 0.001;
    double tmax = FLT_MAX;
};

/// One answer: whether it hit, and the context as the query left it.
struct Outcome {
    bool hit = false;
    TracingContext ctx;
};

/// Small deterministic generator (splitmix64), the same numbers on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * 0x1p-53; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    /// Spread over orders of magnitude: lo * (hi / lo)^u.
    double logRange(double lo, double hi) { return lo * std::pow(hi / lo, uniform()); }
    int below(int n) { return int(next() % uint64_t(n)); }
    bool chance(double p) { return uniform() < p; }
    Vec3 inCube(double h) { return Vec3(range(-h, h), range(-h, h), range(-h, h)); }
    Vec3 unit() {
        for (;;) {
            const Vec3 v = inCube(1.0);
            const double l = length(v);
            if (l > 0.1 && l <= 1.0)
                return v * (1.0 / l);
        }
    }

    /// Directions of every sort the tracer and the tests can produce: general,
    /// along an axis, in a coordinate plane, with negative zeros, of any length.
    Vec3 direction() {
        const double len = logRange(1e-3, 1e3);
        Vec3 d = unit() * len;
        switch (below(6)) {
        case 0: { // along an axis
            const int a = below(3);
            d = Vec3(0.0, 0.0, 0.0);
            d[a] = chance(0.5) ? len : -len;
            break;
        }
        case 1: // in a coordinate plane
            d[below(3)] = 0.0;
            break;
        case 2: // negative zeros are a different reciprocal
            d[below(3)] = -0.0;
            if (chance(0.5))
                d[below(3)] = -0.0;
            break;
        default:
            break;
        }
        return d;
    }

private:
    uint64_t state_;
};

/// Random scenes of every kind of surface, built to provoke the cases where a
/// spatial index can go wrong: coplanar quads with shared edges and a plane in
/// their very plane (exact ties between a strict and an inclusive surface),
/// duplicated triangles and spheres with other materials (exact ties within a
/// kind), degenerate, sliver, tiny, huge and far triangles, spheres of negative
/// and zero radius, tori of both orientations, unbounded planes and
/// checkerboards, and placeholders that are never hit.
class RandomScene {
public:
    SurfaceList list;
    std::vector<std::unique_ptr<PhongShader>> shaders;
    /// Points worth aiming at: corners, edge midpoints, silhouettes, centres.
    std::vector<Vec3> targets;

    explicit RandomScene(uint64_t seed, int size = 1) : rng_(seed) {
        for (int i = 0; i < 8; ++i)
            shaders.push_back(std::make_unique<PhongShader>(
                Color3(i / 8.0, 1.0 - i / 8.0, 0.5), Color3(), Color3(), 1.0, Color3(), 0.0));
        const int meshes = 1 + rng_.below(3);
        for (int m = 0; m < meshes; ++m)
            addMesh(size);
        const int spheres = rng_.below(12 * size);
        for (int i = 0; i < spheres; ++i)
            addSphere();
        for (int i = rng_.below(3); i > 0; --i)
            addTorus();
        for (int i = rng_.below(3); i > 0; --i)
            addPlane();
        if (rng_.chance(0.3)) {
            auto* s = new SuperEllipsoid(rng_.inCube(5), 1, 1, 1, 1, 1, 1);
            s->setShader(shader());
            list.addSurface(s);
        }
    }

    Rng& rng() { return rng_; }

    /// `count` queries, some derived from the answers of earlier ones (starting
    /// on a surface, or with an interval ending exactly at a hit).
    std::vector<Query> queries(int count) {
        std::vector<Query> out;
        std::vector<Vec3> hits;
        while (int(out.size()) < count) {
            Query q = fresh(hits);
            out.push_back(q);
            TracingContext ctx;
            ctx.t = q.tmax;
            if (list.intersectAll(q.ray, q.tmin, ctx)) {
                hits.push_back(ctx.hitPoint);
                // The same ray with the interval ending or starting exactly at the hit.
                if (rng_.chance(0.3))
                    out.push_back({q.ray, q.tmin, ctx.t});
                if (rng_.chance(0.15))
                    out.push_back({q.ray, ctx.t, q.tmax});
                if (rng_.chance(0.1))
                    out.push_back({q.ray, q.tmin, std::nextafter(ctx.t, 0.0)});
            }
        }
        return out;
    }

private:
    Rng rng_;

    PhongShader* shader() { return shaders[rng_.below(int(shaders.size()))].get(); }

    Query fresh(const std::vector<Vec3>& hits) {
        Query q{Ray(rng_.inCube(14), rng_.direction()), 0.001, FLT_MAX};
        const int kind = rng_.below(10);
        if (kind < 4 && !targets.empty()) {
            // Aimed at a feature, from near or from far away.
            const Vec3 target = targets[rng_.below(int(targets.size()))];
            const Vec3 from =
                rng_.chance(0.2) ? target + rng_.unit() * rng_.logRange(1e2, 1e6) : q.ray.origin;
            q.ray = Ray(from, (target - from) * rng_.logRange(1e-3, 1e2));
        } else if (kind < 6 && !hits.empty()) {
            // Leaving a surface, as shadow and secondary rays do.
            q.ray.origin = hits[rng_.below(int(hits.size()))];
            if (rng_.chance(0.3))
                q.tmin = rng_.chance(0.5) ? 0.0 : 1e-9;
        }
        switch (rng_.below(8)) {
        case 0:
            q.tmax = INFINITY;
            break;
        case 1:
            q.tmax = rng_.logRange(1e-3, 1e2);
            break;
        case 2:
            q.tmin = -rng_.logRange(1e-3, 1e2);
            break;
        default:
            break;
        }
        return q;
    }

    void addSphere() {
        double r = rng_.logRange(1e-4, 4);
        if (rng_.chance(0.25))
            r = -r;
        if (rng_.chance(0.05))
            r = 0.0;
        auto* s = new Sphere(rng_.inCube(10), r);
        s->setShader(shader());
        list.addSurface(s);
        targets.push_back(s->center);
        // A point on the silhouette seen along a random direction: grazing rays.
        const Vec3 axis = rng_.unit();
        Vec3 u, v, w;
        constructONB(axis, u, v, w);
        targets.push_back(s->center + u * std::fabs(r));
        if (rng_.chance(0.2)) {
            // An identical sphere in another material: ties, the first must win.
            auto* twin = new Sphere(s->center, r);
            twin->setShader(shader());
            list.addSurface(twin);
        }
    }

    void addTorus() {
        const double c = rng_.logRange(0.05, 1.0) * (rng_.chance(0.2) ? -1 : 1);
        const double a = rng_.logRange(0.5, 3.0) * (rng_.chance(0.2) ? -1 : 1);
        auto* t = new Torus(rng_.inCube(8), c, a);
        t->setShader(shader());
        list.addSurface(t);
        targets.push_back(t->position + Vec3(a, c, 0));
        targets.push_back(t->position + Vec3(0, 0, a + c));
    }

    void addPlane() {
        const bool axisAligned = rng_.chance(0.5);
        Vec3 n = axisAligned ? Vec3(0, 1, 0) : rng_.unit();
        const Vec3 p = axisAligned ? Vec3(0, gridLevel_, 0) : rng_.inCube(10);
        if (rng_.chance(0.5)) {
            auto* plane = new Plane(p, n);
            plane->setShader(shader());
            list.addSurface(plane);
        } else {
            Vec3 u, v, w;
            constructONB(n, u, v, w);
            auto* board =
                new Checkerboard(p, p + u * rng_.range(0.5, 2), p + v * rng_.range(0.5, 2),
                                 1 + rng_.below(4), 1 + rng_.below(4));
            board->setShader(shader());
            board->setShader2(shader());
            list.addSurface(board);
        }
    }

    /// A mesh of one of several shapes, with material runs and sometimes normals.
    void addMesh(int size) {
        auto* mesh = new TriangleSoup();
        switch (rng_.below(3)) {
        case 0:
            grid(*mesh, 4 + rng_.below(int(12 * std::sqrt(double(size)))));
            break;
        case 1:
            soup(*mesh, 20 + rng_.below(150 * size));
            break;
        default:
            box(*mesh);
            break;
        }
        // Duplicates of some triangles, later in the list: exact ties, the last must win.
        const size_t n = mesh->triangles.size();
        for (size_t i = 0; i < n; ++i)
            if (rng_.chance(0.05))
                mesh->addTriangle(mesh->triangles[i]->vertexIndices,
                                  mesh->triangles[i]->normalIndices);
        mesh->defaultShader = shader();
        for (int run = rng_.below(4); run > 0; --run) {
            ActMaterial m;
            m.shader = shader();
            m.firstTriangle = rng_.below(int(mesh->triangles.size()) + 1);
            mesh->materials.push_back(m);
        }
        std::sort(mesh->materials.begin(), mesh->materials.end(),
                  [](const ActMaterial& l, const ActMaterial& r) {
                      return l.firstTriangle < r.firstTriangle;
                  });
        for (const Triangle* t : mesh->triangles)
            for (int k = 0; k < 3; ++k)
                targets.push_back(mesh->vertices[t->vertexIndices[k]]);
        for (size_t i = 0; i < mesh->triangles.size(); i += 3) {
            const Triangle* t = mesh->triangles[i];
            targets.push_back(
                0.5 * (mesh->vertices[t->vertexIndices[0]] + mesh->vertices[t->vertexIndices[1]]));
        }
        list.addSurface(mesh);
    }

    /// Coplanar quads, two triangles each, sharing edges; in the plane y =
    /// gridLevel_ with power-of-two spacing (so normals and distances are exact
    /// and a plane there ties with them), or tilted.
    void grid(TriangleSoup& mesh, int cells) {
        const bool level = rng_.chance(0.5);
        const double step = std::ldexp(1.0, -rng_.below(4));
        const Vec3 o =
            level ? Vec3(-cells * step / 2, gridLevel_, -cells * step / 2) : rng_.inCube(6);
        Vec3 u(step, 0, 0), v(0, 0, step);
        if (!level) {
            Vec3 w;
            constructONB(rng_.unit(), u, v, w);
            u = u * step;
            v = v * step;
        }
        const bool normals = rng_.chance(0.4);
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i) {
                mesh.vertices.push_back(o + double(i) * u + double(j) * v);
                if (normals)
                    mesh.normals.push_back(Vec3(0, 1, 0) + rng_.unit() * 0.3);
            }
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                const int a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
                const int first[3] = {a, b, d}, second[3] = {a, d, c};
                mesh.addTriangle(first, normals ? first : kNoNormals);
                mesh.addTriangle(second, normals ? second : kNoNormals);
            }
    }

    /// Loose triangles of every size and shape.
    void soup(TriangleSoup& mesh, int count) {
        for (int i = 0; i < count; ++i) {
            const int base = int(mesh.vertices.size());
            Vec3 centre = rng_.inCube(8);
            double size = rng_.logRange(0.05, 3);
            const int shape = rng_.below(20);
            if (shape == 0)
                size = rng_.logRange(1e-7, 1e-3); // tiny
            else if (shape == 1)
                size = rng_.logRange(1e2, 1e5); // huge
            else if (shape == 2)
                centre = rng_.unit() * rng_.logRange(1e3, 1e6); // far
            Vec3 p0 = centre + rng_.unit() * size, p1 = centre + rng_.unit() * size;
            Vec3 p2 = centre + rng_.unit() * size;
            if (shape == 3) { // exactly collinear: a normal of exactly zero
                p0 = Vec3(rng_.below(16) - 8, rng_.below(16) - 8, rng_.below(16) - 8);
                p1 = p0 + Vec3(1, 2, 3);
                p2 = p0 + Vec3(2, 4, 6);
            } else if (shape == 4) // a sliver, nearly collinear
                p2 = p0 + rng_.range(-1, 2) * (p1 - p0) +
                     rng_.unit() * (size * rng_.logRange(1e-9, 1e-3));
            mesh.vertices.push_back(p0);
            mesh.vertices.push_back(p1);
            mesh.vertices.push_back(p2);
            int corners[3] = {base, base + 1, base + 2};
            if (shape == 5)
                corners[2] = base; // a repeated corner
            mesh.addTriangle(corners, kNoNormals);
            if (rng_.chance(0.3)) {
                // A neighbour over the shared edge p1 p2, in the same plane or not.
                const Vec3 p3 = rng_.chance(0.5) ? p1 + p2 - p0 : p1 + p2 - p0 + rng_.unit() * size;
                mesh.vertices.push_back(p3);
                const int next[3] = {base + 1, base + 3, base + 2};
                mesh.addTriangle(next, kNoNormals);
            }
        }
    }

    /// A closed box, so rays start inside meshes too.
    void box(TriangleSoup& mesh) {
        const Vec3 c = rng_.inCube(6);
        const Vec3 h(rng_.logRange(0.01, 3), rng_.logRange(0.01, 3), rng_.logRange(0.01, 3));
        for (int k = 0; k < 8; ++k)
            mesh.vertices.push_back(Vec3(c[0] + (k & 1 ? h[0] : -h[0]),
                                         c[1] + (k & 2 ? h[1] : -h[1]),
                                         c[2] + (k & 4 ? h[2] : -h[2])));
        const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
        for (const auto& f : faces)
            mesh.addTriangle(f, kNoNormals);
    }

    static constexpr int kNoNormals[3] = {-1, -1, -1};
    const double gridLevel_ = -0.75;
};

/// A scene whose surfaces each get a material of their own, so the reported
/// material names the surface that won.
class Scene {
public:
    SurfaceList list;

    const Shader* newShader() {
        const double k = double(shaders_.size());
        shaders_.push_back(
            std::make_unique<PhongShader>(Color3(k, 0, 0), Color3(), Color3(), 1.0, Color3(), 0.0));
        return shaders_.back().get();
    }

    Sphere* sphere(const Vec3& c, double r) {
        auto* s = new Sphere(c, r);
        s->setShader(newShader());
        list.addSurface(s);
        return s;
    }
    Plane* plane(const Vec3& p, const Vec3& n) {
        auto* s = new Plane(p, n);
        s->setShader(newShader());
        list.addSurface(s);
        return s;
    }
    Checkerboard* checkerboard(const Vec3& p, const Vec3& p1, const Vec3& p2) {
        auto* s = new Checkerboard(p, p1, p2, 4, 4);
        s->setShader(newShader());
        s->setShader2(newShader());
        list.addSurface(s);
        return s;
    }
    Torus* torus(const Vec3& p, double c, double a) {
        auto* s = new Torus(p, c, a);
        s->setShader(newShader());
        list.addSurface(s);
        return s;
    }
    /// A mesh with one triangle per index triple; every triangle gets its own
    /// material through one material run each, unless `oneMaterial` (the
    /// lookup walks the runs, too slow for big meshes).
    TriangleSoup* mesh(std::vector<Vec3> vertices, const std::vector<int>& corners,
                       bool oneMaterial = false) {
        static constexpr int kNoNormals[3] = {-1, -1, -1};
        auto* m = new TriangleSoup();
        m->vertices = std::move(vertices);
        if (oneMaterial)
            m->defaultShader = const_cast<Shader*>(newShader());
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            m->addTriangle(&corners[i], kNoNormals);
            if (oneMaterial)
                continue;
            ActMaterial run;
            run.shader = const_cast<Shader*>(newShader());
            run.firstTriangle = int(i / 3);
            run.endTriangle = int(i / 3) + 1;
            m->materials.push_back(run);
        }
        list.addSurface(m);
        return m;
    }
    /// An nx × ny grid of unit squares, two triangles each, at height z(x, y).
    template <typename Height> TriangleSoup* heightField(int nx, int ny, Vec3 origin, Height z) {
        std::vector<Vec3> v;
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                v.push_back(origin + Vec3(i, j, z(i, j)));
        std::vector<int> c;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int a = j * (nx + 1) + i, b = a + 1, d = a + nx + 1, e = d + 1;
                c.insert(c.end(), {a, b, e, a, e, d});
            }
        return mesh(std::move(v), c);
    }

private:
    std::vector<std::unique_ptr<PhongShader>> shaders_;
};

/// A context whose every field is recognisable, to see what a query wrote
/// (the fields no surface writes included).
inline TracingContext sentinelContext() {
    TracingContext ctx;
    ctx.t = -7.25;
    ctx.hitPoint = Vec3(NAN, 1.5, -2.5);
    ctx.normal = Vec3(3.5, NAN, 4.5);
    ctx.lightDir = Vec3(0.25, 0.5, 0.75);
    ctx.viewDir = Vec3(-0.25, -0.5, -0.75);
    ctx.lightColor = Color3(0.125, 0.375, 0.625);
    ctx.shader = reinterpret_cast<const Shader*>(uintptr_t(0x5a5a5a50));
    ctx.listPosition = 0x5a5a5a5a;
    return ctx;
}

/// The container's plain loop (ctx.t preset to tmax, as the container does).
inline Outcome plainLoop(const SurfaceList& list, const Query& q) {
    Outcome o;
    o.ctx = sentinelContext();
    o.ctx.t = q.tmax;
    o.hit = list.intersectAll(q.ray, q.tmin, o.ctx);
    return o;
}

inline Outcome through(const Accelerator& accel, const Query& q) {
    Outcome o;
    o.ctx = sentinelContext();
    o.ctx.t = q.tmax;
    o.hit = accel.intersect(q.ray, q.tmin, q.tmax, o.ctx);
    return o;
}

inline bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
inline bool sameBits(const Vec3& a, const Vec3& b) {
    return sameBits(a[0], b[0]) && sameBits(a[1], b[1]) && sameBits(a[2], b[2]);
}
inline bool sameBits(const Color3& a, const Color3& b) {
    return sameBits(a.r, b.r) && sameBits(a.g, b.g) && sameBits(a.b, b.b);
}

inline std::string hex(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}
inline std::string hex(const Vec3& v) {
    return "(" + hex(v[0]) + ", " + hex(v[1]) + ", " + hex(v[2]) + ")";
}

/// Field-by-field, bit-for-bit difference of two outcomes (on a miss the
/// context must be as it was given), or empty when they agree.
inline std::string difference(const Outcome& want, const Outcome& got) {
    std::string d;
    if (want.hit != got.hit)
        d += std::string(" hit ") + (want.hit ? "true" : "false") + " vs " +
             (got.hit ? "true" : "false");
    const TracingContext &w = want.ctx, &g = got.ctx;
    if (!sameBits(w.t, g.t))
        d += " t " + hex(w.t) + " vs " + hex(g.t);
    if (!sameBits(w.hitPoint, g.hitPoint))
        d += " hitPoint " + hex(w.hitPoint) + " vs " + hex(g.hitPoint);
    if (!sameBits(w.normal, g.normal))
        d += " normal " + hex(w.normal) + " vs " + hex(g.normal);
    if (w.shader != g.shader)
        d += " another surface (material) at t " + hex(w.t);
    if (w.listPosition != g.listPosition)
        d += " list position " + std::to_string(w.listPosition) + " vs " +
             std::to_string(g.listPosition);
    if (!sameBits(w.lightDir, g.lightDir) || !sameBits(w.viewDir, g.viewDir) ||
        !sameBits(w.lightColor, g.lightColor))
        d += " a field no surface writes was changed";
    return d;
}

inline std::string describe(const Query& q) {
    return "ray " + hex(q.ray.origin) + " + t " + hex(q.ray.direction) + ", t in [" + hex(q.tmin) +
           ", " + hex(q.tmax) + "]";
}

/// Compares every query; reports the first few disagreements and returns their number.
inline int countDisagreements(const SurfaceList& list, const Accelerator& accel,
                              const std::vector<Query>& queries) {
    int bad = 0;
    for (const Query& q : queries) {
        const std::string d = difference(plainLoop(list, q), through(accel, q));
        if (!d.empty() && ++bad <= 5)
            ADD_FAILURE() << describe(q) << ": " << d;
    }
    return bad;
}

/// Rays aimed at random points of `box` from random points of a box three times
/// its size: a third of them with one or two direction components exactly zero,
/// some aimed at lattice points (vertices and edges of integer meshes). Each
/// ray that hits is asked again with tmax and then tmin equal to the plain
/// loop's t, where only triangles (inclusive bounds) may still answer.
inline std::vector<Query> randomQueries(const SurfaceList& list, const AABBox& box, int count,
                                        uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto inBox = [&](const AABBox& b) {
        return Vec3(b.min[0] + unit(rng) * (b.max[0] - b.min[0]),
                    b.min[1] + unit(rng) * (b.max[1] - b.min[1]),
                    b.min[2] + unit(rng) * (b.max[2] - b.min[2]));
    };
    const Vec3 centre = (box.min + box.max) * 0.5, half = (box.max - box.min) * 0.5;
    const AABBox outer(centre - 3.0 * half, centre + 3.0 * half);
    std::vector<Query> queries;
    for (int i = 0; i < count; ++i) {
        Query q;
        q.ray.origin = inBox(outer);
        Vec3 target = inBox(box);
        if (i % 5 == 1)
            target = Vec3(std::round(target[0]), std::round(target[1]), std::round(target[2]));
        q.ray.direction = target - q.ray.origin;
        if (i % 3 == 2) {
            const int axis = int(rng() % 3);
            q.ray.direction[axis] = 0.0;
            if (rng() % 2)
                q.ray.direction[(axis + 1) % 3] = 0.0;
        }
        if (i % 7 == 3)
            q.ray.direction = normalize(q.ray.direction);
        queries.push_back(q);
        const Outcome o = plainLoop(list, q);
        if (o.hit) {
            Query atMax = q;
            atMax.tmax = o.ctx.t;
            queries.push_back(atMax);
            Query atMin = q;
            atMin.tmin = o.ctx.t;
            queries.push_back(atMin);
        }
    }
    return queries;
}

/// Rays aimed just outside a corner of random triangles, where the
/// barycentric tolerance still accepts the hit: points that reach across a
/// cell boundary the bare triangle does not cross.
inline std::vector<Query> fringeQueries(const SurfaceList& list, int count, uint64_t seed) {
    std::vector<const Triangle*> triangles;
    for (const auto& s : list.surfaces)
        if (const auto* t = dynamic_cast<const Triangle*>(s.get()))
            triangles.push_back(t);
    std::vector<Query> queries;
    if (triangles.empty())
        return queries;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double corners[3][2] = {{-0.0009, -0.0009}, {1.0009, -0.0009}, {-0.0009, 1.0018}};
    for (int i = 0; i < count; ++i) {
        const Triangle& t = *triangles[rng() % triangles.size()];
        const Vec3& p0 = t.mesh->vertices[t.vertexIndices[0]];
        const Vec3 e1 = t.mesh->vertices[t.vertexIndices[1]] - p0;
        const Vec3 e2 = t.mesh->vertices[t.vertexIndices[2]] - p0;
        const double* w = corners[i % 3];
        const Vec3 target = p0 + w[0] * e1 + w[1] * e2;
        const Vec3 away =
            normalize(Vec3(unit(rng), unit(rng), unit(rng)) + normalize(cross(e1, e2)));
        Query q;
        q.ray = Ray(target + 3.0 * away, -1.0 * away);
        queries.push_back(q);
    }
    return queries;
}

/// Spheres (a few of negative radius), tori, random triangles and a bumpy
/// tessellated mesh with a coincident copy, so rays meet ties between equal
/// triangles, shared edges and surfaces spanning many cells.
inline void randomScene(Scene& s, uint64_t seed, int triangles) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 40; ++i) {
        const Vec3 c(unit(rng) * 20 - 10, unit(rng) * 20 - 10, unit(rng) * 20 - 10);
        const double r = (0.1 + unit(rng) * 1.5) * (i % 10 == 0 ? -1.0 : 1.0);
        s.sphere(c, r);
    }
    s.sphere(Vec3(0, 0, 0), 12.0); // encloses everything: spans every cell
    s.torus(Vec3(3, 2, -4), 0.5, 2.0);
    s.torus(Vec3(-5, -6, 5), 1.0, 1.5);
    std::vector<Vec3> v;
    std::vector<int> c;
    for (int i = 0; i < triangles; ++i) {
        const Vec3 p(unit(rng) * 20 - 10, unit(rng) * 20 - 10, unit(rng) * 20 - 10);
        const double size = i % 50 == 0 ? 8.0 : 0.8;
        for (int k = 0; k < 3; ++k) {
            v.push_back(p + size * Vec3(unit(rng) - 0.5, unit(rng) - 0.5, unit(rng) - 0.5));
            c.push_back(int(v.size()) - 1);
        }
    }
    s.mesh(v, c, true);
    auto bumps = [](int i, int j) { return 0.25 * std::sin(0.7 * i) * std::cos(0.9 * j); };
    s.heightField(12, 10, Vec3(-6, -5, -8), bumps);
    s.heightField(12, 10, Vec3(-6, -5, -8), bumps);
    auto flat = [](int, int) { return 0.0; };
    s.heightField(8, 8, Vec3(-4, -4, 6), flat);
}

/// Surfaces meeting the plane z = -5 in the order `order` gives ('p' plane,
/// 'c' checkerboard, 'm' flat mesh, 's' spheres touching the plane from below),
/// each mesh and the spheres twice over. Rays from z = 3 with dyadic
/// directions reach the plane at t = 1 exactly, on mesh vertices, edges and
/// faces, so every surface there ties.
inline void tieScene(Scene& s, const std::string& order) {
    auto flat = [](int, int) { return 0.0; };
    for (char k : order) {
        if (k == 'p')
            s.plane(Vec3(0, 0, -5), Vec3(0, 0, 1));
        else if (k == 'c')
            s.checkerboard(Vec3(0, 0, -5), Vec3(1, 0, -5), Vec3(0, 1, -5));
        else if (k == 'm')
            s.heightField(6, 6, Vec3(-3, -3, -5), flat);
        else if (k == 's')
            for (int i = -2; i <= 2; ++i)
                s.sphere(Vec3(i, 0.5 * i, -6), 1.0);
    }
}

inline std::vector<Query> tieQueries() {
    std::vector<Query> queries;
    std::mt19937_64 rng(7);
    for (int i = 0; i < 600; ++i) {
        const Vec3 target(double(int(rng() % 17) - 8) * 0.5, double(int(rng() % 17) - 8) * 0.5, -5);
        Vec3 offset(double(int(rng() % 65) - 32) * 0.125, double(int(rng() % 65) - 32) * 0.125, 8);
        if (i % 4 == 0)
            offset = Vec3(0, 0, 8); // straight down: also the spheres' poles
        Query q;
        q.ray = Ray(target + offset, -1.0 * offset);
        queries.push_back(q);
        q.tmax = 1.0; // the tie sits on the upper bound
        queries.push_back(q);
    }
    for (int i = -2; i <= 2; ++i) {
        Query q;
        q.ray = Ray(Vec3(i, 0.5 * i, 3), Vec3(0, 0, -1)); // a pole: t = 8 for all
        queries.push_back(q);
    }
    return queries;
}

/// Rays that no index can walk or that meet odd intervals, answered like the
/// plain loop all the same.
inline std::vector<Query> oddQueries() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Query> queries;
    auto add = [&](Vec3 o, Vec3 d, double tmin, double tmax) {
        Query q;
        q.ray = Ray(o, d);
        q.tmin = tmin;
        q.tmax = tmax;
        queries.push_back(q);
    };
    const Vec3 o(0.3, 0.2, 20), d(0.01, 0.02, -1);
    add(o, Vec3(nan, 0, -1), 0.001, FLT_MAX);
    add(Vec3(inf, 0, 0), d, 0.001, FLT_MAX);
    add(o, Vec3(0, 0, 0), 0.001, FLT_MAX);
    add(o, d, nan, FLT_MAX);
    add(o, d, 0.001, nan);
    add(o, d, 30.0, 10.0);
    add(o, d, -inf, inf);
    add(o, d, 0.001, inf);
    add(Vec3(0.3, 0.2, -30), Vec3(0, 0, 1), -inf, 0.0); // everything lies behind it
    add(o, Vec3(1e-300, -1e-310, -1), 0.001, FLT_MAX);
    add(o, Vec3(-1e-320, 4.9e-324, -1), 0.001, FLT_MAX);
    // From far beyond the reach of the boxes' padding.
    add(Vec3(3e7, 1e7, 2e7), Vec3(-3e7, -1e7, -2e7), 0.001, FLT_MAX);
    add(Vec3(-1e12, 0.25, 0.5), Vec3(1, 0, 0), 0.001, FLT_MAX);
    return queries;
}

/// A named scene with the rays to ask it.
struct Scenario {
    std::string name;
    void (*build)(Scene&);
    std::vector<Query> (*queries)(const SurfaceList&);
};

inline std::vector<Query> aimedAtScene(const SurfaceList& list) {
    AABBox box;
    for (const auto& s : list.surfaces) {
        const AABBox b = s->getAABB();
        bool finite = true;
        for (int a = 0; a < 3; ++a)
            finite = finite && std::fabs(b.min[a]) < 1e30 && std::fabs(b.max[a]) < 1e30;
        if (finite)
            box.extendBy(b);
    }
    std::vector<Query> q = randomQueries(list, box, 300, 11);
    const std::vector<Query> odd = oddQueries();
    q.insert(q.end(), odd.begin(), odd.end());
    return q;
}

/// Scenes that break naive builds: no split separates anything, or every
/// surface crosses every cell.
inline std::vector<Scenario> degenerateScenarios() {
    return {
        {"a million identical triangles",
         [](Scene& s) {
             auto* m = new TriangleSoup();
             m->vertices = {Vec3(0, 0, 0), Vec3(1, 0, 0.5), Vec3(0, 1, 0.25)};
             m->defaultShader = const_cast<Shader*>(s.newShader());
             static constexpr int kCorners[3] = {0, 1, 2}, kNoNormals[3] = {-1, -1, -1};
             for (int i = 0; i < 1000000; ++i)
                 m->addTriangle(kCorners, kNoNormals);
             s.list.addSurface(m);
         },
         [](const SurfaceList& list) {
             std::vector<Query> q =
                 randomQueries(list, AABBox(Vec3(0, 0, 0), Vec3(1, 1, 0.5)), 3, 3);
             return q;
         }},
        {"all surfaces in one point",
         [](Scene& s) {
             std::vector<Vec3> v(3, Vec3(1, 2, 3));
             std::vector<int> c;
             for (int i = 0; i < 3000; ++i)
                 c.insert(c.end(), {0, 1, 2});
             s.mesh(v, c);
             for (int i = 0; i < 3000; ++i)
                 s.sphere(Vec3(1, 2, 3), 0.0);
             for (int i = 0; i < 100; ++i)
                 s.sphere(Vec3(1, 2, 3), 0.5);
         },
         [](const SurfaceList& list) {
             return randomQueries(list, AABBox(Vec3(0.5, 1.5, 2.5), Vec3(1.5, 2.5, 3.5)), 300, 5);
         }},
        {"all surfaces in the origin",
         [](Scene& s) {
             std::vector<Vec3> v(3, Vec3(0, 0, 0));
             s.mesh(v, {0, 1, 2, 0, 1, 2});
             for (int i = 0; i < 1000; ++i)
                 s.sphere(Vec3(0, 0, 0), 0.0);
         },
         [](const SurfaceList& list) {
             return randomQueries(list, AABBox(Vec3(-1, -1, -1), Vec3(1, 1, 1)), 100, 5);
         }},
        {"a flat mesh, rays in its plane too",
         [](Scene& s) {
             std::vector<Vec3> v;
             std::vector<int> c;
             for (int j = 0; j <= 60; ++j)
                 for (int i = 0; i <= 100; ++i)
                     v.push_back(Vec3(i - 50, j - 30, 0));
             for (int j = 0; j < 60; ++j)
                 for (int i = 0; i < 100; ++i) {
                     const int a = j * 101 + i;
                     c.insert(c.end(), {a, a + 1, a + 102, a, a + 102, a + 101});
                 }
             s.mesh(v, c, true);
         },
         [](const SurfaceList& list) {
             std::vector<Query> q =
                 randomQueries(list, AABBox(Vec3(-50, -30, 0), Vec3(50, 30, 0)), 300, 9);
             std::mt19937_64 rng(4);
             for (int i = 0; i < 100; ++i) {
                 Query in;
                 in.ray = Ray(Vec3(double(int(rng() % 150)) - 75, double(int(rng() % 90)) - 45, 0),
                              Vec3(double(int(rng() % 7)) - 3, double(int(rng() % 7)) - 3,
                                   i % 2 ? 0.0 : 1e-12));
                 q.push_back(in);
             }
             return q;
         }},
        {"long sticks crossing the whole scene",
         [](Scene& s) {
             std::mt19937_64 rng(21);
             std::uniform_real_distribution<double> unit(-1.0, 1.0);
             std::vector<Vec3> v;
             std::vector<int> c;
             for (int i = 0; i < 3000; ++i) {
                 const Vec3 a(unit(rng) * 10, unit(rng) * 10, unit(rng) * 10);
                 const Vec3 dir = normalize(Vec3(unit(rng), unit(rng), unit(rng)));
                 const double len = i % 2 ? 0.3 : 40.0;
                 for (const Vec3& p : {a - len * dir, a + len * dir, a + Vec3(0.05, 0.05, 0.05)}) {
                     v.push_back(p);
                     c.push_back(int(v.size()) - 1);
                 }
             }
             s.mesh(v, c, true);
         },
         [](const SurfaceList& list) {
             return randomQueries(list, AABBox(Vec3(-10, -10, -10), Vec3(10, 10, 10)), 400, 13);
         }},
        {"planes, checkerboards and boxes that are not finite or inverted",
         [](Scene& s) {
             const double nan = std::numeric_limits<double>::quiet_NaN();
             s.plane(Vec3(0, -3, 0), Vec3(0, 1, 0));
             s.sphere(Vec3(nan, 0, 0), 1.0);
             s.sphere(Vec3(1, 1, 1), -2.0);
             s.sphere(Vec3(0, 0, 1e39), 1.0);
             s.sphere(Vec3(-4, 0, 0), 1.0);
             s.checkerboard(Vec3(0, 0, -9), Vec3(1, 0, -9), Vec3(0, 1, -9));
             s.mesh(
                 {Vec3(0, 0, 0), Vec3(nan, 0, 0), Vec3(0, 1, 0), Vec3(1e300, 0, 0), Vec3(1, 1, 1)},
                 {0, 1, 2, 0, 3, 2, 0, 4, 2});
             s.sphere(Vec3(5, 5, 5), 1e-3);
         },
         aimedAtScene},
    };
}

} // namespace accel_check
