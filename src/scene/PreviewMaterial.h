#pragma once

class Shader;

/// Sets the OpenGL material a surface is drawn with in the preview: the white
/// ambient highlight when it is selected, else `material`'s own; with neither,
/// the material stays as it is (a surface that sets its materials itself passes
/// none).
void shadePreviewGL(bool selected, const Shader* material);
