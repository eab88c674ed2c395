#include "ui/ViewControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* legendLabel(const char* name, int lines) {
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for the text from the start, so that the first one does not move
    // the window's layout.
    label->setMinimumHeight(lines * label->fontMetrics().lineSpacing());
    return label;
}

} // namespace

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
    viewScaleLabel = legendLabel("viewScaleLabel", 2);
    structureLabel = legendLabel("structureLabel", 2);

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
    column->addWidget(viewScaleLabel);
    column->addWidget(structureLabel);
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

QString ViewControls::scaleText() const {
    return viewScaleLabel->text();
}

QString ViewControls::structureText() const {
    return structureLabel->text();
}

void ViewControls::showScale(const QString& legend) {
    viewScaleLabel->setText(legend);
}

void ViewControls::showStructure(const QString& description) {
    structureLabel->setText(description);
}
