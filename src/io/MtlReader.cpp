// The MTL material reader: TriangleSoup::loadMaterials.

#include "io/InputFile.h"
#include "io/LineReader.h"
#include "io/NumberParser.h"
#include "render/PhongShader.h"
#include "scene/TriangleSoup.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

bool startsWith(const char* b, const char* e, const char* prefix, std::size_t n) {
    return static_cast<std::size_t>(e - b) >= n && std::memcmp(b, prefix, n) == 0;
}

/// Reads up to `count` floats into `fields`, stopping at the first that cannot
/// be read: the fields after it keep their values.
void readFields(const char* p, const char* e, double* const* fields, int count) {
    for (int i = 0; i < count; ++i) {
        float v = 0.0f;
        if (!NumberParser::parseFloat(p, e, v))
            return;
        *fields[i] = v;
    }
}

void readColor(const char* p, const char* e, Color3& c) {
    double* fields[3] = {&c.r, &c.g, &c.b};
    readFields(p, e, fields, 3);
}

/// Reads one number into all three channels, or leaves the colour alone.
void readGrey(const char* p, const char* e, Color3& c) {
    float v = 0.0f;
    if (NumberParser::parseFloat(p, e, v))
        c = Color3(v, v, v);
}

/// A material that states an index of refraction (NaN included) but no
/// transparency is taken as fully transparent; then it joins the table.
void complete(PhongShader* s, std::vector<Shader*>* shaders) {
    if (!(s->refractiveIndex == 1.0) && s->refractive == Color3(0.0, 0.0, 0.0))
        s->refractive = Color3(1.0, 1.0, 1.0);
    shaders->push_back(s);
}

} // namespace

void TriangleSoup::loadMaterials(const char* fileName, std::vector<Shader*>* shaders,
                                 std::list<MaterialNode>* names) {
    std::ifstream in;
    if (!InputFile::open(in, fileName))
        std::cerr << "could not read " << fileName << std::endl;
    std::cerr << " reading Materials " << fileName << std::endl;

    PhongShader* current = nullptr;
    LineReader reader(in);
    const char *b, *e;
    auto where = [&]() -> std::ostream& {
        return std::cerr << fileName << ":" << reader.lineNumber() << ": ";
    };
    while (reader.next(b, e)) {
        if (reader.tooLong()) {
            where() << "line skipped: longer than " << reader.maxLineLength() << " characters"
                    << std::endl;
            continue;
        }
        if (b == e || *b == '#')
            continue;
        if (startsWith(b, e, "newmtl ", 7)) {
            const char* p = b + 7;
            const char *wb, *we;
            if (!NumberParser::parseWord(p, e, wb, we))
                continue;
            if (current)
                complete(current, shaders);
            // The defaults give ambient, specular, refractive (0, 0, 0), index 1,
            // and a defined black diffuse colour and shininess 0.
            current = new PhongShader();
            names->emplace_back();
            MaterialNode& node = names->back();
            // Names keep at most 1023 characters (usemtl compares as many).
            const auto length = static_cast<std::size_t>(we - wb);
            const std::size_t n = std::min<std::size_t>(length, sizeof node.name - 1);
            if (length > n)
                where() << "material name of " << length << " characters cut to " << n << std::endl;
            std::memcpy(node.name, wb, n);
            node.name[n] = '\0';
            node.shader = current;
            continue;
        }
        if (!current)
            continue;
        if (startsWith(b, e, "Ns ", 3)) {
            double* fields[1] = {&current->shininess};
            readFields(b + 3, e, fields, 1);
        } else if (startsWith(b, e, "Ka ", 3)) {
            readColor(b + 3, e, current->ambient);
        } else if (startsWith(b, e, "Kd ", 3)) {
            readColor(b + 3, e, current->diffuse);
        } else if (startsWith(b, e, "Ks ", 3)) {
            readColor(b + 3, e, current->specular);
        } else if (startsWith(b, e, "Ni ", 3)) {
            double* fields[1] = {&current->refractiveIndex};
            readFields(b + 3, e, fields, 1);
        } else if (startsWith(b, e, "Tr ", 3)) {
            readGrey(b + 3, e, current->refractive);
        } else if (startsWith(b, e, "d ", 2)) {
            readGrey(b + 2, e, current->refractive);
        }
    }
    if (current)
        complete(current, shaders);
}
