/*
 * Switches the main window to full screen and back. The toggle, Esc and the strip's button all go
 * through setOn(), which runs enter() or leave() on a real change. enter() notes the window's
 * state, its geometry and whether the controls showed before it alters them, and leave() puts them
 * back. Type is handled apart: enlargeType() saves each font as it changes it and restoreType()
 * uses up that list, so a second enlargement needs a restore first.
 */
#include "ui/PresentationMode.h"

#include "ui/GLWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>

PresentationMode::PresentationMode(QMainWindow* w, QWidget* c, GLWidget* p,
                                   const QList<QWidget*>& enlarged, double textScale)
    : QObject(w), window(w), controls(c), preview(p), extra(enlarged), scale(textScale) {
    toggle = new QAction(tr("&Presentation mode"), this);
    toggle->setObjectName(QStringLiteral("presentationAct"));
    toggle->setStatusTip(tr("Full screen, larger type and bolder lines, the controls in a strip "
                            "(F11 or Esc to leave)"));
    toggle->setShortcut(QKeySequence(Qt::Key_F11));
    toggle->setCheckable(true);
    // The action belongs to the window as well as to any menu, so F11 works from the window
    // itself.
    window->addAction(toggle);
    connect(toggle, &QAction::toggled, this, &PresentationMode::setOn);

    // Esc leaves too, but only while presenting: elsewhere the key is the
    // fields' and the dialogs'.
    escape = new QAction(this);
    escape->setObjectName(QStringLiteral("leavePresentationAct"));
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setEnabled(false);
    window->addAction(escape);
    connect(escape, &QAction::triggered, this, [this] { setOn(false); });

    sizes = new QMenu(tr("Presentation &type size"));
    sizes->setObjectName(QStringLiteral("presentationTypeMenu"));
    sizeGroup = new QActionGroup(this);
    for (const double factor : kScales) {
        QAction* a = sizes->addAction(QStringLiteral("%1x").arg(factor));
        a->setCheckable(true);
        a->setData(factor);
        // The exact comparison holds for a scale taken from kScales; a start value between the
        // factors leaves no entry checked.
        a->setChecked(factor == scale);
        sizeGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, factor] { setTextScale(factor); });
    }
    // The menu is made without a parent, so its deletion is tied to the window's end.
    connect(window, &QObject::destroyed, sizes, &QObject::deleteLater);

    strip_ = new QWidget;
    strip_->setObjectName(QStringLiteral("presentationStrip"));
    auto* row = new QHBoxLayout(strip_);
    row->setContentsMargins(4, 2, 4, 2);
    auto* trace = new QPushButton(QStringLiteral("Raytrace"));
    trace->setObjectName(QStringLiteral("presentationRaytraceButton"));
    auto* show = new QPushButton(tr("Controls"));
    show->setObjectName(QStringLiteral("presentationControlsButton"));
    show->setCheckable(true);
    auto* out = new QPushButton(tr("Leave presentation (F11)"));
    out->setObjectName(QStringLiteral("presentationLeaveButton"));
    row->addWidget(trace);
    row->addWidget(show);
    row->addStretch(1);
    row->addWidget(out);
    strip_->hide();
    // The strip's own type grows with the rest.
    extra.append(strip_);
    connect(trace, &QPushButton::clicked, this, &PresentationMode::raytraceRequested);
    connect(show, &QPushButton::toggled, controls, &QWidget::setVisible);
    connect(out, &QPushButton::clicked, this, [this] { setOn(false); });
}

void PresentationMode::setOn(bool next) {
    if (next == on)
        return;
    // Set before the toggle is: setChecked() may emit toggled, which calls setOn() again, and that
    // call must find nothing left to change.
    on = next;
    toggle->setChecked(on);
    escape->setEnabled(on);
    if (on)
        enter();
    else
        leave();
}

void PresentationMode::setTextScale(double factor) {
    // Outside values go to the nearest end, 5 to 3 and 0.5 to 1; one in between, such as 1.7, is
    // kept as it is.
    factor = std::clamp(factor, kScales[0], kScales[std::size(kScales) - 1]);
    scale = factor;
    for (QAction* a : sizeGroup->actions())
        a->setChecked(a->data().toDouble() == factor);
    if (on) {
        // Back to the original fonts first, or the factors would multiply: 10 points at 1.5 are
        // 15, and a change to 2 must give 20, not 30.
        restoreType();
        enlargeType();
    }
}

void PresentationMode::enter() {
    normalState = window->windowState();
    normalGeometry = window->geometry();
    controlsShown = controls->isVisible();
    controls->hide();
    // The button may still be down from the last time; it has to agree with the controls just
    // hidden.
    if (auto* show = strip_->findChild<QPushButton*>(QStringLiteral("presentationControlsButton")))
        show->setChecked(false);
    strip_->show();
    enlargeType();
    preview->setPresentation(true);
    // The screen the window is on, whole; without a window manager the
    // full-screen state alone would not move or size the window.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    window->showFullScreen();
    if (screen)
        window->setGeometry(screen->geometry());
}

void PresentationMode::leave() {
    preview->setPresentation(false);
    restoreType();
    strip_->hide();
    controls->setVisible(controlsShown);
    window->setWindowState(normalState);
    // A maximized or full-screen window gets its size from that state, so the saved geometry is
    // for a normal window.
    if (!(normalState & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        window->setGeometry(normalGeometry);
}

void PresentationMode::enlargeType() {
    QList<QWidget*> targets = extra;
    // Searched anew at each enlargement, at any depth below the window.
    for (QDockWidget* panel : window->findChildren<QDockWidget*>())
        targets.append(panel);
    targets.append(window->statusBar());
    for (QWidget* w : targets) {
        if (!w)
            continue;
        // WA_SetFont tells whether the widget had a font of its own or inherited it; restoreType()
        // needs to know which.
        fonts.append({w, w->testAttribute(Qt::WA_SetFont), w->font()});
        QFont larger = w->font();
        // A font sized in pixels reports a point size of -1. Its pixel size is scaled and rounded
        // instead, 13 at 1.5 giving 20, and stays at least 1.
        if (larger.pointSizeF() > 0)
            larger.setPointSizeF(larger.pointSizeF() * scale);
        else
            larger.setPixelSize(std::max(1, int(larger.pixelSize() * scale + 0.5)));
        w->setFont(larger);
    }
}

// Widgets deleted meanwhile have a null pointer here and are passed over. An inherited font is
// restored by setting a default QFont, which lets the widget follow its parent again; setting the
// saved font would pin it.
void PresentationMode::restoreType() {
    // Newest first: a widget listed twice gets its first font back last.
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
        if (it->widget)
            it->widget->setFont(it->ownFont ? it->font : QFont());
    fonts.clear();
}
