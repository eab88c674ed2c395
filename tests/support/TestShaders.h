#pragma once

#include "render/PhongShader.h"

/// A Phong material with only an ambient colour, enough to tell materials apart.
inline PhongShader flatShader(double r, double g, double b) {
    return PhongShader(Color3(r, g, b), Color3(), Color3(), 1.0, Color3(), 0.0);
}
