#pragma once

// Scenes, rays and the comparison with the container's in-order loop shared by
// the tests of the spatial indices.

#include "accel/Accelerator.h"
#include "render/PhongShader.h"
#include "scene/Checkerboard.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/SurfaceList.h"
#include "scene/Torus.h"
#include "scene/Triangle.h"
#include "scene/TriangleSoup.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace accel_check {

struct Query {
    Ray ray;
    double tmin = 0.001;
    double tmax = FLT_MAX;
};

struct Outcome {
    bool hit = false;
    TracingContext ctx;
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

inline TracingContext sentinelContext() {
    TracingContext ctx;
    ctx.t = -12345.0;
    ctx.hitPoint = Vec3(-1, -2, -3);
    ctx.normal = Vec3(-4, -5, -6);
    ctx.shader = nullptr;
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
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool sameBits(const Vec3& a, const Vec3& b) {
    return sameBits(a[0], b[0]) && sameBits(a[1], b[1]) && sameBits(a[2], b[2]);
}

/// Empty when both outcomes agree bit for bit (on a miss: the context is untouched).
inline std::string difference(const Outcome& want, const Outcome& got) {
    std::ostringstream out;
    out.precision(17);
    if (want.hit != got.hit)
        out << "hit " << got.hit << " instead of " << want.hit << " (plain loop t " << want.ctx.t
            << ", got t " << got.ctx.t << ")";
    else if (!sameBits(want.ctx.t, got.ctx.t))
        out << "t " << got.ctx.t << " instead of " << want.ctx.t;
    else if (want.ctx.shader != got.ctx.shader)
        out << "another surface at the same t " << want.ctx.t;
    else if (!sameBits(want.ctx.hitPoint, got.ctx.hitPoint) ||
             !sameBits(want.ctx.normal, got.ctx.normal))
        out << "hit point or normal differ at t " << want.ctx.t;
    return out.str();
}

inline std::string describe(const Query& q) {
    std::ostringstream out;
    out.precision(17);
    out << "ray (" << q.ray.origin[0] << ", " << q.ray.origin[1] << ", " << q.ray.origin[2]
        << ") + t (" << q.ray.direction[0] << ", " << q.ray.direction[1] << ", "
        << q.ray.direction[2] << "), t in [" << q.tmin << ", " << q.tmax << "]";
    return out.str();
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
