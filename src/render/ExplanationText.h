#pragma once

#include <string>
#include <vector>

struct ExplainedRay;
struct PixelExplanation;

/// One line of an explanation for a reader: a label and its value (either
/// may be empty), `indent` levels deep, about the ray `ray` and, when `light`
/// is not -1, about that light's shadow ray (an index into ray->lights).
struct ExplanationLine {
    int indent = 0;
    std::string label;
    std::string value;
    const ExplainedRay* ray = nullptr;
    int light = -1;
    /// The first line about its ray or shadow ray: the ray's "KIND ray
    /// (depth D)", the shadow ray's "light L".
    bool head = false;
    /// A line that works out a number of the ray's or shadow ray's colour:
    /// the light's colour, N.L, diffuse, specular, term; the mirror, the
    /// refraction, the colour's sum.
    bool formula = false;
};

/// The explanation as labelled lines: the pixel and its 8-bit value, then each
/// ray with its numbers (6 significant digits) and, one level deeper, the
/// rays it spawned, in the order the tracer spawned them. The window's panel
/// lists these lines as a tree; the text below prints them.
std::vector<ExplanationLine> explanationLines(const PixelExplanation& explanation);

/// The lines as indented text, two spaces a level, "label: value" each.
std::string explanationText(const PixelExplanation& explanation);
