#pragma once

#include "ui/SurfacePlacement.h"

#include <QUndoCommand>

class EditHistory;
class Surface;

/// A surface moved or turned: where it stood before and after.
class PlacementEdit : public QUndoCommand {
public:
    /// `done`: the move has happened already (a slider's), so the first
    /// redo has nothing to do.
    PlacementEdit(EditHistory& history, Surface& surface, SurfacePlacement before,
                  SurfacePlacement after, bool done);

    void undo() override;
    void redo() override;
    Surface& surface() const { return surface_; }
    /// A drag goes on: the step now ends at `after`.
    void extendTo(SurfacePlacement after) { after_ = std::move(after); }

private:
    EditHistory& history_;
    Surface& surface_;
    SurfacePlacement before_, after_;
    bool skipRedo_;
};
