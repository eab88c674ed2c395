/*
 * Passes the fuzzer's bytes to the material reader as a .mtl path, then deletes the shaders left
 * in the caller's vector.
 */
#include "FuzzInput.h"
#include "scene/Shader.h"
#include "scene/TriangleSoup.h"

#include <list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size, ".mtl");
    if (!input.ok())
        return 0;
    std::vector<Shader*> shaders;
    std::list<TriangleSoup::MaterialNode> names;
    TriangleSoup::loadMaterials(input.path(), &shaders, &names);
    for (Shader* s : shaders)
        delete s;
    return 0;
}
