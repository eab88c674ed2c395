#include "ui/ViewControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

ViewControls::ViewControls(QWidget* parent) : QGroupBox(tr("See the work"), parent) {
    setObjectName(QStringLiteral("viewControls"));
    viewComboBox = new QComboBox;
    viewComboBox->setObjectName(QStringLiteral("viewComboBox"));
    for (RenderView v : kRenderViews) {
        QString name = QString::fromLatin1(renderViewName(v));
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
    structureDepthComboBox->setCurrentIndex(kInitialStructureDepth);
    structureDepthComboBox->setToolTip(
        tr("The levels drawn: the tree's boxes or the kd-tree's planes down to this depth, the "
           "root at 0, each level in its own colour"));
    legendLabel = new QLabel;
    legendLabel->setObjectName(QStringLiteral("viewLegendLabel"));
    legendLabel->setWordWrap(true);
    legendLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A line of room from the start, so that the first legend moves the
    // window's layout little.
    legendLabel->setMinimumHeight(legendLabel->fontMetrics().lineSpacing());

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("View:")));
    row->addWidget(viewComboBox);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Show structure:")));
    row->addWidget(showStructureCheckBox);
    row->addWidget(new QLabel(QStringLiteral("Depth:")));
    row->addWidget(structureDepthComboBox);
    row->addStretch(1);
    auto* column = new QVBoxLayout;
    column->addLayout(row);
    column->addWidget(legendLabel);
    setLayout(column);

    connect(viewComboBox, &QComboBox::activated, this, [this](int index) {
        emit viewChosen(RenderView(viewComboBox->itemData(index).toInt()));
    });
    connect(showStructureCheckBox, &QCheckBox::toggled, this, &ViewControls::structureShown);
    connect(structureDepthComboBox, &QComboBox::activated, this, [this](int index) {
        emit structureDepthChanged(structureDepthComboBox->itemData(index).toInt());
    });
}

RenderView ViewControls::view() const {
    return RenderView(viewComboBox->currentData().toInt());
}

void ViewControls::setView(RenderView v) {
    const int index = viewComboBox->findData(int(v));
    if (index >= 0)
        viewComboBox->setCurrentIndex(index);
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
    QStringList lines;
    for (const QString& line : {scale, structure})
        if (!line.isEmpty())
            lines << line;
    legendLabel->setText(lines.join(QLatin1Char('\n')));
}
