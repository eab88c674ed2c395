#pragma once

#include "geometry/AABBox.h"

class FindingList;
class SurfaceList;
class PinholeCamera;
class XmlNode;

/// What the scene check says of a camera that cannot show the scene: values
/// that are not numbers, infinite or beyond a float; a look-at point on the
/// eye; an up direction that is zero or along the view; a window of no width
/// or one not used as written; a focal length of 0 or below; rays so long
/// that the tracer passes over the whole scene; an eye so far that the whole
/// scene is less than a pixel. Each finding stands at the attribute at
/// fault. The camera is judged as the loader left it, by the tracer's own
/// arithmetic (MakeONB, fitWindow, generateRay), which nothing here changes.
class CameraCheck {
public:
    /// `element` is the camera element the loader read, `camera` the camera
    /// after loading and `scene` what the loader built.
    static void check(const XmlNode& element, const PinholeCamera& camera, const SurfaceList& scene,
                      FindingList& findings);

    /// The box of the scene's bounded surfaces (all but planes and
    /// checkerboards, which reach everywhere), and whether it has others.
    static AABBox boundedBox(const SurfaceList& scene, bool* unbounded);

    /// Renders are at most this many pixels wide: the finest view a scene gets.
    static constexpr int kWidestImage = 16384;
};
