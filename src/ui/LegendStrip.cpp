/*
 * Places two legends side by side in one strip, which re-decides its own visibility after every
 * change to either legend or to the keep-room setting.
 */
#include "ui/LegendStrip.h"

#include "render/Legend.h"
#include "ui/LegendWidget.h"

#include <QHBoxLayout>

LegendStrip::LegendStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("legendStrip"));
    // Created without a parent; adding them to the layout below makes the strip their owner.
    structure = new LegendWidget;
    structure->setObjectName(QStringLiteral("structureKey"));
    image = new LegendWidget;
    image->setObjectName(QStringLiteral("imageLegend"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each under its picture: the two share the width as the pictures do.
    layout->addWidget(structure, 1);
    layout->addWidget(image, 1);
    // Hidden explicitly, so showing the parent does not bring up an empty strip.
    hide();
}

void LegendStrip::showStructureKey(const Legend& legend) {
    structure->setLegend(legend);
    showIfAny();
}

void LegendStrip::showImageLegend(const Legend& legend) {
    image->setLegend(legend);
    showIfAny();
}

void LegendStrip::setKeepRoom(bool on) {
    keepRoom = on;
    showIfAny();
}

void LegendStrip::showIfAny() {
    // Reads both legends, so emptying one leaves the strip up while the other has entries.
    setVisible(keepRoom || !structure->legend().isEmpty() || !image->legend().isEmpty());
}
