/*
 * Lists a pixel's explanation as a two-column tree of labels and values, with a header above it
 * and the formulas of the chosen line below. showExplanation makes one item for each text line and
 * stores on it the ray's address, the light's index and two flags; chosen, showFormulas and
 * showStep work from those roles alone. The explanation is kept by address, not copied, so every
 * stored ray pointer depends on it staying alive. A line chosen by hand or through showStep ends
 * in chosen, which fills the formula label and emits rayChosen. Exports are only asked for by
 * signal, while copying is done here.
 */
#include "ui/ExplanationPanel.h"

#include "render/ExplanationSteps.h"
#include "render/ExplanationText.h"
#include "render/PixelExplanation.h"
#include "ui/RayTreeOverlay.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Where an item keeps the ray and the light it is about.
constexpr int kRayRole = Qt::UserRole;
// Negative for a line about the ray itself, otherwise an index into that ray's lights.
constexpr int kLightRole = Qt::UserRole + 1;
// Whether an item is its ray's or shadow ray's first line, or a formula.
constexpr int kHeadRole = Qt::UserRole + 2;
constexpr int kFormulaRole = Qt::UserRole + 3;

// The components count as fractions from 0 to 1, as fromRgbF expects: (1, 0.5, 0) gives an orange
// square.
QIcon swatch(const Color3& c) {
    QPixmap p(12, 12);
    p.fill(QColor::fromRgbF(float(c.r), float(c.g), float(c.b)));
    return QIcon(p);
}

// A miss wins over the ray's kind: a reflected ray that hits nothing gets the Miss colour, and
// only rays that hit are told apart by how they came about.
RayTreeOverlay::Kind drawnKind(const ExplainedRay& r) {
    if (!r.hit)
        return RayTreeOverlay::Kind::Miss;
    switch (r.kind) {
    case RayKind::Reflected:
        return RayTreeOverlay::Kind::Reflected;
    case RayKind::Refracted:
        return RayTreeOverlay::Kind::Refracted;
    case RayKind::Primary:
        break;
    }
    return RayTreeOverlay::Kind::Primary;
}

/// Rows as tall as their text needs wrapped at the width its column gives it
/// now; the list's own measure assumes one line however narrow the column.
class WrappingDelegate : public QStyledItemDelegate {
public:
    // The view is also the delegate's parent and deletes it, so view_ stays valid as long as the
    // delegate is used.
    explicit WrappingDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    // Hands the base class a rectangle of the width really available, so that it wraps the text
    // before measuring it. In a first column of 200 pixels with an indentation of 16, an item with
    // two ancestors under a decorated root keeps 200 - 3 * 16 = 152 pixels.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        int width = view_->header()->sectionSize(index.column());
        if (index.column() == 0) {
            // The first column's items stand indented by their depth, behind
            // the branch marks.
            int depth = view_->rootIsDecorated() ? 1 : 0;
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                ++depth;
            width -= depth * view_->indentation();
        }
        QStyleOptionViewItem wrapped = option;
        // Deep indentation can use up a narrow column, so the width is held at one pixel or more.
        wrapped.rect = QRect(0, 0, std::max(width, 1), 1);
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

private:
    QTreeView* view_;
};

} // namespace

ExplanationPanel::ExplanationPanel(QWidget* parent) : QDockWidget(tr("Pixel explanation"), parent) {
    setObjectName(QStringLiteral("explanationPanel"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    header = new QLabel;
    header->setObjectName(QStringLiteral("explanationHeader"));
    header->setWordWrap(true);
    header->setText(tr("Click a pixel of the traced image to see why it has its colour."));
    layout->addWidget(header);
    stepLabel = new QLabel;
    stepLabel->setObjectName(QStringLiteral("explanationStep"));
    stepLabel->setToolTip(tr("Page Down: the next step; Page Up: the step before; Home: the "
                             "primary ray alone; End: the whole tree"));
    layout->addWidget(stepLabel);
    list = new QTreeWidget;
    list->setObjectName(QStringLiteral("explanationTree"));
    list->setColumnCount(2);
    list->setHeaderLabels({tr("What"), tr("Value")});
    // Every number in full at any width: the values take the room the labels
    // leave and wrap within it, so nothing runs off the panel's edge.
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    // A stretched last section would override the widths that fitColumns sets for both columns.
    list->header()->setStretchLastSection(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setWordWrap(true);
    list->setUniformRowHeights(false);
    list->setItemDelegate(new WrappingDelegate(list));
    // Deep trees keep room for their labels in a narrow panel.
    list->setIndentation(std::max(10, list->fontMetrics().height()));
    // Two objects are watched for two reasons: the viewport's resize refits the columns, and the
    // list receives the copy key while it has the focus.
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    layout->addWidget(list);
    formulaLabel = new QLabel;
    formulaLabel->setObjectName(QStringLiteral("explanationFormula"));
    formulaLabel->setWordWrap(true);
    formulaLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(formulaLabel);
    // Must follow the list, whose context menu receives the actions, and come before the toolbar,
    // which takes them from exportActions and copyAct.
    createActions();
    auto* tools = new QToolBar;
    tools->setObjectName(QStringLiteral("explanationTools"));
    tools->setIconSize(QSize(16, 16));
    tools->addActions(exportActions);
    tools->addAction(copyAct);
    // Index 0 puts the toolbar above the header, although it is made last.
    layout->insertWidget(0, tools);
    setWidget(body);
    // The signal also passes the previous item, which the lambda drops; the new one is null when
    // the list is left without a current line.
    connect(list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { chosen(item); });
}

// Makes the export actions from a table, then the copy action, and shares the same objects between
// toolbar and context menu, so that enabling one acts in both places. They start disabled, since
// nothing is listed before showExplanation.
void ExplanationPanel::createActions() {
    const struct {
        const char* text;
        const char* tip;
        const char* name;
        Export what;
    } exports[] = {
        {"Diagram (SVG)...", "Save the tree drawn in the plane of the primary ray, for a slide",
         "exportDiagramAct", Export::Diagram},
        {"Preview (PNG)...", "Save the preview with the tree as it is drawn now",
         "exportPreviewAct", Export::Preview},
        {"JSON...", "Save the explanation with every number to 17 digits", "exportJsonAct",
         Export::Json},
    };
    for (const auto& e : exports) {
        auto* a = new QAction(tr(e.text), this);
        a->setToolTip(tr(e.tip));
        a->setObjectName(QLatin1String(e.name));
        // The kind is copied into the lambda because the table is gone by the time the action is
        // triggered.
        connect(a, &QAction::triggered, this,
                [this, what = e.what] { emit exportRequested(what); });
        exportActions << a;
    }
    copyAct = new QAction(tr("Copy"), this);
    copyAct->setObjectName(QStringLiteral("copyExplanationAct"));
    copyAct->setToolTip(tr("Copy the explanation's text (Ctrl+C)"));
    copyAct->setShortcut(QKeySequence::Copy);
    // The shortcut holds only while the panel or a widget inside it has the focus, so Ctrl+C keeps
    // its own meaning elsewhere in the window.
    copyAct->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copyAct);
    connect(copyAct, &QAction::triggered, this, &ExplanationPanel::copyText);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->addActions(exportActions);
    list->addAction(copyAct);
    for (QAction* a : exportActions + QList<QAction*>{copyAct})
        a->setEnabled(false);
}

void ExplanationPanel::showExplanation(const PixelExplanation& e, std::optional<QRgb> reference) {
    list->clear();
    shown = &e;
    referenceColour = reference;
    formulaLabel->clear();
    for (QAction* a : exportActions + QList<QAction*>{copyAct})
        a->setEnabled(true);
    // A temporary is enough for the opening label; the steps a lecture moves through are kept by
    // the stepper.
    stepLabel->setText(QString::fromStdString(ExplanationSteps(e).label()));
    header->setText(headerText());
    // The lines of the text explanation, each under the last line one level
    // shallower; the two pixel lines are in the header already.
    std::vector<QTreeWidgetItem*> open;
    const std::vector<ExplanationLine> lines = explanationLines(e);
    for (std::size_t k = 2; k < lines.size(); ++k) {
        const ExplanationLine& line = lines[k];
        // open[i] holds the latest item at depth i, so a line of indent 2 goes under open[1].
        // Indent 0, or one deeper than the stack reaches, gives a top-level item.
        QTreeWidgetItem* parent = line.indent > 0 && std::size_t(line.indent) <= open.size()
                                      ? open[line.indent - 1]
                                      : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(list);
        item->setText(0, QString::fromStdString(line.label));
        item->setText(1, QString::fromStdString(line.value));
        item->setToolTip(1, item->text(1));
        // The address is stored as an integer; chosen casts it back, and the searches below
        // compare the integers.
        item->setData(0, kRayRole, QVariant::fromValue(quintptr(line.ray)));
        item->setData(0, kLightRole, line.light);
        item->setData(0, kHeadRole, line.head);
        item->setData(0, kFormulaRole, line.formula);
        if (line.head && line.light < 0) // a ray's own line
            item->setIcon(0, swatch(RayTreeOverlay::colour(drawnKind(*line.ray))));
        else if (line.head)
            item->setIcon(
                0, swatch(RayTreeOverlay::colour(line.ray->lights[std::size_t(line.light)].blocked
                                                     ? RayTreeOverlay::Kind::ShadowBlocked
                                                     : RayTreeOverlay::Kind::ShadowLit)));
        // Cuts the stack to this line's depth before adding it: with A, B and C open at depths 0,
        // 1 and 2, a line D of indent 1 leaves A and D. A skipped level is filled with null, and a
        // line that looks for its parent there becomes top-level.
        open.resize(std::size_t(line.indent));
        open.push_back(item);
    }
    // Every ray open, the numbers of lights closed: the tree's shape at a glance.
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        (*it)->setExpanded((*it)->data(0, kLightRole).toInt() < 0);
    // Comes after the unfolding, because the label column's width is measured on the items as they
    // are laid out.
    fitColumns();
    // show reopens a panel that was closed; raise brings it to the front where it shares its place
    // with other docks as a tab.
    show();
    raise();
}

// Shares out the viewport's width. With 410 pixels and a share of 0.55 the labels get at most 184:
// a widest label of 120 leaves 290 to the values, while one of 300 is held to 184, wraps, and
// leaves 226. The cast to the base class is needed because QTreeView makes sizeHintForColumn
// protected.
void ExplanationPanel::fitColumns() {
    const int room = list->viewport()->width();
    // The labels as wide as the widest, unless that leaves the values less
    // than kValueShare of the room; then they wrap too.
    const int widest = static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(0);
    const int labels = std::min(widest, int(room * (1.0 - kValueShare)));
    QHeaderView* header = list->header();
    const int first = std::max(labels, header->minimumSectionSize());
    header->resizeSection(0, first);
    header->resizeSection(1, std::max(room - first, header->minimumSectionSize()));
    // Rows take the height their wrapped text needs at the new widths.
    list->doItemsLayout();
}

// The colour is stored even when nothing is listed, but the header is rebuilt only with an
// explanation at hand, since headerText reads it.
void ExplanationPanel::showReferenceColour(std::optional<QRgb> reference) {
    referenceColour = reference;
    if (shown)
        header->setText(headerText());
}

// Dereferences shown without a test: callers set or check it first.
QString ExplanationPanel::headerText() const {
    const PixelExplanation& e = *shown;
    const QColor c(e.rgb8[0], e.rgb8[1], e.rgb8[2]);
    // Each arg fills the lowest-numbered marker left, in every place it occurs, so the calls have
    // to stay in the order of the numbers.
    QString text = tr("Pixel %1,%2 (column %1, row %2 from the top): "
                      "<span style=\"background:%3\">&nbsp;&nbsp;&nbsp;&nbsp;</span> %4 %5 %6")
                       .arg(e.column)
                       .arg(e.row)
                       .arg(c.name())
                       .arg(e.rgb8[0])
                       .arg(e.rgb8[1])
                       .arg(e.rgb8[2]);
    if (!referenceColour)
        return text;
    const QRgb r = *referenceColour;
    // The largest distance of the three channels: 200 100 50 against a reference of 190 130 50
    // gives the maximum of 10, 30 and 0, which is 30.
    const int difference = std::max({std::abs(qRed(r) - e.rgb8[0]), std::abs(qGreen(r) - e.rgb8[1]),
                                     std::abs(qBlue(r) - e.rgb8[2])});
    // This part gets its own arguments before it is joined on, so its markers can start again at
    // %1.
    return text + tr("; reference <span style=\"background:%1\">&nbsp;&nbsp;&nbsp;&nbsp;</span> "
                     "%2 %3 %4, largest difference %5")
                      .arg(QColor(r).name())
                      .arg(qRed(r))
                      .arg(qGreen(r))
                      .arg(qBlue(r))
                      .arg(difference);
}

// The counterpart of showExplanation. Afterwards no item holds a ray's address and shown is null,
// so copyText does nothing and showReferenceColour leaves the header alone.
void ExplanationPanel::clear() {
    list->clear();
    shown = nullptr;
    referenceColour.reset();
    stepLabel->clear();
    formulaLabel->clear();
    for (QAction* a : exportActions + QList<QAction*>{copyAct})
        a->setEnabled(false);
    header->setText(tr("Click a pixel of the traced image to see why it has its colour."));
}

void ExplanationPanel::chosen(QTreeWidgetItem* item) {
    if (!item) {
        formulaLabel->clear();
        emit rayChosen(nullptr, -1);
        return;
    }
    const auto* ray =
        reinterpret_cast<const ExplainedRay*>(item->data(0, kRayRole).value<quintptr>());
    const int light = item->data(0, kLightRole).toInt();
    showFormulas(ray, light);
    emit rayChosen(ray, light);
}

// Searches the whole list instead of the chosen line's children, so each line about the same ray
// and light yields the same formulas, however deep it stands. The light has to match too, which
// keeps the formulas of shadow rays out of the ray's own.
void ExplanationPanel::showFormulas(const ExplainedRay* ray, int light) {
    QStringList lines;
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        if (item->data(0, kFormulaRole).toBool() &&
            item->data(0, kRayRole).value<quintptr>() == quintptr(ray) &&
            item->data(0, kLightRole).toInt() == light)
            lines << item->text(0) + QStringLiteral(": ") + item->text(1);
    }
    formulaLabel->setText(lines.join(QLatin1Char('\n')));
}

// Finds the step's line by its head flag, ray and light. Making it current runs chosen, so the
// formulas and the rayChosen signal follow without a call from here.
void ExplanationPanel::showStep(const ExplanationSteps& steps) {
    stepLabel->setText(QString::fromStdString(steps.label()));
    // current() counts the steps revealed, so the current one has the index one lower: with 3
    // revealed it is at(2). With 0 there is no line to choose and only the label changes.
    if (steps.current() == 0)
        return;
    const ExplanationSteps::Step& step = steps.at(steps.current() - 1);
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!item->data(0, kHeadRole).toBool() ||
            item->data(0, kRayRole).value<quintptr>() != quintptr(step.ray) ||
            item->data(0, kLightRole).toInt() != step.light)
            continue;
        // Starts at the line itself, so its numbers unfold, and goes up to the root, since one
        // closed ancestor would keep it out of sight.
        for (QTreeWidgetItem* up = item; up; up = up->parent())
            up->setExpanded(true);
        list->setCurrentItem(item);
        list->scrollToItem(item);
        return;
    }
}

QString ExplanationPanel::stepText() const {
    return stepLabel->text();
}

QString ExplanationPanel::formulaText() const {
    return formulaLabel->text();
}

// Makes the text from the explanation, not from the list, so folding and choosing lines have no
// effect on what is copied.
void ExplanationPanel::copyText() const {
    if (shown)
        QApplication::clipboard()->setText(QString::fromStdString(explanationText(*shown)));
}

bool ExplanationPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == list &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // Taken here, before the list would copy its current line alone.
        event->accept();
        // The key arrives twice: as ShortcutOverride, where accepting it claims it ahead of the
        // shortcuts, and then as KeyPress. Copying on the second alone fills the clipboard once.
        if (event->type() == QEvent::KeyPress)
            copyText();
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}
