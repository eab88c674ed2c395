/*
 * Builds a row of view, structure and cost scale controls over a legend line, and reports choices
 * by signals. Each combo box entry carries its value as item data, which is what is read back and
 * sent. A typed cost scale passes through setCostScaleText, which accepts or refuses it, and
 * costScaleTaken holds the last accepted text. The legend is put together from two texts kept
 * apart, one for the scale and one for the structure, so that either can change alone.
 */
#include "ui/ViewControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStringList>
#include <QVBoxLayout>
#include <cmath>

ViewControls::ViewControls(QWidget* parent) : QGroupBox(tr("See the work"), parent) {
    setObjectName(QStringLiteral("viewControls"));
    viewComboBox = new QComboBox;
    viewComboBox->setObjectName(QStringLiteral("viewComboBox"));
    for (RenderView v : kRenderViews) {
        QString name = QString::fromLatin1(renderViewName(v));
        // The name must not be empty, as its first character is replaced in place.
        name[0] = name[0].toUpper();
        viewComboBox->addItem(name, int(v));
    }
    viewComboBox->setToolTip(tr("What the next trace shows: the shaded image, or false colours "
                                "of what the tracer did for each pixel"));
    // Like "Show rays:", a check box without text beside its label.
    showStructureCheckBox = new QCheckBox;
    showStructureCheckBox->setObjectName(QStringLiteral("showStructureCheckBox"));
    showStructureCheckBox->setToolTip(
        tr("Draws the chosen accelerator's structure over the preview, built from the scene "
           "as it stands"));
    structureDepthComboBox = new QComboBox;
    structureDepthComboBox->setObjectName(QStringLiteral("structureDepthComboBox"));
    for (int d = 0; d <= kMaxStructureDepth; ++d)
        structureDepthComboBox->addItem(QString::number(d), d);
    // This is an index, which equals the depth because the entries run up from 0.
    structureDepthComboBox->setCurrentIndex(kInitialStructureDepth);
    structureDepthComboBox->setToolTip(
        tr("The levels drawn: the tree's boxes or the kd-tree's planes down to this depth, the "
           "root at 0, each level in its own colour"));
    legendLabel = new QLabel;
    legendLabel->setObjectName(QStringLiteral("viewLegendLabel"));
    legendLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line, as high from the start as with a legend, and as wide as the
    // box gives it: a legend moves nothing in the window's layout.
    legendLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    legendLabel->setMinimumHeight(legendLabel->fontMetrics().lineSpacing());
    costScaleEdit = new QLineEdit;
    costScaleEdit->setObjectName(QStringLiteral("costScaleEdit"));
    costScaleEdit->setPlaceholderText(QStringLiteral("auto"));
    // As wide at most as the window's other fields.
    costScaleEdit->setMaximumWidth(200);
    costScaleEdit->setToolTip(
        tr("The cost at the top of the cost view's scale, the same for every accelerator, so "
           "that two can be compared on one scale; auto (or nothing) fits the scale to each "
           "image"));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("View:")));
    row->addWidget(viewComboBox);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Show structure:")));
    row->addWidget(showStructureCheckBox);
    row->addWidget(new QLabel(QStringLiteral("Depth:")));
    row->addWidget(structureDepthComboBox);
    // The cost scale only beside the cost view, so the row is as narrow as
    // it was for every other.
    costScaleLabel = new QLabel(QStringLiteral("Cost scale:"));
    row->addWidget(costScaleLabel);
    row->addWidget(costScaleEdit);
    row->addStretch(1);
    // Only now do both the label and the field exist, which this call shows or hides by the view
    // selected.
    showCostScale();
    auto* column = new QVBoxLayout;
    column->addLayout(row);
    column->addWidget(legendLabel);
    setLayout(column);

    // activated comes only from the user's choice, so setView does not set off viewChosen.
    connect(viewComboBox, &QComboBox::activated, this, [this](int index) {
        showCostScale();
        emit viewChosen(RenderView(viewComboBox->itemData(index).toInt()));
    });
    connect(showStructureCheckBox, &QCheckBox::toggled, this, &ViewControls::structureShown);
    connect(structureDepthComboBox, &QComboBox::activated, this, [this](int index) {
        emit structureDepthChanged(structureDepthComboBox->itemData(index).toInt());
    });
    // editingFinished comes on Return and again when the field loses focus; the comparison keeps
    // an unchanged text from being sent twice. A refused text gives way to the last accepted one.
    connect(costScaleEdit, &QLineEdit::editingFinished, this, [this] {
        if (costScaleEdit->text() != costScaleTaken && !setCostScaleText(costScaleEdit->text()))
            costScaleEdit->setText(costScaleTaken);
    });
}

// 0 stands for auto and -1 for a text to refuse: an empty text gives 0, "250" gives 250, and "0",
// "-3" and "inf" give -1.
double ViewControls::costScaleOf(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return 0.0;
    bool ok = false;
    // The C locale makes 1.5 read alike whatever the system's language.
    const double top = QLocale::c().toDouble(t, &ok);
    return ok && top > 0.0 && std::isfinite(top) ? top : -1.0;
}

QString ViewControls::costScaleText() const {
    return costScaleTaken;
}

bool ViewControls::setCostScaleText(const QString& text) {
    const double top = costScaleOf(text);
    if (top < 0.0) {
        emit refused(tr("Cost scale must be auto or a number above 0"));
        return false;
    }
    // Stored before the signal, so a slot that asks costScaleText gets the new text. setText does
    // not raise editingFinished, so the change does not come back here.
    costScaleTaken = text.trimmed();
    costScaleEdit->setText(costScaleTaken);
    emit costScaleChosen(top);
    return true;
}

RenderView ViewControls::view() const {
    return RenderView(viewComboBox->currentData().toInt());
}

void ViewControls::setView(RenderView v) {
    // findData gives -1 for a view that is not offered, and the choice then stays. showCostScale
    // is called by hand below, as setCurrentIndex does not raise activated.
    const int index = viewComboBox->findData(int(v));
    if (index >= 0)
        viewComboBox->setCurrentIndex(index);
    showCostScale();
}

void ViewControls::showCostScale() {
    const bool cost = view() == RenderView::Cost;
    costScaleLabel->setVisible(cost);
    costScaleEdit->setVisible(cost);
}

QString ViewControls::scaleText() const {
    return scale;
}

QString ViewControls::structureText() const {
    return structure;
}

void ViewControls::showScale(const QString& legend) {
    scale = legend;
    showLegend();
}

void ViewControls::showStructure(const QString& description) {
    structure = description;
    showLegend();
}

void ViewControls::showLegend() {
    // An empty part is left out, so one alone gets no separator. The label may be narrower than
    // its text; the tooltip holds it all, one part to a line.
    QStringList lines;
    for (const QString& line : {scale, structure})
        if (!line.isEmpty())
            lines << line;
    legendLabel->setText(lines.join(QStringLiteral("; ")));
    legendLabel->setToolTip(lines.join(QLatin1Char('\n')));
}
