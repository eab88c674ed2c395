#pragma once

#include "ui/EditHistory.h"

#include <QUndoCommand>
#include <functional>

/// A change of values the scene holds (a material's colours, the camera, a
/// light): the step puts the values before or after in place, each way one
/// function that the editor made from the values it read and was given.
class ValueEdit : public QUndoCommand {
public:
    ValueEdit(EditHistory& history, EditHistory::Change what, const QString& text,
              std::function<void()> toBefore, std::function<void()> toAfter);

    void undo() override;
    void redo() override;

private:
    EditHistory& history_;
    EditHistory::Change what_;
    std::function<void()> toBefore_, toAfter_;
};
