/*
 * Builds the JSON text of a PixelExplanation by plain string concatenation. explanationJson writes
 * the pixel's own fields and hands the root ray to node, which appends one ray and then calls
 * itself for the children, so the text nests as the tree does. Small helpers turn a value into a
 * complete JSON token, with null for an absent one, so their callers add just keys, commas and
 * brackets. Keys are literals that need no escaping, while strings taken from the tree go through
 * quoted.
 */
#include "render/ExplanationJson.h"

#include "render/NumberStyle.h"
#include "render/PixelExplanation.h"

#include <cstdio>

namespace {

// 17 significant digits: every double reads back as itself.
constexpr NumberStyle kStyle{17, "[", ",", "]", "null"};

std::string orNull(const std::optional<Color3>& c) {
    return c ? kStyle.colour(*c) : "null";
}

std::string orNull(const std::optional<double>& x) {
    return x ? kStyle.number(*x) : "null";
}

std::string flag(bool b) {
    return b ? "true" : "false";
}

// Negative indices are the tree's mark for "none", so -1 becomes null while 0 stays a real index.
std::string index(int k) {
    return k < 0 ? "null" : std::to_string(k);
}

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\')
            q += std::string("\\") + ch;
        else if (static_cast<unsigned char>(ch) < 0x20) {
            // The six characters of the escape and the terminating zero fit in eight. The branch
            // admits only values below 0x20, so unsigned(ch) is never a sign-extended negative.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(ch));
            q += escape;
        } else
            q += ch;
    }
    return q + "\"";
}

std::string hit(const ExplainedRay::Hit& h) {
    return "{\"t\":" + kStyle.number(h.t) + ",\"point\":" + kStyle.vec(h.point) +
           ",\"normal\":" + kStyle.vec(h.normal) + ",\"surface\":" + index(h.surface.index) +
           ",\"type\":" + quoted(h.surface.type) + ",\"triangle\":" + index(h.surface.triangle) +
           ",\"material\":" + index(h.material) + ",\"inside\":" + flag(h.inside) + "}";
}

// The blocker's fields are written only for a blocked light; otherwise the sample's defaults would
// read like measured values. The cosines and the power are null where the sample holds none.
std::string light(const ExplainedRay::LightSample& l) {
    return "{\"light\":" + std::to_string(l.light) + ",\"origin\":" + kStyle.vec(l.origin) +
           ",\"direction\":" + kStyle.vec(l.direction) + ",\"maxT\":" + kStyle.number(l.maxT) +
           ",\"blocked\":" + flag(l.blocked) +
           ",\"blocker\":" + (l.blocked ? index(l.blocker.index) : "null") +
           ",\"blockerT\":" + (l.blocked ? kStyle.number(l.blockerT) : "null") +
           ",\"diffuse\":" + kStyle.colour(l.diffuse) +
           ",\"specular\":" + kStyle.colour(l.specular) +
           ",\"lightColor\":" + kStyle.colour(l.lightColor) + ",\"NdotL\":" + orNull(l.nDotL) +
           ",\"NdotH\":" + orNull(l.nDotH) + ",\"power\":" + orNull(l.power) + "}";
}

std::string refraction(const std::optional<ExplainedRay::Refraction>& f) {
    if (!f)
        return "null";
    return "{\"eta\":" + kStyle.number(f->eta) +
           ",\"cosIncident\":" + kStyle.number(f->cosIncident) + ",\"k\":" + kStyle.number(f->k) +
           ",\"cosTransmitted\":" + orNull(f->cosTransmitted) + "}";
}

// Appended to `out` rather than returned: a deep tree would otherwise copy
// each subtree's text once per level above it.
void node(const ExplainedRay& r, std::string& out) {
    out += "{\"kind\":" + quoted(rayKindName(r.kind)) + ",\"depth\":" + std::to_string(r.depth) +
           ",\"origin\":" + kStyle.vec(r.origin) + ",\"direction\":" + kStyle.vec(r.direction) +
           ",\"tmin\":" + kStyle.number(r.tmin) + ",\"tmax\":" + kStyle.number(r.tmax) +
           ",\"hit\":" + (r.hit ? hit(*r.hit) : "null") +
           ",\"background\":" + orNull(r.background) + ",\"ambient\":" + kStyle.colour(r.ambient) +
           ",\"lights\":[";
    // The comma goes before each element but the first, so an empty list comes out as [].
    for (std::size_t k = 0; k < r.lights.size(); ++k)
        out += (k ? "," : "") + light(r.lights[k]);
    out += "],\"reflectWeight\":" + orNull(r.reflectWeight) + ",\"NdotD\":" + orNull(r.nDotD) +
           ",\"refractWeight\":" + orNull(r.refractWeight) +
           ",\"totalInternalReflection\":" + flag(r.totalInternalReflection) +
           ",\"refraction\":" + refraction(r.refraction) + ",\"color\":" + kStyle.colour(r.color);
    // Only a node below which the recorder left rays out says so.
    if (r.omittedRays > 0)
        out += ",\"omittedRays\":" + std::to_string(r.omittedRays);
    out += ",\"children\":[";
    for (std::size_t k = 0; k < r.children.size(); ++k) {
        if (k)
            out += ',';
        node(r.children[k], out);
    }
    out += "]}";
}

} // namespace

std::string explanationJson(const PixelExplanation& e) {
    std::string out =
        "{\"pixel\":[" + std::to_string(e.column) + "," + std::to_string(e.row) + "],\"rgb8\":[" +
        std::to_string(e.rgb8[0]) + "," + std::to_string(e.rgb8[1]) + "," +
        std::to_string(e.rgb8[2]) + "]" +
        // Only a supersampled pixel says so: it explains its first sample.
        (e.samples > 1 ? ",\"samples\":" + std::to_string(e.samples) : std::string()) +
        // And only a tree cut short by the recorder's limit.
        (e.omittedRays > 0 ? ",\"omittedRays\":" + std::to_string(e.omittedRays) : std::string()) +
        ",\"ray\":";
    // Without a ray the key still needs a value, or the object would not parse.
    if (e.ray)
        node(*e.ray, out);
    else
        out += "null";
    return out + "}\n";
}
