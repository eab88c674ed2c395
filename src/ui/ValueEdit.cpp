/*
 * Hands the stored function for before or after to the history, which is held by reference and
 * must outlive the command.
 */
#include "ui/ValueEdit.h"

ValueEdit::ValueEdit(EditHistory& history, EditHistory::Change what, const QString& text,
                     std::function<void()> toBefore, std::function<void()> toAfter)
    : history_(history), what_(what), toBefore_(std::move(toBefore)), toAfter_(std::move(toAfter)) {
    setText(text);
}

void ValueEdit::undo() {
    history_.apply(what_, toBefore_);
}

void ValueEdit::redo() {
    history_.apply(what_, toAfter_);
}
