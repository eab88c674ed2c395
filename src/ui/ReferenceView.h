#pragma once

#include "render/ImageComparison.h"
#include "render/Legend.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;

/// A reference image held beside the traced one, as a student holds another
/// tracer's picture against this one: the image view then shows the traced
/// image, the reference, where the two differ (the picture and the legend of
/// rtrender --compare --diff-image) or a swipe, the traced image left of a
/// divider and the reference right of it. The figures and the difference
/// always describe the traced image as it stands, so they follow a trace as
/// it fills the image in. While no reference is held nothing here draws,
/// computes or changes what the view does.
class ReferenceView : public QObject {
    Q_OBJECT

public:
    enum class Mode { Traced, Reference, Difference, Swipe };

    /// Why an image was not taken: a first line, then what can be done about
    /// it (may be empty). Empty when the image was taken.
    struct Refusal {
        QString text;
        QString detail;
        bool isEmpty() const { return text.isEmpty(); }
    };

    explicit ReferenceView(QObject* parent = nullptr);

    /// Reads the image file at `path` (its bytes tell the format, not its
    /// name) and holds it as the reference when it is `traced`'s size;
    /// otherwise keeps what it held and says why not, naming both sizes or
    /// the reader's cause. A new reference is swiped at its middle.
    Refusal load(const QString& path, const QImage& traced);
    /// Lets the reference go; the view shows the traced image again.
    void clear();
    bool hasReference() const { return !reference.isNull(); }
    /// The reference as compared and drawn: its 8-bit red, green and blue,
    /// alpha ignored (RGB32).
    const QImage& image() const { return reference; }
    /// The file it was read from, as given to load().
    QString path() const { return file; }

    Mode mode() const { return shown; }
    /// Any mode but Traced needs a reference; without one nothing changes.
    void setMode(Mode mode);

    /// The traced image has been made anew as a whole (an open, a new size, a
    /// trace begun or ended): compared again when it is still the reference's
    /// size, else the reference is let go and dropped() says why.
    void follow(const QImage& traced);

    /// How `traced` differs from the reference now, compared again only when
    /// the image has changed since (a trace writing its pixels changes it).
    /// Call only while a reference is held.
    const ImageComparison& figures(const QImage& traced);
    /// The figures of the last comparison in one line; empty without a reference.
    QString figuresText() const;
    /// What the difference's colours stand for, as rtrender --legend draws it.
    Legend legend() const { return compared.diffLegend(); }

    /// The reference's colour at image pixel (column, row); none without a
    /// reference or outside it.
    std::optional<QRgb> colourAt(int column, int row) const;

    /// Draws what the mode shows into `area` (where the view shows `traced`),
    /// stretched as the view stretches the traced image: each pixel a block.
    void paint(QPainter& painter, const QRect& area, const QImage& traced);

    /// The swipe's divider: image columns left of it show the traced image,
    /// the rest the reference. From 0 to the width.
    int divider() const { return dividerColumn; }
    void setDivider(int column);
    /// Whether widget position `pos` grabs the divider drawn in `area`
    /// (only while the swipe is shown).
    bool onDivider(const QPoint& pos, const QRect& area) const;
    /// A press at `pos`: true, and the divider follows the mouse until
    /// endDrag(), when it is on the divider.
    bool startDrag(const QPoint& pos, const QRect& area);
    /// The mouse at `pos` while dragging moves the divider there; false when
    /// not dragging.
    bool dragTo(const QPoint& pos, const QRect& area);
    /// True when a drag has ended.
    bool endDrag();
    bool isDragging() const { return dragging; }

    /// Widget pixels either side of the divider's line that still grab it.
    static constexpr int kGrabMargin = 6;

signals:
    /// What the view shows has changed: it draws again.
    void changed();
    /// A reference was taken or let go.
    void referenceChanged();
    void modeChanged(ReferenceView::Mode mode);
    /// The figures were computed again (a trace wrote pixels, say).
    void figuresChanged();
    /// The reference was let go because the traced image no longer has its
    /// size; `why` names both sizes.
    void dropped(const QString& why);

private:
    /// Compares `traced` again, whatever was compared before.
    void compare(const QImage& traced);
    /// The divider's line in widget coordinates.
    int dividerX(const QRect& area) const;

    QImage reference;
    QString file;
    Mode shown = Mode::Traced;
    int dividerColumn = 0;
    bool dragging = false;

    ImageComparison compared;
    qint64 comparedKey = 0; ///< the traced image's cacheKey when compared
    bool current = false;   ///< `compared` describes the image of comparedKey
    QImage difference;      ///< the diff image of `compared`, made when first drawn
    bool differenceMade = false;
};
