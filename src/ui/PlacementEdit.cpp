/*
 * Puts a surface back to its earlier or later placement, in both directions through
 * EditHistory::apply().
 */
#include "ui/PlacementEdit.h"

#include "scene/Surface.h"
#include "ui/EditHistory.h"
#include "ui/SurfaceKindName.h"

PlacementEdit::PlacementEdit(EditHistory& history, Surface& surface, SurfacePlacement before,
                             SurfacePlacement after, bool done)
    : history_(history), surface_(surface), before_(std::move(before)), after_(std::move(after)),
      skipRedo_(done) {
    setText(QObject::tr("Move %1").arg(SurfaceKindName::of(surface).toLower()));
}

void PlacementEdit::undo() {
    history_.apply(EditHistory::Change::Placement, [this] { before_.applyTo(surface_); });
}

void PlacementEdit::redo() {
    // QUndoStack calls redo() as the command is pushed. The flag is used up there, so a redo after
    // an undo does apply the placement.
    if (skipRedo_) {
        skipRedo_ = false;
        return;
    }
    history_.apply(EditHistory::Change::Placement, [this] { after_.applyTo(surface_); });
}
