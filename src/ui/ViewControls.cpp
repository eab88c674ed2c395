#include "ui/ViewControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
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
    viewScaleLabel = new QLabel;
    viewScaleLabel->setObjectName(QStringLiteral("viewScaleLabel"));
    viewScaleLabel->setWordWrap(true);
    viewScaleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a legend from the start, so that the first one does not move
    // the window's layout.
    viewScaleLabel->setMinimumHeight(2 * viewScaleLabel->fontMetrics().lineSpacing());

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("View:")));
    row->addWidget(viewComboBox);
    row->addStretch(1);
    auto* column = new QVBoxLayout;
    column->addLayout(row);
    column->addWidget(viewScaleLabel);
    setLayout(column);

    connect(viewComboBox, &QComboBox::activated, this, [this](int index) {
        emit viewChosen(RenderView(viewComboBox->itemData(index).toInt()));
    });
}

RenderView ViewControls::view() const {
    return RenderView(viewComboBox->currentData().toInt());
}

QString ViewControls::scaleText() const {
    return viewScaleLabel->text();
}

void ViewControls::showScale(const QString& legend) {
    viewScaleLabel->setText(legend);
}
