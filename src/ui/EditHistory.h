#pragma once

#include "ui/SurfacePlacement.h"

#include <QObject>
#include <QUndoStack>
#include <functional>

class Surface;

/// The window's undo and redo: every change made to the scene in the window
/// (a slider's move, an editor's value, the preview's view taken as camera)
/// is one step. A command changes the scene only through apply(), which first
/// lets the window stop what reads the scene (the live trace) and afterwards
/// says what changed, so that the views, the editors and the live trace
/// follow undo and redo as they follow the edit itself. The commands refer to
/// the scene's objects, so a scene read anew empties the history.
class EditHistory : public QObject {
    Q_OBJECT

public:
    /// What an edit changed.
    enum class Change { Placement, Material, Camera, Light };

    explicit EditHistory(QObject* parent = nullptr);

    QUndoStack& stack() { return stack_; }
    /// Called before any command changes the scene, on the window's thread.
    void setHold(std::function<void()> hold) { hold_ = std::move(hold); }

    /// Does `edit` (its redo) and keeps it as the next step to undo.
    void push(QUndoCommand* edit);
    /// Runs `change` on the scene as a step of a command: the hold first,
    /// then the change, then `edited`.
    void apply(Change what, const std::function<void()>& change);

    /// A slider is about to move `surface`: what it was is kept as the step's
    /// start, unless a drag of the same surface is under way.
    void beginMove(Surface* surface);
    /// The slider has moved it: one step from where it was, or the drag's
    /// step grown by the move. Nothing when it did not move at all.
    void endMove(Surface* surface);
    /// Moves `surface` by `change` as one step of its own (an editor's
    /// value): the hold, where it was, the change, where it is.
    void move(Surface* surface, const std::function<void()>& change);
    /// A slider is held down (a drag: its moves are one step) or let go.
    void setDragging(bool dragging);

    /// Forgets every step (a scene was read anew).
    void clear();
    /// Whether the scene is as it was last read or saved.
    bool isClean() const { return stack_.isClean(); }
    void setClean() { stack_.setClean(); }

signals:
    /// The scene changed by an edit, its undo or its redo; `bySliders` for a
    /// move the sliders made, whose state follows it already.
    void edited(EditHistory::Change what, bool bySliders);

private:
    /// Steps kept: a mesh's step holds copies of its vertices.
    static constexpr int kUndoLimit = 100;

    QUndoStack stack_;
    std::function<void()> hold_;
    bool inMove_ = false; ///< within move(): an editor's move, not the sliders'.
    /// Where the last step left the surface it moved: the next step of the
    /// same surface starts from the same copy.
    Surface* lastMoved_ = nullptr;
    SurfacePlacement last_;
    Surface* moving_ = nullptr; ///< what beginMove was told of, until endMove
    SurfacePlacement before_;
    bool dragging_ = false;
    /// The step that a drag grows, while the drag lasts, and whether it has
    /// moved since the step was made.
    class PlacementEdit* drag_ = nullptr;
    bool dragMoved_ = false;
    /// Ends the drag's step where the surface stands now.
    void endDrag();
};
