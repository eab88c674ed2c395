#include "io/CameraCheck.h"

#include "io/FindingList.h"
#include "io/NumberParser.h"
#include "io/XmlNode.h"
#include "render/NumberStyle.h"
#include "render/PinholeCamera.h"
#include "scene/SurfaceList.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr NumberStyle kStyle{6, "(", ", ", ")"};

// A float's significand: values read from the file hold 24 bits, so a focal
// length below 2^-24 of the window's half-width is lost beside it.
constexpr double kFloatSteps = 16777216.0;

bool finite(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool isZero(const Vec3& v) {
    return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
}

/// How a value that is not finite came to be: what its attribute says of it.
/// `index` is the position of the number in the attribute's text.
std::string nonFinite(const char* text, int index) {
    const char* p = text ? text : "";
    const char* end = p + std::strlen(p);
    for (int k = 0;; ++k) {
        const char* start = NumberParser::skipSpace(p, end);
        float value;
        if (!NumberParser::parseFloat(p, end, value))
            return "is not finite";
        if (k < index)
            continue;
        if (std::isnan(value))
            return "holds a NaN";
        const char* digits = start + (*start == '+' || *start == '-' ? 1 : 0);
        if (digits != end && (*digits == 'i' || *digits == 'I'))
            return "holds an infinity";
        return "holds '" + std::string(start, p) + "', beyond the largest float (" +
               kStyle.number(FLT_MAX) + "), which is read as an infinity";
    }
}

/// The camera's rays through the pixels of a small square image, fitted as a
/// render fits it.
std::vector<Ray> sampleRays(const PinholeCamera& camera) {
    PinholeCamera fitted = camera;
    constexpr int kSide = 3;
    fitted.fitWindow(kSide, kSide);
    std::vector<Ray> rays;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            rays.push_back(fitted.generateRay(i, j, kSide, kSide));
    return rays;
}

bool allTheSame(const std::vector<Ray>& rays) {
    for (const Ray& r : rays)
        for (int k = 0; k < 3; ++k)
            if (!(r.direction[k] == rays.front().direction[k]))
                return false;
    return true;
}

class Judge {
public:
    Judge(const XmlNode& element, const PinholeCamera& camera, FindingList& findings)
        : element_(element), camera_(camera), findings_(findings) {}

    /// Values that are not numbers or are infinite: nothing else can be
    /// judged then. True when there were none.
    bool finiteValues() {
        struct Field {
            const char* name;
            std::vector<double> values; ///< what the render uses of it
            std::vector<int> positions; ///< where each stands in the text
        };
        const PinholeCamera& c = camera_;
        const Field fields[] = {
            {"pos", {c.position[0], c.position[1], c.position[2]}, {0, 1, 2}},
            {"dir", {c.lookAt[0], c.lookAt[1], c.lookAt[2]}, {0, 1, 2}},
            {"up", {c.up[0], c.up[1], c.up[2]}, {0, 1, 2}},
            {"focallength", {c.focalLength}, {0}},
            // Only the width survives the fitting: bottom and top are judged
            // with the window's other uses.
            {"window", {c.window[0], c.window[2]}, {0, 2}},
        };
        bool all = true;
        for (const Field& f : fields)
            for (std::size_t k = 0; k < f.values.size(); ++k)
                if (!std::isfinite(f.values[k])) {
                    const std::string how =
                        nonFinite(element_.getAttribute(f.name), f.positions[k]);
                    find(f.name, std::string("'") + f.name + "' " + how +
                                     (raysAreNumbers() ? ""
                                                       : ", so every ray the camera makes is "
                                                         "not a number and every pixel the "
                                                         "same colour"));
                    all = false;
                    break;
                }
        return all;
    }

    /// The directions of the camera: a look-at point on the eye, an up that
    /// gives no image-right. True when the camera has all three.
    bool basis() {
        const PinholeCamera& c = camera_;
        if (isZero(c.w)) {
            find("dir", "the look-at point 'dir' " + kStyle.vec(c.lookAt) +
                            " is the eye point 'pos': the camera looks in no direction" +
                            sameRay());
            return false;
        }
        if (!isZero(c.u))
            return true;
        if (isZero(c.up))
            find("up", "'up' is " + kStyle.vec(c.up) +
                           ": without an up direction the camera has no image-right one either" +
                           sameRay());
        else
            find("up", "'up' " + kStyle.vec(c.up) + " is parallel to the viewing direction " +
                           "dir - pos = " + kStyle.vec(c.lookAt - c.position) +
                           ": the camera has no image-right direction" + sameRay());
        return false;
    }

    /// The window: no width, or one not used as written (the render keeps
    /// only its width, centred, and takes the height from the image).
    bool window() {
        const double* w = camera_.window;
        const double left = w[0], bottom = w[1], right = w[2], top = w[3];
        const std::string written = "(" + kStyle.number(left) + ", " + kStyle.number(bottom) +
                                    ", " + kStyle.number(right) + ", " + kStyle.number(top) + ")";
        if (right == left) {
            find("window",
                 "the window " + written + " has no width: right - left is 0" + sameRay());
            return false;
        }
        std::vector<std::string> lost;
        if (right < left)
            lost.push_back("its right edge is left of its left one");
        else if (left != -right)
            lost.push_back("it is off centre");
        if (!(top > bottom))
            lost.push_back("its top is not above its bottom");
        if (!lost.empty()) {
            std::string why;
            for (std::size_t k = 0; k < lost.size(); ++k)
                why += (k ? "; " : "") + lost[k];
            find("window", "the window " + written + " is not used as written (" + why +
                               "): the tracer keeps only its width |right - left| = " +
                               kStyle.number(std::fabs(right - left)) +
                               ", centred on the view, and makes the height match the "
                               "image's aspect ratio");
        }
        return true;
    }

    void focalLength() {
        const double f = camera_.focalLength;
        const double halfWidth = 0.5 * std::fabs(camera_.window[2] - camera_.window[0]);
        if (f != 0.0 && std::fabs(f) * kFloatSteps < halfWidth)
            find("window", "the window is " + kStyle.number(2.0 * halfWidth) +
                               " wide, more than 2^24 times the focal length " + kStyle.number(f) +
                               ": the image plane is all but at the eye, and the rays of all "
                               "but the middle pixels run within it, at right angles to the view");
        if (f == 0.0)
            find("focallength",
                 "a focal length of 0 puts the image plane at the eye: every ray runs within "
                 "it, at right angles to the view, so nothing in front of the camera is seen");
        else if (f < 0.0)
            find("focallength", "a focal length of " + kStyle.number(f) +
                                    " puts the image plane behind the eye: the camera looks "
                                    "away from 'dir', and the image is mirrored left to right");
    }

    /// How far the bounded scene lies: nearer than where the camera's rays
    /// begin, or so far that all of it is less than a pixel.
    void distance(const SurfaceList& scene) {
        bool unbounded = false;
        const AABBox box = CameraCheck::boundedBox(scene, &unbounded);
        if (!(box.min[0] <= box.max[0]) || !finite(box.min) || !finite(box.max))
            return; // no bounded surface
        const std::string what =
            unbounded ? "all of the scene but its planes and checkerboards" : "all of the scene";
        const PinholeCamera& c = camera_;
        const Vec3 centre = (box.min + box.max) * 0.5;
        const double radius = length(box.max - box.min) * 0.5;
        const double farthest = length(c.position - centre) + radius;
        // Every camera ray is at least as long as the focal length (its
        // window offsets stand at right angles to it), and the tracer starts
        // each at 0.001 of its length: the first stretch is never searched.
        const double skipped = 0.001 * std::fabs(c.focalLength);
        if (farthest < skipped) {
            find("focallength",
                 "a focal length of " + kStyle.number(c.focalLength) +
                     " makes every camera ray at least that long, and the tracer searches "
                     "each from 0.001 of its length on, so nothing within " +
                     kStyle.number(skipped) + " of the eye is seen: " + what + " lies within " +
                     kStyle.number(farthest) + " of it");
            return;
        }
        const double eyeDistance = length(c.position - centre);
        if (c.focalLength == 0.0 || eyeDistance <= radius)
            return;
        // The angle between neighbouring pixels of the widest image.
        const double halfWidth = 0.5 * std::fabs(c.window[2] - c.window[0]);
        const double pixel = 2.0 * std::atan(halfWidth / std::fabs(c.focalLength)) /
                             double(CameraCheck::kWidestImage);
        if (2.0 * radius / eyeDistance < pixel)
            find("pos", "the eye stands " + kStyle.number(eyeDistance) + " from " + what +
                            ", which is " + kStyle.number(2.0 * radius) +
                            " across: from there it is smaller than a pixel, even of an image " +
                            std::to_string(CameraCheck::kWidestImage) + " pixels wide");
    }

private:
    /// ", so every pixel gets the same ray", when the tracer's arithmetic
    /// bears it out.
    std::string sameRay() const {
        return allTheSame(sampleRays(camera_)) ? ", so every pixel gets the same ray" : "";
    }
    bool raysAreNumbers() const {
        for (const Ray& r : sampleRays(camera_))
            if (!finite(r.origin) || !finite(r.direction))
                return false;
        return true;
    }

    void find(const char* attribute, const std::string& body) {
        findings_.atAttribute(element_, attribute, "camera: " + body);
    }

    const XmlNode& element_;
    const PinholeCamera& camera_;
    FindingList& findings_;
};

} // namespace

AABBox CameraCheck::boundedBox(const SurfaceList& scene, bool* unbounded) {
    *unbounded = false;
    const AABBox& all = scene.boundingBox;
    bool endless = false;
    for (int a = 0; a < 3; ++a)
        endless = endless || all.min[a] <= -kFloatMax || all.max[a] >= kFloatMax;
    if (!endless)
        return all;
    // A plane or board grows the scene's box over all space; the others' box
    // is then to be gathered, once for the whole check.
    AABBox box;
    for (const std::unique_ptr<Surface>& s : scene.surfaces) {
        const SurfaceKind kind = s->kind();
        if (kind == SurfaceKind::Plane || kind == SurfaceKind::Checkerboard)
            *unbounded = true;
        else
            box.extendBy(s->getAABB());
    }
    return box;
}

void CameraCheck::check(const XmlNode& element, const PinholeCamera& camera,
                        const SurfaceList& scene, FindingList& findings) {
    if (element.isEmpty())
        return;
    Judge judge(element, camera, findings);
    if (!judge.finiteValues())
        return;
    judge.focalLength();
    if (!judge.basis() || !judge.window())
        return;
    judge.distance(scene);
}
