#pragma once

#include <string>

struct PixelExplanation;

/// The explanation as indented, labelled lines for a reader: the pixel and its
/// 8-bit value, then each ray with its numbers (6 significant digits) and,
/// indented below it, the rays it spawned, in the order the tracer spawned them.
std::string explanationText(const PixelExplanation& explanation);
