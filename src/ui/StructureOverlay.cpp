/*
 * Turns the outline of an acceleration structure into coloured line segments and draws them with
 * OpenGL. outlineOf makes an outline, show keeps it, and makeLines fills the vertex and colour
 * arrays that drawGL hands over as they stand. A new depth only filters the kept outline again,
 * without another build of the structure. Counts gathered while lines are added feed description,
 * and key takes its swatches from the same colour function as the lines.
 */
#include "ui/StructureOverlay.h"

#include "accel/AcceleratorFactory.h"
#include "render/ColourScale.h"
#include "render/Raytracer.h"
#include "scene/SurfaceList.h"

#include <GL/gl.h>
#include <QRgb>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

/// The accelerator's name as the window's choice calls it.
QString label(AcceleratorType type) {
    const AcceleratorFactory::Entry* e = AcceleratorFactory::of(type);
    return e ? QString(QLatin1String(e->label)) : QString();
}

/// The colour of a level's lines: the light colours of the views' palette,
/// which stand out against dark backgrounds and surfaces alike, neighbours as
/// unlike as the palette makes them; the root level (and the grid's cells,
/// the cube's outline) the first.
std::uint32_t levelColour(int depth) {
    static constexpr std::size_t kLight[] = {0, 3, 2, 8, 5, 10, 14, 12};
    // A negative depth counts as the root, and the colours repeat after eight levels: depth 8
    // looks like depth 0, depth 9 like depth 1.
    return ColourScale::kPalette[kLight[std::size_t(depth < 0 ? 0 : depth) % std::size(kLight)]];
}

} // namespace

void StructureOverlay::rebuild(const Raytracer& tracer, SurfaceList& scene, AcceleratorType type,
                               const Vec3& focus) {
    show(type, focus, outlineOf(tracer, scene, type));
}

StructureOutline StructureOverlay::outlineOf(const Raytracer& tracer, SurfaceList& scene,
                                             AcceleratorType type) {
    // Built exactly as the next render would build it, and dropped again.
    tracer.prepareScene(&scene, type);
    // The outline has to be taken before clearAccelerator drops the structure it is read from.
    StructureOutline outline = StructureOutline::of(scene.accelerator.get());
    scene.clearAccelerator();
    return outline;
}

// The type gives only the name in the texts; what is drawn follows the outline's own kind. built_
// must be set before makeLines, since addShapes adds nothing while it is false.
void StructureOverlay::show(AcceleratorType type, const Vec3& focus, StructureOutline outline) {
    type_ = type;
    focus_ = focus;
    outline_ = std::move(outline);
    built_ = true;
    makeLines();
}

void StructureOverlay::clear() {
    outline_ = StructureOutline();
    built_ = false;
    makeLines();
}

void StructureOverlay::setDepth(int depth) {
    depth_ = depth;
    makeLines();
}

// Appends two vertices, six floats and eight colour bytes, sizes that segmentCount and makeLines
// rely on. Alpha starts opaque; makeLines lowers it once the number of segments is known.
void StructureOverlay::addSegment(const Vec3& a, const Vec3& b, std::uint32_t rgb) {
    for (const Vec3* p : {&a, &b}) {
        for (int k = 0; k < 3; ++k)
            vertices_.push_back(float((*p)[k]));
        colours_.push_back((unsigned char)qRed(rgb));
        colours_.push_back((unsigned char)qGreen(rgb));
        colours_.push_back((unsigned char)qBlue(rgb));
        colours_.push_back(255);
    }
}

void StructureOverlay::addBox(const Vec3& lo, const Vec3& hi, std::uint32_t rgb) {
    // Bits 0, 1 and 2 of k choose the high end in x, y and z: corner 5 is high x, low y, high z.
    // Setting a clear bit steps along one edge, so each edge comes up once.
    const auto at = [&](int k) {
        return Vec3(k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]);
    };
    // The twelve edges: corners that differ in one coordinate.
    for (int k = 0; k < 8; ++k)
        for (int bit : {1, 2, 4})
            if (!(k & bit))
                addSegment(at(k), at(k | bit), rgb);
}

void StructureOverlay::addSplit(const StructureOutline::Split& split, std::uint32_t rgb) {
    const int b = (split.axis + 1) % 3, c = (split.axis + 2) % 3;
    // All four corners keep lo's coordinate along the split axis, so the rectangle is flat. They
    // run round its border, so that joining neighbours below gives edges and not diagonals.
    Vec3 corners[4] = {split.lo, split.lo, split.lo, split.lo};
    corners[1][b] = split.hi[b];
    corners[2][b] = split.hi[b];
    corners[2][c] = split.hi[c];
    corners[3][c] = split.hi[c];
    for (int k = 0; k < 4; ++k)
        addSegment(corners[k], corners[(k + 1) % 4], rgb);
}

void StructureOverlay::addCube(const StructureOutline::Cube& cube) {
    // Half the side: the cube's surface passes through the focus.
    double h = 0.0;
    // The largest coordinate distance, not the straight one: a focus at (1, -4, 2) from the apex
    // gives h = 4 and lies on the -y face.
    for (int a = 0; a < 3; ++a)
        h = std::max(h, std::fabs(focus_[a] - cube.apex[a]));
    // A focus right at the apex gives no size; 1 keeps the cube from shrinking to a point.
    if (!(h > 0.0))
        h = 1.0;
    const Vec3 extent(h, h, h);
    addBox(cube.apex - extent, cube.apex + extent, levelColour(0));
    // A face looks along its axis; its point (u, v) lies at apex + h (sign
    // e_axis + u e_b + v e_c) on the cube.
    for (const StructureOutline::CubeFace& f : cube.faces) {
        const int b = (f.axis + 1) % 3, c = (f.axis + 2) % 3;
        // Colour 0 is the outline's, so the faces take 1 to 6: axis 1 with a negative sign gives 1
        // + 2 + 1 = 4. key lists its face names in this order, so both must change together.
        const std::uint32_t rgb = levelColour(1 + 2 * f.axis + (f.sign < 0));
        const auto point = [&](double u, double v) {
            Vec3 p = cube.apex;
            p[f.axis] += h * f.sign;
            p[b] += h * u;
            p[c] += h * v;
            return p;
        };
        // A face of a big scene has hundreds of cells a side, closer than
        // pixels: every step-th line shows their pattern, the borders always.
        const int stepU = std::max(1, (f.nu + kCubeLines - 1) / kCubeLines);
        // Rounded up: 48 cells give step 1, 49 give 2 and 100 give 3.
        const int stepV = std::max(1, (f.nv + kCubeLines - 1) / kCubeLines);
        // The coarsest step in either direction over the faces so far; description reports this
        // one figure for the whole cube.
        cubeStep_ = std::max({cubeStep_, stepU, stepV});
        // Clamping to nu brings up the last border even when the step does not divide nu: 100
        // cells at step 3 give 0, 3, ..., 99, 100. Going on to nu + 1 then ends the loop, which
        // would otherwise stay at nu.
        for (int i = 0; i <= f.nu; i = i == f.nu ? i + 1 : std::min(i + stepU, f.nu)) {
            const double u = f.u0 + (f.u1 - f.u0) * i / f.nu;
            addSegment(point(u, f.v0), point(u, f.v1), rgb);
        }
        for (int j = 0; j <= f.nv; j = j == f.nv ? j + 1 : std::min(j + stepV, f.nv)) {
            const double v = f.v0 + (f.v1 - f.v0) * j / f.nv;
            addSegment(point(f.u0, v), point(f.u1, v), rgb);
        }
    }
}

void StructureOverlay::makeLines() {
    vertices_.clear();
    colours_.clear();
    // addShapes counts up from these and addCube only raises cubeStep_, so the figures of the last
    // outline or depth must go first.
    boxesShown_ = splitsShown_ = 0;
    cubeStep_ = 1;
    addShapes();
    // Thousands of lines cover one another: translucent, their density shows
    // where the structure is fine, and the scene stays visible beneath.
    const std::size_t n = segmentCount();
    // At 8000 segments alpha is 255 * 4000 / 8000 = 127; beyond 42500 it is held at 24. Every
    // vertex gets the same alpha, which drawGL relies on for the dark outline.
    if (n > kOpaqueSegments) {
        const auto alpha = (unsigned char)std::max(
            kFaintestAlpha, int(255.0 * double(kOpaqueSegments) / double(n)));
        for (std::size_t k = 3; k < colours_.size(); k += 4)
            colours_[k] = alpha;
    }
}

void StructureOverlay::addShapes() {
    if (!built_)
        return;
    switch (outline_.kind) {
    case StructureOutline::Kind::Loop:
        break;
    case StructureOutline::Kind::Hierarchy:
    case StructureOutline::Kind::KdTree:
        // A split at depth d divides its cell into those of depth d + 1: it
        // shows from there on, with the cells it makes.
        for (const StructureOutline::Box& b : outline_.cells)
            addBox(b.lo, b.hi, levelColour(0));
        // At depth_ 3 this draws planes of depths 0 to 2 and, below, boxes of depths 0 to 3. The
        // cells above are drawn whatever the depth.
        for (const StructureOutline::Split& s : outline_.splits)
            if (s.depth < depth_) {
                addSplit(s, levelColour(s.depth));
                ++splitsShown_;
            }
        for (const StructureOutline::Box& b : outline_.boxes)
            if (b.depth <= depth_) {
                addBox(b.lo, b.hi, levelColour(b.depth));
                ++boxesShown_;
            }
        break;
    case StructureOutline::Kind::Grid:
        for (const StructureOutline::Box& b : outline_.boxes)
            addBox(b.lo, b.hi, levelColour(0));
        boxesShown_ = outline_.boxes.size();
        break;
    case StructureOutline::Kind::LightBuffer:
        // The first point light's cube, as the others are alike.
        if (!outline_.cubes.empty())
            addCube(outline_.cubes.front());
        break;
    }
}

void StructureOverlay::drawGL() const {
    if (vertices_.empty())
        return;
    // The pops below bring back the enables, current colour, line width and client arrays. Drawing
    // with a colour array leaves the current colour undefined, so it needs saving too.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices_.data());
    if (emphasis_) {
        // The outline first, as translucent as the lines over it.
        glLineWidth(widthScale_ * (kEmphasisWidth + 2.0f));
        // The first vertex's alpha stands for all. The colour array is enabled only after this
        // pass, as it would override the black. At widthScale_ 2 the dark lines are 10 wide and
        // the coloured ones 6.
        glColor4f(0.0f, 0.0f, 0.0f, float(colours_[3]) / 255.0f);
        glDrawArrays(GL_LINES, 0, GLsizei(vertices_.size() / 3));
    }
    glLineWidth(emphasis_ ? widthScale_ * kEmphasisWidth : 1.0f);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    glDrawArrays(GL_LINES, 0, GLsizei(vertices_.size() / 3));
    glPopClientAttrib();
    glPopAttrib();
}

void StructureOverlay::setEmphasis(bool on, double pixelRatio) {
    emphasis_ = on;
    widthScale_ = on ? float(std::max(1.0, pixelRatio)) : 1.0f;
}

QString StructureOverlay::description() const {
    if (!built_)
        return QString();
    const QString name = label(type_);
    const QString size = QString::fromStdString(outline_.census());
    switch (outline_.kind) {
    case StructureOutline::Kind::Loop:
        return QStringLiteral("%1: no structure, every ray tests every surface").arg(name);
    case StructureOutline::Kind::Hierarchy:
        // The first arg fills %1 and %2 in one go; each later one takes the lowest marker left, so
        // the calls must keep the order of the text.
        return QStringLiteral("%1: %2; %3 boxes down to depth %4")
            .arg(name, size)
            .arg(boxesShown_)
            .arg(depth_);
    case StructureOutline::Kind::KdTree:
        return QStringLiteral("%1: %2; %3 planes and %4 full leaf cells down to depth %5")
            .arg(name, size)
            .arg(splitsShown_)
            .arg(boxesShown_)
            .arg(depth_);
    case StructureOutline::Kind::Grid:
        return QStringLiteral("%1: %2, drawn").arg(name, size);
    case StructureOutline::Kind::LightBuffer:
        if (outline_.cubes.empty())
            return QStringLiteral("%1: no cube (no point light, or a scene so small that its "
                                  "surfaces are asked in turn)")
                .arg(name);
        return QStringLiteral("%1: %2; the cube around the first point light%3")
            .arg(name, size,
                 cubeStep_ > 1
                     ? QStringLiteral(", every %1 cell border drawn").arg(ordinal(cubeStep_))
                     : QString());
    }
    return QString();
}

Legend StructureOverlay::key() const {
    Legend key;
    if (!built_)
        return key;
    const std::string name = label(type_).toStdString();
    switch (outline_.kind) {
    case StructureOutline::Kind::Loop:
        return key;
    case StructureOutline::Kind::Hierarchy:
    case StructureOutline::Kind::KdTree: {
        const bool kd = outline_.kind == StructureOutline::Kind::KdTree;
        // Stays -1 without boxes or planes, and the loop below then adds no swatch. Depth 3 chosen
        // on a tree that ends at depth 1 gives two swatches.
        int deepest = -1;
        for (const StructureOutline::Box& b : outline_.boxes)
            deepest = std::max(deepest, b.depth);
        for (const StructureOutline::Split& sp : outline_.splits)
            deepest = std::max(deepest, sp.depth);
        key.title =
            name + (kd ? ": the planes of each level drawn" : ": the boxes of each level drawn");
        for (int d = 0; d <= std::min(depth_, deepest); ++d)
            key.swatches.push_back(
                {levelColour(d), d == 0 ? (kd ? "root plane, full leaf cells" : "root")
                                        : "depth " + std::to_string(d)});
        break;
    }
    case StructureOutline::Kind::Grid:
        key.title = name;
        key.swatches.push_back({levelColour(0), "occupied cell"});
        break;
    case StructureOutline::Kind::LightBuffer: {
        if (outline_.cubes.empty())
            return key;
        key.title = name + ": the cube around the first point light";
        key.swatches.push_back({levelColour(0), "cube"});
        static const char* const kFaces[] = {"+x face", "-x face", "+y face",
                                             "-y face", "+z face", "-z face"};
        for (int f = 0; f < 6; ++f)
            key.swatches.push_back({levelColour(1 + f), kFaces[f]});
        break;
    }
    }
    return key;
}

QString StructureOverlay::ordinal(int n) {
    // The last two digits are asked first, as 11, 12 and 13 take th in spite of their last digit:
    // 21 gives 21st, but 112 gives 112th.
    const int lastTwo = n % 100, last = n % 10;
    const char* suffix = lastTwo >= 11 && lastTwo <= 13 ? "th"
                         : last == 1                    ? "st"
                         : last == 2                    ? "nd"
                         : last == 3                    ? "rd"
                                                        : "th";
    return QString::number(n) + QLatin1String(suffix);
}
