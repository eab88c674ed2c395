#include "ui/RayTreeOverlay.h"

#include "render/PixelExplanation.h"

#include <GL/gl.h>
#include <algorithm>

namespace {

RayTreeOverlay::Kind kindOf(RayKind kind) {
    switch (kind) {
    case RayKind::Primary:
        return RayTreeOverlay::Kind::Primary;
    case RayKind::Reflected:
        return RayTreeOverlay::Kind::Reflected;
    case RayKind::Refracted:
        return RayTreeOverlay::Kind::Refracted;
    }
    return RayTreeOverlay::Kind::Primary;
}

/// `length` along the direction of d (d itself when it is zero).
Vec3 stretch(const Vec3& d, double length) {
    return normalize(d) * length;
}

// Walks the tree in the order of its steps (ExplanationSteps): a ray, its
// shadow rays, then the rays it spawned; `step` counts them.
template <class HitPoint>
void collect(const ExplainedRay& r, double reach, std::vector<RayTreeOverlay::Segment>& out,
             std::vector<HitPoint>& hits, std::size_t& step) {
    using Kind = RayTreeOverlay::Kind;
    if (r.hit) {
        out.push_back({r.origin, r.hit->point, kindOf(r.kind), &r, -1, false, step});
        hits.push_back({r.hit->point, step});
    } else {
        out.push_back(
            {r.origin, r.origin + stretch(r.direction, reach), Kind::Miss, &r, -1, false, step});
    }
    ++step;
    for (std::size_t k = 0; k < r.lights.size(); ++k) {
        const ExplainedRay::LightSample& l = r.lights[k];
        // A point light sits at maxT (1); a light at infinity has no end.
        const bool finite = l.maxT < 1e30;
        const Vec3 light =
            finite ? l.origin + l.maxT * l.direction : l.origin + stretch(l.direction, reach);
        if (l.blocked) {
            const Vec3 blocker = l.origin + l.blockerT * l.direction;
            out.push_back({l.origin, blocker, Kind::ShadowBlocked, &r, int(k), false, step});
            out.push_back({blocker, light, Kind::ShadowBlocked, &r, int(k), true, step});
        } else {
            out.push_back({l.origin, light, Kind::ShadowLit, &r, int(k), false, step});
        }
        ++step;
    }
    for (const ExplainedRay& c : r.children)
        collect(c, reach, out, hits, step);
}

void vertex(const Vec3& p) {
    glVertex3f(float(p[0]), float(p[1]), float(p[2]));
}

void colourGL(const Color3& c, float alpha = 1.0f) {
    glColor4f(float(c.r), float(c.g), float(c.b), alpha);
}

} // namespace

Color3 RayTreeOverlay::colour(Kind kind) {
    switch (kind) {
    case Kind::Primary:
        return Color3(1.0, 0.85, 0.0); // yellow
    case Kind::Reflected:
        return Color3(0.0, 0.85, 1.0); // cyan
    case Kind::Refracted:
        return Color3(1.0, 0.3, 1.0); // magenta
    case Kind::ShadowLit:
        return Color3(0.2, 1.0, 0.2); // green
    case Kind::ShadowBlocked:
        return Color3(1.0, 0.15, 0.1); // red
    case Kind::Miss:
        return Color3(0.85, 0.85, 0.85); // light grey
    }
    return Color3(1.0, 1.0, 1.0);
}

void RayTreeOverlay::show(const PixelExplanation& e, double reach) {
    segments_.clear();
    hits_.clear();
    std::size_t step = 0;
    if (e.ray)
        collect(*e.ray, reach, segments_, hits_, step);
    highlightRay_ = nullptr;
    highlightLight_ = -1;
    revealed_ = kEveryStep;
}

void RayTreeOverlay::clear() {
    segments_.clear();
    hits_.clear();
    highlightRay_ = nullptr;
    highlightLight_ = -1;
    revealed_ = kEveryStep;
}

void RayTreeOverlay::highlight(const ExplainedRay* ray, int light) {
    // Stored segments never have a null ray, so null matches none of them.
    highlightRay_ = ray;
    highlightLight_ = light;
}

void RayTreeOverlay::setEmphasis(bool on, double pixelRatio) {
    emphasis_ = on;
    widthScale_ = on ? float(std::max(1.0, pixelRatio)) : 1.0f;
}

void RayTreeOverlay::drawGL() const {
    if (segments_.empty())
        return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float scale = widthScale_;
    // With a segment picked out the others step back.
    const bool picking = highlightRay_ != nullptr;
    for (bool faint : {true, false}) {
        glLineWidth(scale * (faint && !emphasis_ ? 1.0f : kLineWidth));
        glBegin(GL_LINES);
        for (const Segment& s : segments_)
            if (s.faint == faint && drawn(s)) {
                const float alpha = faint ? 0.5f : 1.0f;
                colourGL(colour(s.kind), picking && !highlighted(s) ? 0.3f * alpha : alpha);
                vertex(s.start);
                vertex(s.end);
            }
        glEnd();
    }
    // The highlighted segment over the rest, wide in its own colour inside a
    // dark rim: it shows on the white squares of a floor as on the night sky.
    for (const bool rim : {true, false}) {
        glLineWidth(scale * (kHighlightWidth + (rim ? 2.0f * kRimWidth : 0.0f)));
        glBegin(GL_LINES);
        for (const Segment& s : segments_)
            if (highlighted(s) && drawn(s)) {
                if (rim)
                    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
                else
                    colourGL(colour(s.kind));
                vertex(s.start);
                vertex(s.end);
            }
        glEnd();
    }
    // The hit points as white discs with a dark rim.
    glEnable(GL_POINT_SMOOTH);
    for (const bool rim : {true, false}) {
        glPointSize(scale * (kHitPointSize + (rim ? 2.0f * kRimWidth : 0.0f)));
        glBegin(GL_POINTS);
        if (rim)
            glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        else
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        for (const HitPoint& p : hits_)
            if (p.step < revealed_)
                vertex(p.at);
        glEnd();
    }
    glDisable(GL_POINT_SMOOTH);
    glPointSize(1.0f);
    glLineWidth(1.0f);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}
