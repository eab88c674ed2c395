#pragma once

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
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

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

/// One query: a ray and its interval.
struct Query {
    Ray ray;
    double tmin;
    double tmax;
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
