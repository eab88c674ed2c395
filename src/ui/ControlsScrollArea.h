#pragma once

#include <QScrollArea>

/// Holds the window's controls below the views: as tall as they need, as
/// they always were, but narrower when a panel beside the views asks for
/// the room, the controls then scrolling sideways. Without this the
/// controls' minimum width decides how wide a panel can open (a panel a
/// third of an 800-pixel window wide needs the controls in 530 pixels).
class ControlsScrollArea : public QScrollArea {
    Q_OBJECT

public:
    /// Takes `controls` as its widget.
    explicit ControlsScrollArea(QWidget* controls, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The least width the controls keep on screen.
    static constexpr int kLeastWidth = 120;

private:
    /// The controls' height, and the scroll bar's when it shows.
    int neededHeight(int controlsHeight) const;
};
