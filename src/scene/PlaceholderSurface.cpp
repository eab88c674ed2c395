#include "scene/PlaceholderSurface.h"

#include "scene/PreviewMaterial.h"

#include <GL/gl.h>

void PlaceholderSurface::getTranslation(float* x, float* y, float* z) const {
    *x = float(position[0]);
    *y = float(position[1]);
    *z = float(position[2]);
}

void PlaceholderSurface::renderGL() const {
    glPushMatrix();
    shadePreviewGL(selected, shader);
    // The box is in world coordinates, so it is drawn around the position as is.
    getAABB().renderGL();
    glPopMatrix();
}
