#pragma once

#include "ui/SourceView.h"

#include <QDockWidget>
#include <QString>

class QLabel;
class ScenePlaces;
struct PixelExplanation;

/// The scene file beside the picture: its text read-only with line numbers
/// (SourceView). Clicking a pixel marks the element of the surface its primary
/// ray hit (for a mesh's triangle, the meshfile element) and the element of
/// its material; a material of a mesh's library has no element in the scene
/// file, which the panel says. A finding of the messages panel is shown at its
/// line and column, in the file it is about. Hidden until shown from the View
/// menu.
class SceneSourcePanel : public QDockWidget {
    Q_OBJECT

public:
    explicit SceneSourcePanel(QWidget* parent = nullptr);

    /// Shows the scene file at `path`, whose elements stand where `places`
    /// says (the scene document's, which must outlive the panel).
    void showScene(const QString& path, const ScenePlaces* places);
    /// Marks the elements of the surface and the material the primary ray of
    /// `explanation` hit, with the scene file shown.
    void showPixel(const PixelExplanation& explanation);
    /// The marks of a pixel go (a new trace, another scene).
    void clearPixel();
    /// Shows `file` (the scene file, or a mesh or library it names) with the
    /// cursor at `line`, `column` (in bytes, as findings count it), and brings
    /// the panel into view.
    void showPlace(const QString& file, int line, int column);

    SourceView* view() const { return view_; }
    /// What the marks stand for, or which file is shown at which place.
    QString note() const;
    /// The file shown; empty before any.
    QString shownFile() const { return shown_; }

    /// The colours of the surface's and the material's marks.
    static QColor surfaceColour();
    static QColor materialColour();

private:
    /// Loads `path` into the view, unless it is shown already.
    bool load(const QString& path);
    /// The mark of the element whose start tag is at line, column, up to the
    /// end of its end tag; false when no element starts there.
    bool elementMark(int line, int column, const QColor& colour, SourceView::Mark& mark) const;

    QLabel* note_ = nullptr;
    SourceView* view_ = nullptr;
    QString scene_;
    QString shown_;
    const ScenePlaces* places_ = nullptr;
};
