#pragma once

#include "geometry/AABBox.h"
#include "geometry/Ray.h"
#include "scene/SurfaceKind.h"
#include "scene/TracingContext.h"

class Shader;

/// Anything the tracer can hit and the preview can draw and move.
///
/// intersect() contract: if there is a hit with tmin < t < tmax (triangles also
/// accept the bounds), write the nearest t, hitPoint, normal (the surface's own
/// orientation, not turned towards the ray) and shader into ctx and return true;
/// otherwise return false and leave ctx untouched. intersect never reads ctx.t.
class Surface {
public:
    explicit Surface(SurfaceKind kind) : kind_(kind) {}
    Surface& operator=(const Surface&) = delete;
    virtual ~Surface() = default;

    virtual void setShader(const Shader* s) { shader = s; }
    virtual const Shader* getShader() const { return shader; }
    virtual AABBox getAABB() const = 0;
    virtual void renderGL() const = 0;
    /// Moves as the preview's position sliders ask (each kind says how).
    virtual void translate(float x, float y, float z) = 0;
    /// Rotates by angles in degrees about x, y, z (each kind says how).
    virtual void rotate(float x, float y, float z) = 0;
    virtual void getTranslation(float* x, float* y, float* z) const = 0;
    virtual void getRotation(int* x, int* y, int* z) const = 0;
    virtual void setSelected(bool s) { selected = s; }
    virtual bool getSelected() const { return selected; }
    virtual bool intersect(const Ray& ray, double tmin, double tmax, TracingContext& ctx) const = 0;

    /// The class this surface is: not a virtual call, so the structures and
    /// the views may ask it of every surface.
    SurfaceKind kind() const { return kind_; }
    /// The material set on the surface itself, whatever getShader() makes of it.
    const Shader* ownShader() const { return shader; }

protected:
    /// A whole scene is copied surface by surface, each as its kind
    /// (SceneSnapshot); a surface is never assigned.
    Surface(const Surface&) = default;

    const Shader* shader = nullptr;
    bool selected = false;

private:
    const SurfaceKind kind_;
};
