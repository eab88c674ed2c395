#include "ui/EditHistory.h"

#include "ui/PlacementEdit.h"

EditHistory::EditHistory(QObject* parent) : QObject(parent) {
    stack_.setUndoLimit(kUndoLimit);
}

void EditHistory::push(QUndoCommand* edit) {
    endDrag();
    stack_.push(edit);
}

void EditHistory::apply(Change what, const std::function<void()>& change) {
    // An undo or redo ends a drag's step where the drag stands: the next move
    // is a step of its own.
    endDrag();
    if (hold_)
        hold_();
    change();
    emit edited(what, false);
}

void EditHistory::beginMove(Surface* surface) {
    if (!surface)
        return;
    moving_ = surface;
    // A drag's step starts where the drag started.
    if (drag_ && &drag_->surface() == surface)
        return;
    before_ = SurfacePlacement::of(*surface);
    if (surface == lastMoved_ && before_ == last_)
        before_ = last_;
}

void EditHistory::endMove(Surface* surface) {
    if (!surface || surface != moving_)
        return;
    moving_ = nullptr;
    if (drag_ && &drag_->surface() == surface) {
        // Where the drag ends is taken once it ends: a mesh's placement is a
        // copy of its vertices.
        dragMoved_ = true;
        emit edited(Change::Placement, !inMove_);
        return;
    }
    SurfacePlacement after = SurfacePlacement::of(*surface);
    lastMoved_ = surface;
    last_ = after;
    if (after == before_)
        return; // the sliders set again to where the surface stands
    auto* edit = new PlacementEdit(*this, *surface, before_, std::move(after), true);
    stack_.push(edit);
    drag_ = dragging_ ? edit : nullptr;
    emit edited(Change::Placement, !inMove_);
}

void EditHistory::move(Surface* surface, const std::function<void()>& change) {
    if (!surface)
        return;
    if (hold_)
        hold_();
    endDrag();
    inMove_ = true;
    beginMove(surface);
    change();
    endMove(surface);
    inMove_ = false;
}

void EditHistory::setDragging(bool dragging) {
    dragging_ = dragging;
    if (dragging)
        return;
    endDrag();
}

void EditHistory::endDrag() {
    if (drag_ && dragMoved_) {
        last_ = SurfacePlacement::of(drag_->surface());
        lastMoved_ = &drag_->surface();
        drag_->extendTo(last_);
    }
    drag_ = nullptr;
    dragMoved_ = false;
}

void EditHistory::clear() {
    drag_ = nullptr;
    dragMoved_ = false;
    moving_ = nullptr;
    lastMoved_ = nullptr;
    last_ = SurfacePlacement();
    stack_.clear();
}
