#pragma once

#include "render/SceneDocument.h"

#include <memory>

/// A copy of a scene document, made on the thread that changes the document,
/// for work on another thread that must neither wait for the document nor
/// see it change: the structure the window draws, or the one a pixel's
/// explanation traces through, built on the program's pool while the sliders
/// move surfaces and an open may empty everything. It lives as long as that
/// work and is shown to nobody; the document stays the one scene.
///
/// Every surface, mesh, material and light is copied, in the same order, so
/// that list positions, elements and material ids are the document's, and
/// the surfaces' materials are the copied table's; the tracer's camera,
/// background, samples and threads come too. A structure built over the copy
/// is the one the document's next render builds, and a pixel traced in it is
/// the document's pixel. The copy's tracer belongs to no thread, so that the
/// copy may be used and destroyed on the thread of the work (a million
/// triangles take as long to go as to come: bench/SceneSnapshotBench).
class SceneSnapshot {
public:
    /// The copy of `document`, or null when it holds what is not copied: a
    /// surface of no kind the scene files name (a stand-in, a nested list), a
    /// material that is not a PhongShader, a surface whose material is not in
    /// the table, or surfaces that do not come in the elements' order.
    static std::unique_ptr<SceneSnapshot> of(const SceneDocument& document);

    SceneDocument& document() { return document_; }

private:
    SceneSnapshot() = default;

    SceneDocument document_;
};
