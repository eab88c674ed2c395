#pragma once

#include <string>

struct PixelExplanation;

/// The explanation as one JSON object, with field names scripts may rely on:
///
///     {"pixel":[I,J], "rgb8":[r,g,b], "ray":NODE|null}
///
/// (and, for a supersampled render only, "samples":N after rgb8: the tree is
/// the first of the pixel's N samples, rgb8 the value of the whole pixel)
///     NODE = {"kind", "depth", "origin", "direction", "tmin", "tmax",
///             "hit": null | {"t", "point", "normal", "surface", "type",
///                            "triangle", "material", "inside"},
///             "background", "ambient", "lights": [{"light", "origin",
///             "direction", "maxT", "blocked", "blocker", "blockerT",
///             "diffuse", "specular", "lightColor", "NdotL", "NdotH",
///             "power"}], "reflectWeight", "NdotD", "refractWeight",
///             "totalInternalReflection", "refraction": null | {"eta",
///             "cosIncident", "k", "cosTransmitted"}, "color",
///             "children": [NODE, ...]}
///
/// Numbers carry 17 significant digits, so they read back as the same
/// doubles; a number that is not finite (a colour can be NaN) is written null.
/// Ends with a line break.
std::string explanationJson(const PixelExplanation& explanation);
