#include "io/AttributeReader.h"

#include "io/NumberReader.h"
#include "io/XmlNode.h"

std::string AttributeReader::problem(const char* name, const char* syntax) {
    return std::string("attribute '") + name + "' is missing, has no value or is not " + syntax;
}

void AttributeReader::fail(const char* name, const char* syntax) {
    failed_ = name;
    failedSyntax_ = syntax;
}

bool AttributeReader::floats(const char* name, float* values, int count, const char* syntax) {
    if (failed_)
        return false;
    if (NumberReader::readFloats(node_.getAttribute(name), values, count) != count) {
        fail(name, syntax);
        return false;
    }
    return true;
}

Vec3 AttributeReader::vector(const char* name) {
    float v[3] = {0, 0, 0};
    floats(name, v, 3, "three numbers");
    return Vec3(double(v[0]), double(v[1]), double(v[2]));
}

Color3 AttributeReader::colour(const char* name) {
    const Vec3 v = vector(name);
    return Color3(v[0], v[1], v[2]);
}

double AttributeReader::number(const char* name) {
    float v = 0;
    floats(name, &v, 1, "a number");
    return double(v);
}

int AttributeReader::integer(const char* name) {
    int v = 0;
    if (!failed_ && !NumberReader::readInt(node_.getAttribute(name), &v))
        fail(name, "an integer");
    return v;
}

const char* AttributeReader::text(const char* name) {
    if (failed_)
        return nullptr;
    const char* t = node_.getAttribute(name);
    if (!t)
        fail(name, "text");
    return t;
}
