#include "ui/EditHistory.h"

#include "ui/PlacementEdit.h"

EditHistory::EditHistory(QObject* parent) : QObject(parent) {
    stack_.setUndoLimit(kUndoLimit);
    // An undo or redo ends a drag's step: the next move is a step of its own.
    connect(&stack_, &QUndoStack::indexChanged, this, [this] {
        if (!pushing_)
            drag_ = nullptr;
    });
}

void EditHistory::push(QUndoCommand* edit) {
    drag_ = nullptr;
    stack_.push(edit);
}

void EditHistory::apply(Change what, const std::function<void()>& change) {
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
    SurfacePlacement after = SurfacePlacement::of(*surface);
    lastMoved_ = surface;
    last_ = after;
    if (drag_ && &drag_->surface() == surface) {
        drag_->extendTo(std::move(after));
        emit edited(Change::Placement, !inMove_);
        return;
    }
    if (after == before_)
        return; // the sliders set again to where the surface stands
    auto* edit = new PlacementEdit(*this, *surface, before_, std::move(after), true);
    pushing_ = true;
    stack_.push(edit);
    pushing_ = false;
    drag_ = dragging_ ? edit : nullptr;
    emit edited(Change::Placement, !inMove_);
}

void EditHistory::move(Surface* surface, const std::function<void()>& change) {
    if (!surface)
        return;
    if (hold_)
        hold_();
    drag_ = nullptr;
    inMove_ = true;
    beginMove(surface);
    change();
    endMove(surface);
    inMove_ = false;
}

void EditHistory::setDragging(bool dragging) {
    dragging_ = dragging;
    if (!dragging)
        drag_ = nullptr;
}

void EditHistory::clear() {
    drag_ = nullptr;
    moving_ = nullptr;
    lastMoved_ = nullptr;
    last_ = SurfacePlacement();
    stack_.clear();
}
