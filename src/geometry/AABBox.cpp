/*
 * Draws a box in immediate mode as six quads, sending positions only, so colour and other state
 * come from the caller.
 */
#include "geometry/AABBox.h"

#include <GL/gl.h>

void AABBox::renderGL() const {
    const float x0 = float(min[0]), y0 = float(min[1]), z0 = float(min[2]);
    const float x1 = float(max[0]), y1 = float(max[1]), z1 = float(max[2]);
    // With min below max, each face runs counter-clockwise seen from outside; changing a face's
    // vertex order would flip its facing under back-face culling.
    glBegin(GL_QUADS);
    // y = y1
    glVertex3f(x1, y1, z0);
    glVertex3f(x0, y1, z0);
    glVertex3f(x0, y1, z1);
    glVertex3f(x1, y1, z1);
    // y = y0
    glVertex3f(x1, y0, z1);
    glVertex3f(x0, y0, z1);
    glVertex3f(x0, y0, z0);
    glVertex3f(x1, y0, z0);
    // z = z1
    glVertex3f(x1, y1, z1);
    glVertex3f(x0, y1, z1);
    glVertex3f(x0, y0, z1);
    glVertex3f(x1, y0, z1);
    // z = z0
    glVertex3f(x1, y0, z0);
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y1, z0);
    glVertex3f(x1, y1, z0);
    // x = x0
    glVertex3f(x0, y1, z1);
    glVertex3f(x0, y1, z0);
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y0, z1);
    // x = x1
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y0, z0);
    glEnd();
}
