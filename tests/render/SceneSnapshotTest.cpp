/*
 * Checks that a scene copied out of a document behaves like the original and is independent of it,
 * and that a document which cannot be copied faithfully gives a null result. The first test
 * compares images, structure outlines and a pixel explanation of both, then moves and clears the
 * original while the copy goes on rendering. The second spoils a loaded scene in one way at a time
 * and expects the copy to be refused. The helpers reduce a document to a value that can be
 * compared with equality.
 */
#include "render/SceneSnapshot.h"

#include "accel/Accelerator.h"
#include "accel/StructureOutline.h"
#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/ExplanationJson.h"
#include "render/PhongShader.h"
#include "render/PixelExplanation.h"
#include "scene/Sphere.h"

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// The path starts from the source directory given by the build, so the tests do not depend on the
// working directory.
std::string bundled(const char* name) {
    return (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / name).string();
}

bool load(const char* name, SceneDocument& document) {
    MessageLog quiet;
    return loadScene(bundled(name).c_str(), document, &quiet).ok;
}

// A new QImage has uninitialised pixels, so it is filled first to keep the comparison of two
// renders well defined.
QImage rendered(SceneDocument& document, AcceleratorType type) {
    QImage image(24, 18, QImage::Format_RGB32);
    image.fill(Qt::white);
    document.tracer().render(&document.scene(), 6, &image, RENDER_TIMED, type);
    return image;
}

// Flattens a structure into one string, the census followed by the low and high bound of each box
// on each axis, so that one comparison covers it all.
std::string outlineOf(SceneDocument& document, AcceleratorType type) {
    document.tracer().prepareScene(&document.scene(), type);
    const StructureOutline outline = StructureOutline::of(document.scene().accelerator.get());
    // The outline has to be taken before this, since clearing resets the accelerator pointer it
    // was read from.
    document.scene().clearAccelerator();
    std::string out = outline.census();
    for (const StructureOutline::Box& b : outline.boxes)
        for (int a = 0; a < 3; ++a)
            out += " " + std::to_string(b.lo[a]) + " " + std::to_string(b.hi[a]);
    return out;
}

} // namespace

// The copy is the document's scene in every way a render, a structure or an
// explanation can tell: the same bytes, outlines and trees, for scenes of
// spheres, planes, a checkerboard, meshes with library materials, a torus and
// the placeholders; yet it shares nothing with the document.
TEST(SceneSnapshot, TracesAsTheDocumentAndSharesNothingWithIt) {
    for (const char* name : {"demo.xml", "mesh.xml", "torus.xml", "refraction.xml"}) {
        SCOPED_TRACE(name);
        SceneDocument document;
        ASSERT_TRUE(load(name, document));
        const std::unique_ptr<SceneSnapshot> snapshot = SceneSnapshot::of(document);
        ASSERT_TRUE(snapshot);
        SceneDocument& copy = snapshot->document();
        // The sizes are asserted because the loops below use one index for both documents.
        ASSERT_EQ(copy.scene().surfaces.size(), document.scene().surfaces.size());
        ASSERT_EQ(copy.scene().elements.size(), document.scene().elements.size());
        for (std::size_t k = 0; k < document.scene().elements.size(); ++k) {
            EXPECT_EQ(copy.scene().elements[k].first, document.scene().elements[k].first);
            EXPECT_EQ(copy.scene().elements[k].type, document.scene().elements[k].type);
        }
        // The image and the outline are compared for each structure, as equal pixels alone would
        // not show that the structures were built alike.
        for (AcceleratorType type : {NO_ACCELERATION, KD_TREE, AABB_TREE, LIGHT_BUFFER}) {
            EXPECT_TRUE(rendered(copy, type) == rendered(document, type)) << type;
            EXPECT_EQ(outlineOf(copy, type), outlineOf(document, type)) << type;
        }
        // Records the pixel at column 11, row 9 of a 24 by 18 image, close to its centre, at the
        // same depth of 6 as the renders. As JSON text, the two explanations can be compared
        // whole.
        const auto explained = [](SceneDocument& d) {
            return explanationJson(PixelExplanation::record(d.tracer(), d.scene(), d.materials(),
                                                            KD_TREE, 11, 9, 24, 18, 6));
        };
        EXPECT_EQ(explained(copy), explained(document));

        for (std::size_t p = 0; p < document.scene().surfaces.size(); ++p)
            EXPECT_NE(copy.scene().surfaces[p].get(), document.scene().surfaces[p].get());
        for (std::size_t m = 0; m < document.materials().size(); ++m) {
            // The table may have empty slots, and two null pointers would compare equal without
            // anything being shared.
            if (document.materials()[m]) {
                EXPECT_NE(copy.materials()[m], document.materials()[m]);
            }
        }
        // What the copy's surfaces use is its own table's.
        for (const auto& s : copy.scene().surfaces) {
            // A surface may have no shader of its own, in which case there is nothing to look up.
            if (const Shader* material = s->getShader()) {
                EXPECT_NE(std::find(copy.materials().begin(), copy.materials().end(), material),
                          copy.materials().end());
            }
        }
        // Moving the document's surfaces leaves the copy as it was.
        const QImage before = rendered(copy, NO_ACCELERATION);
        for (const auto& s : document.scene().surfaces)
            s->translate(3.0f, 1.0f, -2.0f);
        // Moving a surface directly does not update the box the list keeps, so it is recomputed
        // here.
        document.scene().updateBoundingBox();
        EXPECT_TRUE(rendered(copy, NO_ACCELERATION) == before);
        // This destroys the document's surfaces and materials, so a pointer the copy still held
        // into them would now dangle.
        document.clear();
        EXPECT_TRUE(rendered(copy, NO_ACCELERATION) == before);
    }
}

// What cannot be copied as its kind, or refers to a material outside the
// table, gives no copy rather than a different scene.
TEST(SceneSnapshot, RefusesWhatItCannotCopyWhole) {
    class OtherMaterial : public Shader {
    public:
        Color3 shade(const TracingContext&) const override { return Color3(); }
        void shadeGL() const override {}
    };
    // The lambdas capture nothing, so each converts to a plain function pointer.
    struct Case {
        const char* what;
        void (*spoil)(SceneDocument&);
    };
    // Being static, it can be named in a lambda without a capture, and it outlives the documents
    // whose spheres point at it.
    static PhongShader outside;
    const Case cases[] = {
        {"a surface of no scene kind",
         [](SceneDocument& d) {
             class Custom : public Surface {
             public:
                 // A complete surface with stub operations; what sets it apart is the kind it
                 // reports.
                 Custom() : Surface(SurfaceKind::Custom) {}
                 AABBox getAABB() const override { return AABBox(); }
                 void renderGL() const override {}
                 void translate(float, float, float) override {}
                 void rotate(float, float, float) override {}
                 void getTranslation(float*, float*, float*) const override {}
                 void getRotation(int*, int*, int*) const override {}
                 bool intersect(const Ray&, double, double, TracingContext&) const override {
                     return false;
                 }
             };
             d.scene().addSurface(new Custom);
         }},
        {"a material of another class",
         [](SceneDocument& d) { d.materials().push_back(new OtherMaterial); }},
        {"a material outside the table",
         [](SceneDocument& d) {
             auto* s = new Sphere(Vec3(), 1.0);
             // The class is one that the tables do hold, so only the address, which is in no
             // table, can cause the refusal.
             s->setShader(&outside);
             d.scene().addSurface(s);
         }},
        {"a surface of no element",
         [](SceneDocument& d) { d.scene().surfaces.emplace_back(new Sphere(Vec3(), 1.0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneDocument document;
        ASSERT_TRUE(load("demo.xml", document));
        // The scene must be copyable before it is spoiled, otherwise the null result below would
        // prove nothing about the case.
        ASSERT_TRUE(SceneSnapshot::of(document));
        c.spoil(document);
        EXPECT_FALSE(SceneSnapshot::of(document));
    }
}
