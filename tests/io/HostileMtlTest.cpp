// Hostile MTL input: huge names, values that are not finite or make no physical
// sense, libraries that name themselves or are no files. (A newmtl line without
// a name is covered with the reader's own tests.)

#include "io/ReaderFixture.h"
#include "render/PhongShader.h"
#include "render/Raytracer.h"
#include "scene/PointLight.h"
#include "scene/Sphere.h"
#include "scene/SurfaceList.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

PhongShader* phong(Shader* s) {
    return static_cast<PhongShader*>(s);
}

} // namespace

class HostileMtl : public ReaderFixture {
protected:
    std::list<TriangleSoup::MaterialNode> names;
};

TEST_F(HostileMtl, TenThousandCharacterNamesAreCutWithAMessageAndStillFound) {
    const std::string longName(10000, 'm');
    // Differs from longName only after the part that is kept.
    const std::string twin = std::string(5000, 'm') + "twin";
    const std::string lib = write("long.mtl", "newmtl " + longName +
                                                  "\nKd 1 0 0\n"
                                                  "newmtl " +
                                                  twin + "\nKd 0 1 0\n");
    const std::string obj = write("long.obj", "mtllib long.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                              "usemtl " +
                                                  twin + "\nf 1 2 3\n");
    auto mesh = load(obj);
    ASSERT_EQ(shaders.size(), 2u);
    EXPECT_NE(err.find(lib + ":1:8: material name of 10000 characters cut to 1023\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(lib + ":3:8: material name of 5004 characters cut to 1023\n"),
              std::string::npos);
    // Names equal in their first 1023 characters are one name: the first wins.
    ASSERT_EQ(mesh->materials.size(), 1u);
    EXPECT_EQ(mesh->materials[0].shader, shaders[0]);

    loadMtl(lib, names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(std::string(names.front().name), longName.substr(0, 1023));
}

TEST_F(HostileMtl, NonFiniteAndNegativeValuesAreKeptAsWrittenAndTraceSafely) {
    loadMtl(write("odd.mtl", "newmtl odd\n"
                             "Ns -5\n"
                             "Ka nan nan nan\n"
                             "Kd inf -inf 1e39\n"
                             "Ks -1 -0 -1e-50\n"
                             "Ni nan\n"
                             "newmtl mirror\n"
                             "Ks inf inf inf\n"
                             "Ni -1.5\n"
                             "Tr -0.5\n"),
            names);
    ASSERT_EQ(shaders.size(), 2u);
    const PhongShader* odd = phong(shaders[0]);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(odd->shininess, -5.0);
    EXPECT_TRUE(std::isnan(odd->ambient.r) && std::isnan(odd->ambient.b));
    EXPECT_EQ(odd->diffuse, Color3(inf, -inf, inf));
    EXPECT_EQ(odd->specular.r, -1.0);
    EXPECT_TRUE(std::signbit(odd->specular.g));
    EXPECT_EQ(odd->specular.b, 0.0); // below the smallest float: a signed zero
    EXPECT_TRUE(std::signbit(odd->specular.b));
    EXPECT_EQ(odd->refractive, Color3(1, 1, 1)); // a NaN index counts as not 1
    const PhongShader* mirror = phong(shaders[1]);
    EXPECT_EQ(mirror->refractiveIndex, -1.5);
    EXPECT_EQ(mirror->refractive, Color3(-0.5, -0.5, -0.5));

    // Whatever the values, tracing gives bytes, not a crash or a hang.
    for (Shader* material : shaders) {
        Raytracer tracer;
        tracer.camera.position = Vec3(0, 0, 5);
        tracer.camera.lookAt = Vec3(0, 0, 0);
        tracer.camera.MakeONB();
        tracer.lights.emplace_back(new PointLight(Vec3(3, 3, 3), Color3(1, 1, 1)));
        SurfaceList scene;
        auto* sphere = new Sphere(Vec3(0, 0, 0), 1.0);
        sphere->setShader(material);
        scene.addSurface(sphere);
        // A colour no trace of this scene gives, so every pixel shows it was traced.
        const QRgb untouched = qRgb(1, 2, 3);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(untouched);
        tracer.setThreadCount(1);
        tracer.render(&scene, 6, &image, RENDER_TIMED, NO_ACCELERATION);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_NE(image.pixel(x, y), untouched) << x << "," << y;
    }
}

TEST_F(HostileMtl, LibrariesNamingThemselvesAreReadOnce) {
    // An MTL file has no mtllib line of its own, so naming itself does nothing;
    // an OBJ file named as its own library is read as MTL and gives nothing.
    const std::string lib = write("self.mtl", "mtllib self.mtl\nnewmtl a\nmtllib self.mtl\n");
    loadMtl(lib, names);
    EXPECT_EQ(shaders.size(), 1u);
    EXPECT_EQ(err, " reading Materials " + lib + "\n");

    const std::string obj = write("self.obj", "mtllib self.obj\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                              "f 1 2 3\nmtllib self.obj\n");
    auto mesh = load(obj);
    EXPECT_EQ(shaders.size(), 1u);
    EXPECT_EQ(mesh->triangles.size(), 1u);
    EXPECT_EQ(err, " reading " + obj + "\n reading " + obj + "\n reading Materials " + obj +
                       "\n reading Materials " + obj + "\n");
}

TEST_F(HostileMtl, LibrariesThatAreNoRegularFileCannotBeRead) {
    for (const std::string& path : {dir.string(), std::string("/dev/zero")}) {
        if (!std::filesystem::exists(path))
            continue;
        loadMtl(path, names);
        EXPECT_EQ(err, "could not read " + path + "\n reading Materials " + path + "\n");
    }
    EXPECT_TRUE(shaders.empty());
    EXPECT_TRUE(names.empty());
}

TEST_F(HostileMtl, AnOverLongLineIsSkippedAndTheMaterialGoesOn) {
    const std::string lib =
        write("wide.mtl", "newmtl a\nKd 1 0 0\nKa " + std::string(2 << 20, '1') + "\nKs 1 1 1\n");
    loadMtl(lib, names);
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(phong(shaders[0])->ambient, Color3(0, 0, 0));
    EXPECT_EQ(phong(shaders[0])->specular, Color3(1, 1, 1));
    EXPECT_EQ(err, " reading Materials " + lib + "\n" + lib +
                       ":3:1: line skipped: longer than 1048576 characters\n");
}
