#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

/// Small scene files for the widget tests, written into a temporary folder.
namespace testscenes {

/// A material with only an ambient colour (no light reaches it in the preview
/// beyond OpenGL's global ambient), so colours tell surfaces apart.
inline QString flatMaterial(int id, const char* ambient) {
    return QStringLiteral("<material id=\"%1\" type=\"phong\" ambient=\"%2\" specular=\"0 0 0\" "
                          "refractive=\"0 0 0\" refractiveIndex=\"1\" diffuse=\"0 0 0\" "
                          "shininess=\"1\"/>")
        .arg(id)
        .arg(QLatin1String(ambient));
}

/// A whole scene: camera at `eye` looking at the origin (focal length 2, the
/// given window, -1..1 unless told), the given materials, a blue background,
/// the surfaces and lights.
inline QString scene(const char* eye, const QString& materials, const QString& surfaces,
                     const QString& lights = QString(), const char* window = "-1 -1 1 1") {
    return QStringLiteral("<?xml version=\"1.0\"?>\n<scene>\n"
                          "<camera pos=\"%1\" dir=\"0 0 0\" up=\"0 1 0\" focallength=\"2\" "
                          "window=\"%5\"/>\n"
                          "<materials>%2<background color=\"0 0 1\"/></materials>\n"
                          "<geometry>%3</geometry>\n<lights>%4</lights>\n</scene>\n")
        .arg(QLatin1String(eye), materials, surfaces, lights, QLatin1String(window));
}

/// A material lit by diffuse reflection alone (no ambient, no highlight), so
/// that the preview's fixed-function lighting and the tracer agree on it.
inline QString diffuseMaterial(int id, const char* diffuse) {
    return QStringLiteral("<material id=\"%1\" type=\"phong\" ambient=\"0 0 0\" specular=\"0 0 0\" "
                          "refractive=\"0 0 0\" refractiveIndex=\"1\" diffuse=\"%2\" "
                          "shininess=\"1\"/>")
        .arg(id)
        .arg(QLatin1String(diffuse));
}

inline QString sphere(const char* center, double radius, int material) {
    return QStringLiteral("<surface type=\"sphere\"><sphere center=\"%1\" radius=\"%2\" "
                          "materialId=\"%3\"/></surface>")
        .arg(QLatin1String(center))
        .arg(radius)
        .arg(material);
}

inline QString plane(const char* pos, const char* normal, int material) {
    return QStringLiteral("<surface type=\"plane\"><plane pos=\"%1\" normal=\"%2\" "
                          "materialId=\"%3\"/></surface>")
        .arg(QLatin1String(pos), QLatin1String(normal))
        .arg(material);
}

inline QString checkerboard(const char* pos, const char* pos1, const char* pos2, int m1, int m2,
                            int xRaster, int yRaster) {
    return QStringLiteral("<surface type=\"checkerboard\"><checkerboard pos=\"%1\" pos1=\"%2\" "
                          "pos2=\"%3\" materialId1=\"%4\" materialId2=\"%5\" xRaster=\"%6\" "
                          "yRaster=\"%7\"/></surface>")
        .arg(QLatin1String(pos), QLatin1String(pos1), QLatin1String(pos2))
        .arg(m1)
        .arg(m2)
        .arg(xRaster)
        .arg(yRaster);
}

inline QString torus(const char* position, double c, double a, int material) {
    return QStringLiteral("<surface type=\"torus\"><torus position=\"%1\" c=\"%2\" a=\"%3\" "
                          "materialId=\"%4\"/></surface>")
        .arg(QLatin1String(position))
        .arg(c)
        .arg(a)
        .arg(material);
}

/// A placeholder surface of `kind` ("superEllipsoid", "superHyperboloid"), shape 1 1 1 2 2 2.
inline QString superquadric(const char* kind, const char* position, int material) {
    return QStringLiteral("<surface type=\"%1\"><%1 position=\"%2\" a=\"1\" b=\"1\" c=\"1\" "
                          "p=\"2\" q=\"2\" r=\"2\" materialId=\"%3\"/></surface>")
        .arg(QLatin1String(kind), QLatin1String(position))
        .arg(material);
}

/// A mesh read from `file` (relative to the scene's folder), placed at `position`.
inline QString meshFile(const char* file, const char* position, int material) {
    return QStringLiteral("<surface type=\"meshfile\"><meshfile filename=\"%1\" unitize=\"1\" "
                          "scale=\"1 1 1\" position=\"%2\" materialId=\"%3\"/></surface>")
        .arg(QLatin1String(file), QLatin1String(position))
        .arg(material);
}

/// A tetrahedron in OBJ form, for a mesh of a few triangles.
inline QString tetrahedronObj() {
    return QStringLiteral("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                          "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
}

inline QString directionalLight(const char* direction, const char* color) {
    return QStringLiteral("<light type=\"directionalLight\" direction=\"%1\" color=\"%2\"/>")
        .arg(QLatin1String(direction), QLatin1String(color));
}

inline QString pointLight(const char* position, const char* color) {
    return QStringLiteral("<light type=\"pointLight\" position=\"%1\" color=\"%2\"/>")
        .arg(QLatin1String(position), QLatin1String(color));
}

/// Writes `text` to `name` inside `dir` and returns the file's path.
inline QString write(const QTemporaryDir& dir, const QString& name, const QString& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
    return path;
}

/// A glass ball before a grey wall, lit from the upper right: a pixel on the
/// ball has a reflected and a refracted ray, shadow rays that leave the
/// camera's line of sight and, inside the ball, shadow rays the ball blocks;
/// its trees are several rays deep, with long numbers in every line, and its
/// many colours keep a picture shown in the wrong place from passing for the
/// right one.
inline QString glassScene() {
    const QString glass =
        QStringLiteral("<material id=\"1\" type=\"phong\" ambient=\"0 0 0\" specular=\"0.1 0.1 "
                       "0.1\" refractive=\"0.9 0.9 0.9\" refractiveIndex=\"1.5\" diffuse=\"0 0 "
                       "0\" shininess=\"50\"/>");
    return scene("0 0 5", diffuseMaterial(0, "0.5 0.5 0.5") + glass,
                 sphere("0 0 0", 1.0, 1) + plane("0 0 -3", "0 0 1", 0),
                 pointLight("4 4 4", "8 8 8"));
}

/// A red sphere of radius 1 at the origin seen from (0, 0, 5), lit from the front.
inline QString sphereScene() {
    return scene("0 0 5", flatMaterial(0, "1 0 0"), sphere("0 0 0", 1.0, 0),
                 pointLight("0 5 5", "1 1 1"));
}

} // namespace testscenes
