/*
 * Joins the window's compare actions and widgets to the ReferenceView that the ray tracing view
 * owns or hands out. Requests go one way: compareWith and the mode actions call load and setMode
 * on it. Its signals come back the other way and set which actions are enabled and checked, the
 * figures, the legend and the reference's colour in the panel. The one state kept here for display
 * is the view's last legend, needed again when the difference is left.
 */
#include "ui/CompareControls.h"

#include "render/PixelExplanation.h"
#include "ui/ExplanationPanel.h"
#include "ui/LegendStrip.h"
#include "ui/RaytracingArea.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QStringList>

namespace {

/// The open dialog's filters: every format the reader knows, then any file,
/// since the bytes decide the format, not the name.
QString imageFilters() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // Two semicolons separate the dialog's filters, and spaces the patterns within one, as in
    // "Images (*.bmp *.png);;All files (*)".
    return QObject::tr("Images (%1)").arg(patterns.join(QLatin1Char(' '))) + QStringLiteral(";;") +
           QObject::tr("All files (*)");
}

} // namespace

// The view must not be null: the initialiser calls it, and the member reference stays bound to the
// object it returns, which must live as long as these controls use it.
CompareControls::CompareControls(QMainWindow* w, RaytracingArea* v, LegendStrip* l,
                                 ExplanationPanel* p)
    : QObject(w), window(w), view(v), reference(v->reference()), legends(l), panel(p) {
    compareAct = new QAction(tr("Compare With &Image..."), this);
    compareAct->setObjectName(QStringLiteral("compareAct"));
    compareAct->setStatusTip(
        tr("Load another tracer's image of the traced image's size to compare the two"));
    connect(compareAct, &QAction::triggered, this, [this] { compareWith(); });
    createModeActions();

    // Made without a parent, since the status bar takes ownership when the label is inserted;
    // index 0 puts it before the permanent widgets already there.
    figures = new QLabel;
    figures->setObjectName(QStringLiteral("compareFiguresLabel"));
    // It gives way to the other labels in a narrow window rather than
    // widening it; the whole line is in its tool tip.
    figures->setMinimumWidth(1);
    figures->hide();
    window->statusBar()->insertPermanentWidget(0, figures);

    // Connected last, because the slots use the mode actions and the figures label, which must
    // exist by then.
    connect(view, &RaytracingArea::legendChanged, this, &CompareControls::viewLegendChanged);
    connect(&reference, &ReferenceView::referenceChanged, this, &CompareControls::referenceChanged);
    connect(&reference, &ReferenceView::modeChanged, this, &CompareControls::modeChanged);
    connect(&reference, &ReferenceView::figuresChanged, this, &CompareControls::showFigures);
    connect(&reference, &ReferenceView::dropped, window->statusBar(),
            [this](const QString& why) { window->statusBar()->showMessage(why); });
}

void CompareControls::createModeActions() {
    // The order of the entries must follow the values of ReferenceView::Mode: modeChanged uses the
    // mode as an index into the list built from them, so Difference, the third entry, must have
    // the value 2.
    const struct {
        const char* text;
        const char* tip;
        const char* name;
        const char* shortcut;
        ReferenceView::Mode mode;
    } entries[] = {
        {"Tr&aced image", "The traced image as it is", "compareTracedAct", "Ctrl+1",
         ReferenceView::Mode::Traced},
        {"Re&ference image", "The reference image in the traced image's place",
         "compareReferenceAct", "Ctrl+2", ReferenceView::Mode::Reference},
        {"&Difference", "Black where the images are equal, else the heat scale of the difference",
         "compareDifferenceAct", "Ctrl+3", ReferenceView::Mode::Difference},
        {"S&wipe",
         "The traced image left of a divider, the reference right of it: drag the divider",
         "compareSwipeAct", "Ctrl+4", ReferenceView::Mode::Swipe},
    };
    modeGroup = new QActionGroup(this);
    modeGroup->setExclusive(true);
    for (const auto& e : entries) {
        auto* a = new QAction(tr(e.text), this);
        a->setObjectName(QLatin1String(e.name));
        a->setStatusTip(tr(e.tip));
        a->setShortcut(QKeySequence(tr(e.shortcut)));
        a->setCheckable(true);
        a->setChecked(e.mode == ReferenceView::Mode::Traced);
        // Disabled until referenceChanged finds a reference held; a disabled action does not
        // answer its shortcut either.
        a->setEnabled(false);
        modeGroup->addAction(a);
        // The window's too, so the keys work wherever the menus are.
        window->addAction(a);
        // Bound to triggered, not toggled: the setChecked in modeChanged emits no triggered, so a
        // mode set from code does not come back here as a new request.
        connect(a, &QAction::triggered, this, [this, mode = e.mode] { reference.setMode(mode); });
        modes << a;
    }
}

bool CompareControls::compareWith(const QString& path) {
    if (view->isTracing()) {
        window->statusBar()->showMessage(tr("Ray tracing in progress: request ignored"), 5000);
        return false;
    }
    QString file = path;
    // Null, not empty, asks for the dialog. A cancelled dialog and an empty path passed in both
    // end at the next check, with nothing changed.
    if (file.isNull())
        file = QFileDialog::getOpenFileName(window, tr("Compare With Image"), view->dialogFolder(),
                                            imageFilters());
    if (file.isEmpty())
        return false;
    // Remembered before the image is read, so the next dialog opens in this folder even when the
    // file is refused.
    view->setDialogFolder(QFileInfo(file).absolutePath());
    // Asked before load, since afterwards a reference just taken could not be told from one held
    // earlier.
    const bool first = !reference.hasReference();
    const ReferenceView::Refusal refusal = reference.load(file, view->currentImage());
    if (!refusal.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Compare With Image"), refusal.text,
                        QMessageBox::Ok, window);
        box.setInformativeText(refusal.detail);
        box.exec();
        return false;
    }
    // Where the images differ, at once; a later reference keeps the way chosen.
    if (first)
        reference.setMode(ReferenceView::Mode::Difference);
    return true;
}

// Kept even while the difference is shown: showLegend then goes on showing the difference's
// legend, and the new one appears once the mode changes.
void CompareControls::viewLegendChanged(const Legend& legend) {
    viewLegend = legend;
    showLegend();
}

void CompareControls::showLegend() {
    legends->showImageLegend(
        reference.mode() == ReferenceView::Mode::Difference ? reference.legend() : viewLegend);
}

// An empty text clears the tool tip as well, so no path of an earlier reference lingers there.
void CompareControls::showFigures() {
    const QString text = reference.figuresText();
    figures->setText(text);
    figures->setToolTip(text.isEmpty() ? QString()
                                       : reference.path() + QLatin1Char('\n') +
                                             tr("Ctrl+1 to Ctrl+4: the traced image, the "
                                                "reference, the difference, the swipe"));
    // The legend's top is the largest difference, which has moved.
    if (reference.mode() == ReferenceView::Mode::Difference)
        showLegend();
}

// Serves a reference taken and one gone alike: everything is set from what is held now, not from
// what happened.
void CompareControls::referenceChanged() {
    const bool held = reference.hasReference();
    for (QAction* a : modes)
        a->setEnabled(held);
    figures->setVisible(held);
    // The difference's legend comes and goes with the mode: the image stays put.
    legends->setKeepRoom(held);
    showFigures();
    // Needed besides showFigures, which refreshes the legend in Difference mode alone.
    showLegend();
    showReferenceColour();
}

void CompareControls::modeChanged(ReferenceView::Mode mode) {
    // Checking one action unchecks the others through the exclusive group. This keeps the menu
    // right when the mode was set by code, as compareWith does after a first reference.
    modes[int(mode)]->setChecked(true);
    showLegend();
}

void CompareControls::showReferenceColour() {
    // Null when there is no explanation, and then the panel is left as it is. The pointer is
    // fetched anew on each call and not kept.
    const PixelExplanation* e = view->explanation();
    if (e)
        panel->showReferenceColour(reference.colourAt(e->column, e->row));
}
