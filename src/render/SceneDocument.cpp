/*
 * Destroys the materials the table owns, at the document's end or when emptied.
 */
#include "render/SceneDocument.h"

#include "scene/Shader.h"

SceneDocument::~SceneDocument() {
    for (Shader* s : materials_)
        delete s;
}

void SceneDocument::clear() {
    tracer_.removeAllLights();
    scene_.removeAllSurfaces();
    for (Shader* s : materials_)
        delete s;
    // Left in, these pointers would be deleted again by the destructor.
    materials_.clear();
    source_.clear();
    places_.clear();
}
