// The numbers of an explanation's formulas: N.L, N.H and the specular power of
// each light, the light's colour at the point, N.D of a mirror ray and the
// numbers of Snell's law of a refraction, worked out by hand for four points,
// written alike in the text and the JSON, and the very numbers the tracer
// made its rays and colours of.

#include "io/MessageLog.h"
#include "io/SceneLoader.h"
#include "render/ExplanationJson.h"
#include "render/ExplanationText.h"
#include "render/NumberStyle.h"
#include "render/PhongShader.h"
#include "render/PixelExplanation.h"
#include "render/Raytracer.h"
#include "render/SceneDocument.h"
#include "scene/Light.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr double kExact = 1e-15;

std::string scene(const std::string& camera, const std::string& material,
                  const std::string& geometry, const std::string& lights) {
    return "<scene>" + camera + "<materials>" + material +
           "<background color='0.25 0.5 0.75'/></materials><geometry>" + geometry +
           "</geometry><lights>" + lights + "</lights></scene>";
}

// A matt ball with a highlight of exponent 2, straight ahead of a camera that
// looks down -z; the light sits at (0, 3, 0), so from the hit (0, 0, -4) it is
// 5 away along (0, 0.6, 0.8).
const std::string kLitBall =
    scene("<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>",
          "<material id='0' type='phong' ambient='0.125 0.125 0.125' specular='0.25 0.25 0.25' "
          "refractive='0 0 0' refractiveIndex='1' diffuse='0.5 0.5 0.5' shininess='2'/>",
          "<surface type='sphere'><sphere center='0 0 -5' radius='1' materialId='0'/></surface>",
          "<light type='pointLight' position='0 3 0' color='5 5 5'/>");

// A floor seen at 45 degrees, the point (0, -1, -1) straight ahead. Light 0
// is below the floor, 5 away along (0, -0.6, 0.8): nothing blocks it, but it
// is behind the surface. Light 1 is 4 above the point, behind a ball.
const std::string kFloorLitFromBelow =
    scene("<camera pos='0 0 0' dir='0 -1 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>",
          "<material id='0' type='phong' ambient='0.1 0.1 0.1' specular='0 0 0' "
          "refractive='0 0 0' refractiveIndex='1' diffuse='0.5 0.5 0.5' shininess='2'/>",
          "<surface type='plane'><plane pos='0 -1 0' normal='0 1 0' materialId='0'/></surface>"
          "<surface type='sphere'><sphere center='0 1 -1' radius='0.5' materialId='0'/></surface>",
          "<light type='pointLight' position='0 -4 3' color='2 2 2'/>"
          "<light type='pointLight' position='0 3 -1' color='2 2 2'/>");

// Glass of index 1.5 filling z < -1, its face seen at 45 degrees: with focal
// length 2, pixel (1, 0) of a 2 x 2 image looks along (2, 0, -2).
const std::string kGlassFace = scene(
    "<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='2' window='-1 -1 1 1'/>",
    "<material id='0' type='phong' ambient='0 0 0' specular='0 0 0' "
    "refractive='0.75 0.75 0.75' refractiveIndex='1.5' diffuse='0 0 0' shininess='1'/>",
    "<surface type='plane'><plane pos='0 0 -1' normal='0 0 1' materialId='0'/></surface>", "");

// The camera inside the glass, whose face z = -1 has its normal pointing away
// from the camera; pixel (1, 0) looks along (2, 0, -1), 63 degrees from the
// normal, beyond the critical angle of 41.8 degrees.
const std::string kInsideGlass = scene(
    "<camera pos='0 0 0' dir='0 0 -1' up='0 1 0' focallength='1' window='-1 -1 1 1'/>",
    "<material id='0' type='phong' ambient='0 0 0' specular='0.5 0.5 0.5' "
    "refractive='0.75 0.75 0.75' refractiveIndex='1.5' diffuse='0 0 0' shininess='1'/>",
    "<surface type='plane'><plane pos='0 0 -1' normal='0 0 -1' materialId='0'/></surface>", "");

/// A scene loaded as the programs load it and traced at a size, so that the
/// camera window is the render's.
struct Traced {
    SceneDocument document;
    int width, height;
    unsigned depth;

    Traced(const std::string& source, int w, int h, unsigned d) : width(w), height(h), depth(d) {
        MessageLog log;
        const SceneLoadStatus status = source.starts_with("<")
                                           ? loadSceneText(source, "formula.xml", document, &log)
                                           : loadScene(source.c_str(), document, &log);
        EXPECT_TRUE(status.ok) << status.report;
        QImage image(w, h, QImage::Format_RGB32);
        document.tracer().render(&document.scene(), d, &image, RENDER_TIMED, NO_ACCELERATION);
    }

    PixelExplanation explain(int i, int j) {
        return PixelExplanation::record(document.tracer(), document.scene(), document.materials(),
                                        NO_ACCELERATION, i, j, width, height, depth);
    }
};

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameBits(const Vec3& a, const Vec3& b) {
    return sameBits(a[0], b[0]) && sameBits(a[1], b[1]) && sameBits(a[2], b[2]);
}

bool sameBits(const Color3& a, const Color3& b) {
    return sameBits(a.r, b.r) && sameBits(a.g, b.g) && sameBits(a.b, b.b);
}

QJsonObject parsed(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

/// A JSON number read back: 17 digits give the very double.
double number(const QJsonValue& v) {
    EXPECT_TRUE(v.isDouble());
    return v.toDouble();
}

Color3 colour(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    return Color3(number(a[0]), number(a[1]), number(a[2]));
}

/// Whether the text holds `line` as one of its lines, whatever its indent.
bool hasLine(const std::string& text, const std::string& line) {
    return text.find("  " + line + "\n") != std::string::npos ||
           text.find("\n" + line + "\n") != std::string::npos;
}

const NumberStyle kText{6, "(", ", ", ")"};

/// The new numbers of the JSON are the recorded ones to the bit, null where
/// the record has none, and the text shows each of them with 6 digits.
void expectWrittenAlike(const PixelExplanation& e) {
    const std::string text = explanationText(e);
    std::function<void(const ExplainedRay&, const QJsonObject&)> compare =
        [&](const ExplainedRay& r, const QJsonObject& node) {
            const QJsonArray lights = node["lights"].toArray();
            ASSERT_EQ(std::size_t(lights.size()), r.lights.size());
            for (std::size_t k = 0; k < r.lights.size(); ++k) {
                const ExplainedRay::LightSample& l = r.lights[k];
                const QJsonObject j = lights[int(k)].toObject();
                EXPECT_TRUE(sameBits(colour(j["lightColor"]), l.lightColor));
                EXPECT_TRUE(text.find("light colour: " + kText.colour(l.lightColor)) !=
                            std::string::npos);
                for (const auto& [name, value] :
                     {std::pair{"NdotL", l.nDotL}, {"NdotH", l.nDotH}, {"power", l.power}}) {
                    SCOPED_TRACE(name);
                    ASSERT_EQ(j[name].isNull(), !value);
                    if (value) {
                        EXPECT_TRUE(sameBits(number(j[name]), *value));
                    }
                }
                if (l.nDotL && l.facing) {
                    EXPECT_NE(text.find("(power " + kText.number(*l.power) + " x ks + N.L " +
                                        kText.number(*l.nDotL) +
                                        " x kd) x light = " + kText.colour(l.term)),
                              std::string::npos);
                    EXPECT_NE(text.find("(N.H " + kText.number(*l.nDotH) + " ^ "),
                              std::string::npos);
                }
            }
            ASSERT_EQ(node["NdotD"].isNull(), !r.nDotD);
            if (r.nDotD) {
                EXPECT_TRUE(sameBits(number(node["NdotD"]), *r.nDotD));
                EXPECT_NE(text.find("reflection: N.D " + kText.number(*r.nDotD)),
                          std::string::npos);
            }
            ASSERT_EQ(node["refraction"].isNull(), !r.refraction);
            if (r.refraction) {
                const QJsonObject f = node["refraction"].toObject();
                EXPECT_TRUE(sameBits(number(f["eta"]), r.refraction->eta));
                EXPECT_TRUE(sameBits(number(f["cosIncident"]), r.refraction->cosIncident));
                EXPECT_TRUE(sameBits(number(f["k"]), r.refraction->k));
                ASSERT_EQ(f["cosTransmitted"].isNull(), !r.refraction->cosTransmitted);
                if (r.refraction->cosTransmitted) {
                    EXPECT_TRUE(
                        sameBits(number(f["cosTransmitted"]), *r.refraction->cosTransmitted));
                }
                EXPECT_NE(
                    text.find("refraction: eta " + kText.number(r.refraction->eta) +
                              ", cos(incidence) " + kText.number(r.refraction->cosIncident) +
                              ", k = 1 - eta^2 (1 - cos^2) = " + kText.number(r.refraction->k)),
                    std::string::npos);
            }
            const QJsonArray children = node["children"].toArray();
            ASSERT_EQ(std::size_t(children.size()), r.children.size());
            for (std::size_t k = 0; k < r.children.size(); ++k)
                compare(r.children[k], children[int(k)].toObject());
        };
    ASSERT_TRUE(e.ray);
    compare(*e.ray, parsed(explanationJson(e))["ray"].toObject());
}

} // namespace

TEST(ExplanationFormulas, HandWorkedNumbersOfALitPointAndALightBehindTheSurface) {
    {
        SCOPED_TRACE("a lit point");
        Traced t(kLitBall, 2, 2, 2);
        const PixelExplanation e = t.explain(0, 0);
        ASSERT_TRUE(e.ray && e.ray->hit);
        const ExplainedRay& r = *e.ray;
        ASSERT_EQ(r.lights.size(), 1u);
        const ExplainedRay::LightSample& l = r.lights[0];
        EXPECT_FALSE(l.blocked);
        // 1 / distance 5 of the light's colour 5.
        EXPECT_NEAR(l.lightColor.r, 1.0, kExact);
        EXPECT_NEAR(*l.nDotL, 0.8, kExact);
        // H = (0, 0.6, 1.8) / |.|: N.H = 3 / sqrt(10), squared 0.9.
        EXPECT_NEAR(*l.nDotH, 3.0 / std::sqrt(10.0), kExact);
        EXPECT_NEAR(*l.power, 0.9, kExact);
        // (0.9 x 0.25 + 0.8 x 0.5) x 1
        EXPECT_NEAR(l.term.g, 0.625, kExact);
        // Head-on, the mirror ray goes straight back.
        EXPECT_EQ(*r.nDotD, -1.0);
        EXPECT_FALSE(r.refraction);
        ASSERT_EQ(r.children.size(), 1u);
        EXPECT_EQ(r.children[0].direction, Vec3(0, 0, 1));
        EXPECT_FALSE(r.children[0].hit);
        EXPECT_FALSE(r.children[0].nDotD);
        EXPECT_NEAR(r.color.b, 0.125 + 0.625 + 0.25 * 0.75, kExact);
        expectWrittenAlike(e);
        const std::string text = explanationText(e);
        EXPECT_TRUE(hasLine(text, "  reflection: N.D -1, so the mirror ray leaves along "
                                  "D - 2 (N.D) N"))
            << text;
        EXPECT_TRUE(hasLine(text, "    diffuse: kd (0.5, 0.5, 0.5) x N.L 0.8 x light (1, 1, 1) = "
                                  "(0.4, 0.4, 0.4)"))
            << text;
        EXPECT_TRUE(hasLine(text, "    specular: ks (0.25, 0.25, 0.25) x (N.H 0.948683 ^ 2 = 0.9) "
                                  "x light (1, 1, 1) = (0.225, 0.225, 0.225)"))
            << text;
        EXPECT_TRUE(hasLine(text, "  colour: ambient (0.125, 0.125, 0.125) + light 0 (0.625, "
                                  "0.625, 0.625) + reflected (0.25, 0.25, 0.25) x (0.25, 0.5, "
                                  "0.75) = (0.8125, 0.875, 0.9375) before clamping, clamped to "
                                  "(0.8125, 0.875, 0.9375)"))
            << text;
    }
    {
        SCOPED_TRACE("a light behind the surface, another blocked");
        Traced t(kFloorLitFromBelow, 2, 2, 1);
        const PixelExplanation e = t.explain(0, 0);
        ASSERT_TRUE(e.ray && e.ray->hit);
        EXPECT_NEAR(e.ray->hit->point[2], -1.0, 1e-12);
        ASSERT_EQ(e.ray->lights.size(), 2u);
        const ExplainedRay::LightSample& below = e.ray->lights[0];
        EXPECT_FALSE(below.blocked);
        EXPECT_FALSE(below.facing);
        EXPECT_NEAR(below.lightColor.r, 2.0 / 5.0, 1e-12);
        EXPECT_NEAR(*below.nDotL, -0.6, 1e-12);
        EXPECT_FALSE(below.nDotH);
        EXPECT_FALSE(below.power);
        EXPECT_EQ(below.term, Color3());
        const ExplainedRay::LightSample& behindBall = e.ray->lights[1];
        EXPECT_TRUE(behindBall.blocked);
        // The colour the light would bring, had the ball not been there.
        EXPECT_NEAR(behindBall.lightColor.r, 2.0 / 4.0, 1e-12);
        EXPECT_FALSE(behindBall.nDotL);
        EXPECT_FALSE(behindBall.nDotH);
        EXPECT_FALSE(behindBall.power);
        EXPECT_FALSE(e.ray->nDotD);
        EXPECT_FALSE(e.ray->refraction);
        expectWrittenAlike(e);
        const std::string text = explanationText(e);
        EXPECT_TRUE(hasLine(text, "    N.L: -0.6 < 0: no diffuse, no specular")) << text;
        EXPECT_TRUE(hasLine(text, "  colour: ambient (0.1, 0.1, 0.1) + light 0 (0, 0, 0) = "
                                  "(0.1, 0.1, 0.1) before clamping, clamped to (0.1, 0.1, 0.1)"))
            << text;
    }
}

TEST(ExplanationFormulas, HandWorkedNumbersOfARefractionAndATotalInternalReflection) {
    {
        SCOPED_TRACE("into glass at 45 degrees");
        Traced t(kGlassFace, 2, 2, 2);
        const PixelExplanation e = t.explain(1, 0);
        ASSERT_TRUE(e.ray && e.ray->hit);
        const ExplainedRay& r = *e.ray;
        EXPECT_FALSE(r.hit->inside);
        ASSERT_TRUE(r.refraction);
        EXPECT_NEAR(r.refraction->eta, 1.0 / 1.5, kExact);
        EXPECT_NEAR(r.refraction->cosIncident, std::sqrt(0.5), kExact);
        // 1 - (4/9) (1 - 1/2)
        EXPECT_NEAR(r.refraction->k, 7.0 / 9.0, kExact);
        EXPECT_NEAR(*r.refraction->cosTransmitted, std::sqrt(7.0) / 3.0, kExact);
        EXPECT_FALSE(r.totalInternalReflection);
        EXPECT_FALSE(r.nDotD);
        ASSERT_EQ(r.children.size(), 1u);
        // Snell: sin t = eta sin i = sqrt(2)/3 along x, cos t down the normal.
        const Vec3& d = r.children[0].direction;
        EXPECT_NEAR(d[0], std::sqrt(2.0) / 3.0, kExact);
        EXPECT_NEAR(d[2], -std::sqrt(7.0) / 3.0, kExact);
        expectWrittenAlike(e);
        EXPECT_TRUE(hasLine(explanationText(e),
                            "  refraction: eta 0.666667, cos(incidence) 0.707107, k = 1 - eta^2 "
                            "(1 - cos^2) = 0.777778 >= 0, so the ray refracts, cos(transmitted) = "
                            "sqrt(k) = 0.881917"))
            << explanationText(e);
    }
    {
        SCOPED_TRACE("out of glass beyond the critical angle");
        Traced t(kInsideGlass, 2, 2, 2);
        const PixelExplanation e = t.explain(1, 0);
        ASSERT_TRUE(e.ray && e.ray->hit);
        const ExplainedRay& r = *e.ray;
        EXPECT_TRUE(r.hit->inside);
        ASSERT_TRUE(r.refraction);
        // Leaving, the tracer passes 1/1.5; Snell's eta is its inverse.
        EXPECT_NEAR(r.refraction->eta, 1.5, kExact);
        EXPECT_NEAR(r.refraction->cosIncident, 1.0 / std::sqrt(5.0), kExact);
        // 1 - 2.25 (1 - 1/5)
        EXPECT_NEAR(r.refraction->k, -0.8, 1e-14);
        EXPECT_FALSE(r.refraction->cosTransmitted);
        EXPECT_TRUE(r.totalInternalReflection);
        EXPECT_FALSE(r.refractWeight);
        // The normal points away from the ray: N.D is positive.
        EXPECT_NEAR(*r.nDotD, 1.0 / std::sqrt(5.0), kExact);
        ASSERT_EQ(r.children.size(), 1u);
        EXPECT_EQ(r.children[0].kind, RayKind::Reflected);
        expectWrittenAlike(e);
        const std::string text = explanationText(e);
        EXPECT_TRUE(hasLine(text, "  refraction: eta 1.5, cos(incidence) 0.447214, k = 1 - eta^2 "
                                  "(1 - cos^2) = -0.8 < 0: total internal reflection"))
            << text;
        EXPECT_NE(text.find(" + reflected (0.5, 0.5, 0.5) x (0.25, 0.5, 0.75) = "),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find(" + refracted "), std::string::npos) << text;
    }
}

// The recorded numbers are those the tracer computed with, not numbers like
// them: with them the light terms, the spawned rays' directions and every
// colour come out as the tracer's to the last bit, over whole trees of
// reflections and refractions, in and out of glass, lit and shadowed.
TEST(ExplanationFormulas, TheRecordedNumbersRemakeTheTracersRaysAndColoursExactly) {
    const auto bundled = [](const char* name) {
        return (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / name).string();
    };
    const struct {
        std::string scene;
        int side;
        std::vector<std::pair<int, int>> pixels;
    } cases[] = {
        {bundled("demo.xml"), 64, {{38, 28}, {30, 30}, {20, 40}, {45, 20}, {10, 55}}},
        {bundled("refraction.xml"), 64, {{42, 29}, {32, 32}, {20, 20}}},
        {kInsideGlass, 2, {{0, 0}, {1, 0}, {1, 1}}},
        {kFloorLitFromBelow, 2, {{0, 0}}},
    };
    int lights = 0, mirrors = 0, refractions = 0, totals = 0;
    for (const auto& c : cases) {
        Traced t(c.scene, c.side, c.side, 6);
        const auto& tracerLights = t.document.tracer().lights;
        std::function<void(const ExplainedRay&)> check = [&](const ExplainedRay& r) {
            if (!r.hit)
                return;
            const ExplainedRay::Hit& h = *r.hit;
            const Vec3 view = normalize(-r.direction);
            for (const ExplainedRay::LightSample& l : r.lights) {
                // The light's colour is the one its shadow feeler gives here.
                Ray s;
                s.origin = h.point;
                double maxT;
                Color3 arriving;
                tracerLights[l.light]->shadowFeeler(s, maxT, arriving);
                EXPECT_TRUE(sameBits(l.lightColor, arriving));
                if (l.blocked)
                    continue;
                ++lights;
                const Vec3 toLight = normalize(l.direction);
                EXPECT_TRUE(sameBits(*l.nDotL, dot(h.normal, toLight)));
                if (!l.facing)
                    continue;
                EXPECT_TRUE(sameBits(*l.nDotH, dot(h.normal, normalize(toLight + view))));
                EXPECT_TRUE(sameBits(*l.power, std::pow(*l.nDotH, h.shininess)));
                const Color3& kd = h.diffuseColour;
                const Color3& ks = h.specularColour;
                const Color3& c = l.lightColor;
                const double p = *l.power, n = *l.nDotL;
                EXPECT_TRUE(sameBits(l.term, Color3((p * ks.r + n * kd.r) * c.r,
                                                    (p * ks.g + n * kd.g) * c.g,
                                                    (p * ks.b + n * kd.b) * c.b)));
            }
            // The colour, summed as the text writes it: ambient, the lights
            // that got through, the spawned rays' colours times their weights.
            Color3 sum = r.ambient;
            for (const ExplainedRay::LightSample& l : r.lights)
                if (!l.blocked)
                    sum += l.term;
            if (r.reflectWeight)
                sum += *r.reflectedColour * *r.reflectWeight;
            if (r.refractWeight)
                sum += *r.refractedColour * *r.refractWeight;
            EXPECT_TRUE(sameBits(sum, r.color));
            const Vec3 d = normalize(r.direction);
            std::size_t next = 0;
            if (r.nDotD) {
                ++mirrors;
                EXPECT_TRUE(sameBits(*r.nDotD, dot(d, h.normal)));
                if (!r.reflectCutOff) {
                    const ExplainedRay& mirror = r.children.at(next++);
                    EXPECT_TRUE(sameBits(*r.reflectedColour, mirror.color));
                    EXPECT_TRUE(sameBits(mirror.direction, d - 2.0 * *r.nDotD * h.normal));
                }
            }
            if (r.refraction) {
                const ExplainedRay::Refraction& f = *r.refraction;
                const Vec3 facing = h.inside ? -h.normal : h.normal;
                EXPECT_TRUE(sameBits(f.cosIncident, -dot(d, facing)));
                EXPECT_TRUE(
                    sameBits(f.k, 1.0 - f.eta * f.eta * (1.0 - f.cosIncident * f.cosIncident)));
                totals += r.totalInternalReflection;
                refractions += !r.totalInternalReflection;
                EXPECT_EQ(r.totalInternalReflection, f.k < 0.0);
                if (!r.totalInternalReflection && !r.refractCutOff) {
                    const ExplainedRay& through = r.children.at(next++);
                    EXPECT_TRUE(
                        sameBits(through.direction,
                                 f.eta * d + (f.eta * f.cosIncident - *f.cosTransmitted) * facing));
                }
            }
            for (const ExplainedRay& child : r.children)
                check(child);
        };
        for (const auto& [i, j] : c.pixels) {
            SCOPED_TRACE(c.scene.substr(0, 40) + " pixel " + std::to_string(i) + "," +
                         std::to_string(j));
            const PixelExplanation e = t.explain(i, j);
            ASSERT_TRUE(e.ray);
            check(*e.ray);
        }
    }
    // The pixels are chosen so that every kind of formula is checked.
    EXPECT_GT(lights, 10);
    EXPECT_GT(mirrors, 10);
    EXPECT_GT(refractions, 5);
    EXPECT_GT(totals, 0);
}

// Past the recorder's limit a spawned ray has no node, but the formula of its
// parent still names what it brought back, so the sum is still complete.
TEST(ExplanationFormulas, ARayPastTheLimitStillGivesItsColourToTheSum) {
    const std::string demo =
        (std::filesystem::path(RT_SOURCE_DIR) / "scenes" / "demo.xml").string();
    Traced t(demo, 64, 64, 8);
    const PixelExplanation e =
        PixelExplanation::record(t.document.tracer(), t.document.scene(), t.document.materials(),
                                 NO_ACCELERATION, 38, 28, 64, 64, 8, 3);
    ASSERT_TRUE(e.ray);
    ASSERT_GT(e.omittedRays, 0u);
    const ExplainedRay* cut = nullptr;
    std::function<void(const ExplainedRay&)> find = [&](const ExplainedRay& r) {
        if (!cut && r.hit && r.refractWeight && !r.refractCutOff && r.children.size() < 2)
            cut = &r;
        for (const ExplainedRay& c : r.children)
            find(c);
    };
    find(*e.ray);
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(cut->refractedColour);
    Color3 sum = cut->ambient;
    for (const ExplainedRay::LightSample& l : cut->lights)
        if (!l.blocked)
            sum += l.term;
    if (cut->reflectWeight)
        sum += *cut->reflectedColour * *cut->reflectWeight;
    sum += *cut->refractedColour * *cut->refractWeight;
    EXPECT_TRUE(sameBits(sum, cut->color));
}
