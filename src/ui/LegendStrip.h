#pragma once

#include <QWidget>

class Legend;
class LegendWidget;

/// The legends under the two pictures: the key to the structure's levels
/// under the preview, what the traced image's colours stand for under the
/// image. Out of view while both are empty, so the window without a
/// false-colour view or a structure looks as it always did.
class LegendStrip : public QWidget {
    Q_OBJECT

public:
    explicit LegendStrip(QWidget* parent = nullptr);

    LegendWidget* structureKey() const { return structure; }
    LegendWidget* imageLegend() const { return image; }

    /// While on, the strip keeps its room even with both legends empty, so
    /// that a legend that comes and goes (the difference from a reference
    /// image, say) moves nothing around it.
    void setKeepRoom(bool on);

public slots:
    void showStructureKey(const Legend& legend);
    void showImageLegend(const Legend& legend);

private:
    void showIfAny();

    bool keepRoom = false;

    LegendWidget* structure = nullptr;
    LegendWidget* image = nullptr;
};
