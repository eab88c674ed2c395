/*
 * Chooses a surface's preview material; the highlight replaces only the front ambient, other
 * material values staying as last set.
 */
#include "scene/PreviewMaterial.h"

#include "scene/Shader.h"

#include <GL/gl.h>

void shadePreviewGL(bool selected, const Shader* material) {
    if (selected) {
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    } else if (material) {
        material->shadeGL();
    }
}
