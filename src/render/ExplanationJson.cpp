#include "render/ExplanationJson.h"

#include "render/PixelExplanation.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// 17 significant digits, as %.17g writes them in the C locale whatever the
// program's locale is.
std::string number(double x) {
    if (!std::isfinite(x))
        return "null";
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 17);
    return std::string(text, end.ptr);
}

std::string triple(double a, double b, double c) {
    return "[" + number(a) + "," + number(b) + "," + number(c) + "]";
}

std::string vec(const Vec3& v) {
    return triple(v[0], v[1], v[2]);
}

std::string colour(const Color3& c) {
    return triple(c.r, c.g, c.b);
}

std::string orNull(const std::optional<Color3>& c) {
    return c ? colour(*c) : "null";
}

std::string flag(bool b) {
    return b ? "true" : "false";
}

std::string index(int k) {
    return k < 0 ? "null" : std::to_string(k);
}

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\')
            q += std::string("\\") + ch;
        else if (static_cast<unsigned char>(ch) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(ch));
            q += escape;
        } else
            q += ch;
    }
    return q + "\"";
}

std::string hit(const ExplainedRay::Hit& h) {
    return "{\"t\":" + number(h.t) + ",\"point\":" + vec(h.point) + ",\"normal\":" + vec(h.normal) +
           ",\"surface\":" + index(h.surface.index) + ",\"type\":" + quoted(h.surface.type) +
           ",\"triangle\":" + index(h.surface.triangle) + ",\"material\":" + index(h.material) +
           ",\"inside\":" + flag(h.inside) + "}";
}

std::string light(const ExplainedRay::LightSample& l) {
    return "{\"light\":" + std::to_string(l.light) + ",\"origin\":" + vec(l.origin) +
           ",\"direction\":" + vec(l.direction) + ",\"maxT\":" + number(l.maxT) +
           ",\"blocked\":" + flag(l.blocked) +
           ",\"blocker\":" + (l.blocked ? index(l.blocker.index) : "null") +
           ",\"blockerT\":" + (l.blocked ? number(l.blockerT) : "null") +
           ",\"diffuse\":" + colour(l.diffuse) + ",\"specular\":" + colour(l.specular) + "}";
}

std::string node(const ExplainedRay& r) {
    std::string s = "{\"kind\":" + quoted(rayKindName(r.kind)) +
                    ",\"depth\":" + std::to_string(r.depth) + ",\"origin\":" + vec(r.origin) +
                    ",\"direction\":" + vec(r.direction) + ",\"tmin\":" + number(r.tmin) +
                    ",\"tmax\":" + number(r.tmax) + ",\"hit\":" + (r.hit ? hit(*r.hit) : "null") +
                    ",\"background\":" + orNull(r.background) +
                    ",\"ambient\":" + colour(r.ambient) + ",\"lights\":[";
    for (std::size_t k = 0; k < r.lights.size(); ++k)
        s += (k ? "," : "") + light(r.lights[k]);
    s += "],\"reflectWeight\":" + orNull(r.reflectWeight) +
         ",\"refractWeight\":" + orNull(r.refractWeight) +
         ",\"totalInternalReflection\":" + flag(r.totalInternalReflection) +
         ",\"color\":" + colour(r.color) + ",\"children\":[";
    for (std::size_t k = 0; k < r.children.size(); ++k)
        s += (k ? "," : "") + node(r.children[k]);
    return s + "]}";
}

} // namespace

std::string explanationJson(const PixelExplanation& e) {
    return "{\"pixel\":[" + std::to_string(e.column) + "," + std::to_string(e.row) +
           "],\"rgb8\":[" + std::to_string(e.rgb8[0]) + "," + std::to_string(e.rgb8[1]) + "," +
           std::to_string(e.rgb8[2]) + "],\"ray\":" + (e.ray ? node(*e.ray) : "null") + "}\n";
}
