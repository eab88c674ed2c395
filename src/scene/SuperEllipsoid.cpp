#include "scene/SuperEllipsoid.h"

#include "scene/Shader.h"

#include <GL/gl.h>

// The shape is not traced: the surface appears in the preview only.
bool SuperEllipsoid::intersect(const Ray&, double, double, TracingContext&) const {
    return false;
}

AABBox SuperEllipsoid::getAABB() const {
    // The unit cube around the position, whatever the shape parameters.
    const Vec3 h(1.0, 1.0, 1.0);
    return AABBox(position - h, position + h);
}

void SuperEllipsoid::getTranslation(float* x, float* y, float* z) const {
    *x = float(position[0]);
    *y = float(position[1]);
    *z = float(position[2]);
}

void SuperEllipsoid::renderGL() const {
    glPushMatrix();
    if (selected) {
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT, GL_AMBIENT, white);
    } else if (shader) {
        shader->shadeGL();
    }
    // The box is in world coordinates, so it is drawn around the position as is.
    getAABB().renderGL();
    glPopMatrix();
}
