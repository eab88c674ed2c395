#include "render/RayTreeDiagram.h"

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/ExplanationSteps.h"
#include "render/PixelExplanation.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"

#include <QImage>
#include <QStringList>
#include <QXmlStreamReader>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kKinds[] = {"primary", "reflected", "refracted", "shadow-lit", "shadow-blocked"};

std::string bundled(const char* name) {
    return (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / name).string();
}

/// One element of the drawing as parsed back.
struct Element {
    std::string name;
    QStringList classes;
    std::map<std::string, std::string> attributes;
    double number(const char* a) const { return std::stod(attributes.at(a)); }
};

/// The SVG parsed back: every element, in document order, and whether the
/// document is well formed.
struct Parsed {
    std::vector<Element> elements;
    std::string error;
    double width = 0.0, height = 0.0;

    explicit Parsed(const std::string& svg) {
        QXmlStreamReader xml(QByteArray::fromStdString(svg));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            Element e;
            e.name = xml.name().toString().toStdString();
            for (const QXmlStreamAttribute& a : xml.attributes())
                e.attributes[a.name().toString().toStdString()] =
                    a.value().toString().toStdString();
            e.classes =
                QString::fromStdString(e.attributes["class"]).split(' ', Qt::SkipEmptyParts);
            if (e.name == "svg") {
                width = e.number("width");
                height = e.number("height");
            }
            elements.push_back(e);
        }
        if (xml.hasError())
            error = xml.errorString().toStdString();
    }

    /// The elements that carry a kind class, and of these, how many of each.
    std::vector<const Element*> kinded() const {
        std::vector<const Element*> out;
        for (const Element& e : elements)
            for (const char* k : kKinds)
                if (e.classes.contains(QLatin1String(k)))
                    out.push_back(&e);
        return out;
    }
    int count(const char* token) const {
        int n = 0;
        for (const Element& e : elements)
            n += e.classes.contains(QLatin1String(token));
        return n;
    }
};

/// What the tree holds: rays of each kind, misses, lit and blocked shadow rays.
std::map<std::string, int> expectedCounts(const ExplainedRay& root) {
    std::map<std::string, int> n;
    std::function<void(const ExplainedRay&)> walk = [&](const ExplainedRay& r) {
        ++n[rayKindName(r.kind)];
        n["miss"] += !r.hit;
        for (const ExplainedRay::LightSample& l : r.lights)
            ++n[l.blocked ? "shadow-blocked" : "shadow-lit"];
        for (const ExplainedRay& c : r.children)
            walk(c);
    };
    walk(root);
    return n;
}

struct Explained {
    SceneDocument document;
    PixelExplanation explanation;

    Explained(const std::string& source, int side, unsigned depth, int i, int j) {
        MessageLog log;
        const SceneLoadStatus status = source.starts_with("<")
                                           ? loadSceneText(source, "diagram.xml", document, &log)
                                           : loadScene(source.c_str(), document, &log);
        EXPECT_TRUE(status.ok) << status.report;
        QImage image(side, side, QImage::Format_RGB32);
        document.tracer().render(&document.scene(), depth, &image, RENDER_TIMED, NO_ACCELERATION);
        explanation =
            PixelExplanation::record(document.tracer(), document.scene(), document.materials(),
                                     NO_ACCELERATION, i, j, side, side, depth);
    }
    RayTreeDiagram diagram() const {
        return RayTreeDiagram(explanation, document.scene(), document.tracer().camera);
    }
};

} // namespace

// Parsed back, the drawing has exactly one element with a kind class per ray
// and per shadow ray, of the ray's kind, in the order of the steps; and the
// sections of the surfaces the plane cuts, each of its own shape.
TEST(RayTreeDiagram, OneElementOfItsKindPerRayAndShadowRayAndASectionPerSurfaceCut) {
    const struct {
        const char* name;
        std::string scene;
        int side;
        unsigned depth;
        int i, j;
        std::vector<std::string> sections; ///< "element shape type" of every section expected
    } cases[] = {
        {"the demo's glass pixel",
         bundled("demo.xml"),
         64,
         3,
         38,
         28,
         {"path checkerboard", "circle sphere"}},
        {"a deeper glass pixel", bundled("demo.xml"), 64, 6, 30, 30, {}},
        {"a vase of the mesh scene", bundled("mesh.xml"), 48, 4, 14, 24, {"path meshfile"}},
        {"the torus", bundled("torus.xml"), 48, 4, 24, 24, {"path torus"}},
        {"the prism's total internal reflection",
         bundled("refraction.xml"),
         64,
         4,
         42,
         29,
         {"path meshfile"}},
        {"a miss", bundled("demo.xml"), 64, 3, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Explained e(c.scene, c.side, c.depth, c.i, c.j);
        ASSERT_TRUE(e.explanation.ray);
        const Parsed svg(e.diagram().svg());
        ASSERT_EQ(svg.error, "");
        ASSERT_FALSE(svg.elements.empty());
        EXPECT_EQ(svg.elements[0].name, "svg");

        // One kind class per element, and as many of each kind as the tree has.
        const std::vector<const Element*> kinded = svg.kinded();
        for (const Element* k : kinded) {
            int kinds = 0;
            for (const char* name : kKinds)
                kinds += k->classes.contains(QLatin1String(name));
            EXPECT_EQ(kinds, 1) << k->attributes.at("class");
            EXPECT_EQ(k->name, "line");
        }
        const std::map<std::string, int> expected = expectedCounts(*e.explanation.ray);
        for (const char* kind :
             {"primary", "reflected", "refracted", "shadow-lit", "shadow-blocked", "miss"}) {
            const auto at = expected.find(kind);
            EXPECT_EQ(svg.count(kind), at == expected.end() ? 0 : at->second) << kind;
        }
        // In the order of the steps, numbered from 1.
        const ExplanationSteps steps(e.explanation);
        ASSERT_EQ(kinded.size(), steps.count());
        for (std::size_t k = 0; k < steps.count(); ++k) {
            EXPECT_EQ(kinded[k]->attributes.at("data-step"), std::to_string(k + 1));
            const ExplanationSteps::Step& s = steps.at(k);
            const std::string kind =
                s.light < 0 ? rayKindName(s.ray->kind)
                            : (s.ray->lights[std::size_t(s.light)].blocked ? "shadow-blocked"
                                                                           : "shadow-lit");
            EXPECT_EQ(kinded[k]->classes.first().toStdString(), kind) << "step " << k + 1;
        }
        // A miss is drawn to the edge of the drawing.
        for (const Element* k : kinded)
            if (k->classes.contains(QLatin1String("miss"))) {
                const double x = k->number("x2"), y = k->number("y2");
                EXPECT_TRUE(std::fabs(x) < 0.01 || std::fabs(y) < 0.01 ||
                            std::fabs(x - svg.width) < 0.01 || std::fabs(y - svg.height) < 0.01)
                    << x << "," << y;
            }
        // A normal per hit, a label per ray.
        int hits = 0, rays = 0;
        std::function<void(const ExplainedRay&)> walk = [&](const ExplainedRay& r) {
            ++rays;
            hits += bool(r.hit);
            for (const ExplainedRay& ch : r.children)
                walk(ch);
        };
        walk(*e.explanation.ray);
        EXPECT_EQ(svg.count("normal"), hits);
        EXPECT_EQ(svg.count("label"), rays);

        std::vector<std::string> sections;
        for (const Element& el : svg.elements)
            if (el.classes.contains(QLatin1String("surface")))
                sections.push_back(el.name + " " + el.classes.at(1).toStdString());
        for (const std::string& s : c.sections)
            EXPECT_NE(std::find(sections.begin(), sections.end(), s), sections.end()) << s;
    }
}

// The textbook figure: the plane holds the primary ray, the normal at its hit
// and so the mirror and refracted rays made there; the glass sphere, whose
// centre is on the normal, is cut through its centre. Its shadow rays leave
// the plane and are drawn dashed.
TEST(RayTreeDiagram, ThePlaneOfThePrimaryRayAndItsNormalHoldsTheRaysSpawnedAtTheHit) {
    Explained e(bundled("demo.xml"), 64, 3, 38, 28);
    const RayTreeDiagram d = e.diagram();
    ASSERT_TRUE(d.plane());
    EXPECT_FALSE(d.plane()->usesCameraUp());
    const ExplainedRay& primary = *e.explanation.ray;
    // The normal is the drawing's up; the surface is level at the hit.
    EXPECT_NEAR(dot(d.plane()->axisV(), primary.hit->normal), 1.0, 1e-12);
    EXPECT_NEAR(d.plane()->offset(primary.origin), 0.0, 1e-12);
    const Parsed svg(d.svg());
    const std::vector<const Element*> kinded = svg.kinded();
    const ExplanationSteps steps(e.explanation);
    for (const ExplainedRay* r : {&primary, &primary.children.at(0), &primary.children.at(1)}) {
        const std::size_t k = steps.indexOf(r, -1);
        EXPECT_FALSE(kinded.at(k)->classes.contains(QLatin1String("off-plane")))
            << rayKindName(r->kind);
    }
    for (int l = 0; l < 2; ++l)
        EXPECT_TRUE(
            kinded.at(steps.indexOf(&primary, l))->classes.contains(QLatin1String("off-plane")));
    // The glass sphere (surface 2), radius 1 at (0.3, 1, 1.8), cut through its centre.
    bool found = false;
    for (const SurfaceSections::Section& s : d.sections())
        if (s.element == 2) {
            found = true;
            EXPECT_EQ(s.shape, SurfaceSections::Section::Shape::Circle);
            EXPECT_NEAR(s.radius, 1.0, 1e-6);
        }
    EXPECT_TRUE(found);
}

// Without a hit, or head-on, the normal spans no plane with the ray: the
// camera's up vector takes its place.
TEST(RayTreeDiagram, AMissOrAHeadOnHitIsDrawnInThePlaneOfTheCamerasUp) {
    const std::string mirror =
        "<scene><camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' "
        "window='-1 -1 1 1'/><materials><material id='0' type='phong' ambient='0 0 0' "
        "specular='1 1 1' refractive='0 0 0' refractiveIndex='1' diffuse='0 0 0' "
        "shininess='1'/></materials><geometry><surface type='sphere'><sphere center='0 0 -5' "
        "radius='1' materialId='0'/></surface></geometry><lights/></scene>";
    for (const auto& [name, i, j] : {std::tuple{"head-on", 0, 0}, {"a miss", 1, 1}}) {
        SCOPED_TRACE(name);
        Explained e(mirror, 2, 3, i, j);
        const RayTreeDiagram d = e.diagram();
        ASSERT_TRUE(d.plane());
        EXPECT_TRUE(d.plane()->usesCameraUp());
        // Across the primary direction, as near the camera's up as it can be.
        EXPECT_NEAR(dot(d.plane()->axisU(), normalize(e.explanation.ray->direction)), 1.0, 1e-12);
        EXPECT_GT(dot(d.plane()->axisV(), Vec3(0, 1, 0)), 0.5);
        const Parsed svg(d.svg());
        EXPECT_EQ(svg.error, "");
        EXPECT_EQ(svg.count("primary"), 1);
    }
    // Depth 0 traces nothing: a drawing that says so, with no ray in it.
    Explained none(mirror, 2, 0, 0, 0);
    ASSERT_FALSE(none.explanation.ray);
    const Parsed svg(none.diagram().svg());
    EXPECT_EQ(svg.error, "");
    EXPECT_TRUE(svg.kinded().empty());
}
