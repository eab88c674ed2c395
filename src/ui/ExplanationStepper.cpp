/*
 * Turns four keys into moves through the steps of the explained pixel. Each action calls one
 * member of ExplanationSteps on steps_ and passes the result to shown, which updates preview and
 * panel if the position changed. explanationShown and explanationCleared replace steps_ and switch
 * the actions on or off. An event filter on the application decides, before Qt looks up shortcuts,
 * whether a key belongs to the focused text field or to the window.
 */
#include "ui/ExplanationStepper.h"

#include "ui/ExplanationPanel.h"
#include "ui/GLWidget.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

ExplanationStepper::ExplanationStepper(QWidget* window, ExplanationPanel* panel, GLWidget* preview)
    : QObject(window), window_(window), panel_(panel), preview_(preview) {
    const struct {
        const char* text;
        Qt::Key key;
        const char* name;
        bool (ExplanationSteps::*move)();
    } moves[] = {
        {"Next Step", Qt::Key_PageDown, "nextStepAct", &ExplanationSteps::next},
        {"Previous Step", Qt::Key_PageUp, "previousStepAct", &ExplanationSteps::previous},
        {"First Step", Qt::Key_Home, "firstStepAct", &ExplanationSteps::first},
        {"Whole Tree", Qt::Key_End, "wholeTreeAct", &ExplanationSteps::last},
    };
    for (const auto& m : moves) {
        auto* a = new QAction(tr(m.text), window);
        a->setObjectName(QLatin1String(m.name));
        a->setShortcut(QKeySequence(m.key));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(false);
        window->addAction(a);
        // The member pointer is copied, but steps_ is looked up when the action fires, so the
        // actions made once serve each later explanation.
        connect(a, &QAction::triggered, this, [this, move = m.move] { shown((steps_.*move)()); });
        actions_ << a;
    }
    // Installed on the application because the focus may be in any widget of the window, including
    // ones this class does not know.
    qApp->installEventFilter(this);
}

ExplanationStepper::~ExplanationStepper() {
    qApp->removeEventFilter(this);
}

void ExplanationStepper::explanationShown(const PixelExplanation* explanation) {
    // Null gives steps with a count of 0, which leaves the actions disabled.
    steps_ = explanation ? ExplanationSteps(*explanation) : ExplanationSteps();
    for (QAction* a : actions_)
        a->setEnabled(steps_.count() > 0);
}

void ExplanationStepper::explanationCleared() {
    steps_ = ExplanationSteps();
    for (QAction* a : actions_)
        a->setEnabled(false);
}

void ExplanationStepper::shown(bool moved) {
    if (!moved)
        return;
    preview_->revealSteps(steps_.current());
    panel_->showStep(steps_);
}

// Null or a widget of another class fails each cast and ends in false.
bool ExplanationStepper::editsText(const QWidget* w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    return false;
}

bool ExplanationStepper::eventFilter(QObject* watched, QEvent* event) {
    // The first action stands for all four, which are enabled and disabled together here.
    if (event->type() != QEvent::ShortcutOverride || actions_.isEmpty() ||
        !actions_.first()->isEnabled())
        return false;
    // Asked of the focus widget first; its answer decides.
    QWidget* focus = QApplication::focusWidget();
    // An unaccepted key event travels on to the parents and passes this filter again, so only its
    // delivery to the focus widget counts. With the focus in another window, such as a dialog, the
    // keys are left alone.
    if (watched != focus || !focus || focus->window() != window_)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Page Down is Page Down.
    const QKeySequence pressed(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const QAction* a : actions_)
        if (a->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
            if (editsText(focus)) {
                // The field's own key, whether it has a use for it or not.
                event->accept();
                return true;
            }
            // Left unaccepted, the key goes to the window's shortcut, even from
            // a widget that would take it (a slider's page step, a list's end).
            event->ignore();
            return true;
        }
    return false;
}
