/*
 * Shows source text and ties it to what was traced: an explained pixel becomes coloured marks on
 * elements, a finding becomes a cursor position. Both paths go through load(), which replaces the
 * text only when another file is asked for and records it in shown_. showScene() must come first,
 * since showPixel() does nothing without scene_ and places_. The places give only where an element
 * starts; elementEnd() scans the text for its end.
 */
#include "ui/SceneSourcePanel.h"

#include "render/PixelExplanation.h"
#include "render/ScenePlaces.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringDecoder>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

/// Where the element starting at `from` (its '<') ends: after its end tag, or
/// after "/>"; -1 when the text holds no element there. Names match without
/// case, as the loader matches them; quoted values may hold '>'.
int elementEnd(const QString& text, int from) {
    if (from < 0 || from >= text.size() || text.at(from) != QLatin1Char('<'))
        return -1;
    int at = from + 1;
    while (at < text.size() && (text.at(at).isLetterOrNumber() || text.at(at) == QLatin1Char('_') ||
                                text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char(':')))
        ++at;
    const QString name = text.mid(from + 1, at - from - 1);
    if (name.isEmpty())
        return -1;
    // The end of a start tag; whether it closed itself.
    const auto tagEnd = [&](int i, bool& selfClosing) {
        // A null quote means outside a quoted value. In <a b="x>y"> the first '>' is passed over,
        // because quote still holds the '"' that opened the value.
        QChar quote;
        for (; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                // The character before is there to be read: the scan starts after '<' and a name
                // of at least one character.
                selfClosing = text.at(i - 1) == QLatin1Char('/');
                return i + 1;
            }
        }
        return -1;
    };
    bool selfClosing = false;
    int end = tagEnd(at, selfClosing);
    if (end < 0 || selfClosing)
        return end;
    // Inside: elements of the same name nest; the matching end tag ends it.
    for (int depth = 1; depth > 0;) {
        // Each round handles whichever comes first, a nested start or an end tag. For
        // <a><a/><a></a></a> the depth starts at 1, stays 1 at the self-closing element, rises to
        // 2 at the next, and the two end tags bring it to 0.
        const int open = text.indexOf(QLatin1Char('<') + name, end, Qt::CaseInsensitive);
        const int close = text.indexOf(QStringLiteral("</") + name, end, Qt::CaseInsensitive);
        // An element that is never closed runs to the end of the text, so it can still be marked
        // while the file is incomplete.
        if (close < 0)
            return text.size();
        if (open >= 0 && open < close) {
            bool nestedSelf = false;
            end = tagEnd(open + 1 + int(name.size()), nestedSelf);
            if (end < 0)
                return text.size();
            depth += nestedSelf ? 0 : 1;
            continue;
        }
        end = text.indexOf(QLatin1Char('>'), close);
        if (end < 0)
            return text.size();
        ++end;
        --depth;
    }
    return end;
}

QString surfaceName(const ExplainedRay::SurfaceId& s) {
    QString name = QStringLiteral("surface %1").arg(s.index);
    // A triangle index of 0 is a real triangle; only a negative one leaves the triangle out of the
    // name.
    if (!s.type.empty())
        name +=
            QStringLiteral(" (%1%2)")
                .arg(QString::fromStdString(s.type))
                .arg(s.triangle >= 0 ? QStringLiteral(", triangle %1").arg(s.triangle) : QString());
    return name;
}

} // namespace

SceneSourcePanel::SceneSourcePanel(QWidget* parent) : QDockWidget(tr("Scene source"), parent) {
    // QMainWindow::saveState() and restoreState() recognise a dock by its object name, so changing
    // the name loses the panel's remembered place.
    setObjectName(QStringLiteral("sceneSourcePanel"));
    // Made without a parent: setWidget() gives it to the dock, and the layout makes the label and
    // the view its children, so none of them is deleted by hand.
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    note_ = new QLabel(tr("Open a scene to see its file here."));
    note_->setObjectName(QStringLiteral("sceneSourceNote"));
    note_->setWordWrap(true);
    layout->addWidget(note_);
    view_ = new SourceView;
    view_->setObjectName(QStringLiteral("sceneSourceView"));
    layout->addWidget(view_);
    setWidget(body);
}

QColor SceneSourcePanel::surfaceColour() {
    return QColor(198, 239, 206);
}

QColor SceneSourcePanel::materialColour() {
    return QColor(204, 224, 255);
}

QString SceneSourcePanel::note() const {
    return note_->text();
}

bool SceneSourcePanel::load(const QString& name) {
    // The loader's messages name files as it was given them, relative or not.
    const QString path = QFileInfo(name).absoluteFilePath();
    // Keeps the text, the cursor and the marks as they are. A caller that needs the file read
    // again must clear shown_ first, as showScene() does.
    if (path == shown_)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // After a failure no old text stays under the new message, and the cleared shown_ makes
        // the next call try the file again. Callers return on false and so leave the reason
        // standing in the note.
        view_->setPlainText(QString());
        view_->setMarks({});
        shown_.clear();
        note_->setText(tr("%1 cannot be read: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A byte order mark tells UTF-16 and UTF-32 apart; else the file is
    // taken as UTF-8, as the loader reads it.
    QStringDecoder decode(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8),
                          QStringConverter::Flag::Stateless);
    view_->setPlainText(decode(bytes));
    // Marks are lines and columns of the former text and would colour unrelated places in this
    // one.
    view_->setMarks({});
    shown_ = path;
    return true;
}

void SceneSourcePanel::showScene(const QString& path, const ScenePlaces* places) {
    scene_ = path;
    places_ = places;
    shown_.clear(); // read anew: it may have changed since
    if (load(path))
        note_->setText(QFileInfo(path).fileName());
}

bool SceneSourcePanel::elementMark(int line, int column, const QColor& colour,
                                   SourceView::Mark& mark) const {
    const int from = view_->position(line, column);
    // A line that the text does not have gives -1 from position(), which elementEnd() answers with
    // -1 in turn, so one test covers both failures.
    const int to = elementEnd(view_->toPlainText(), from);
    if (to < 0)
        return false;
    const QTextBlock end = view_->document()->findBlock(to);
    // The end column is one past the last character: an element whose '>' is the tenth character
    // of its line ends at column 11.
    mark = {line, column, end.blockNumber() + 1, to - end.position() + 1, colour};
    return true;
}

void SceneSourcePanel::showPixel(const PixelExplanation& e) {
    // Loading the scene again matters after showPlace() has put a mesh or a library into the view:
    // the places are lines of the scene file only.
    if (scene_.isEmpty() || !places_ || !load(scene_))
        return;
    QString pixel = tr("Pixel %1,%2").arg(e.column).arg(e.row);
    if (!e.ray || !e.ray->hit) {
        view_->setMarks({});
        note_->setText(e.ray ? tr("%1: the primary ray hits nothing.").arg(pixel)
                             : tr("%1: nothing is traced at depth 0.").arg(pixel));
        return;
    }
    const ExplainedRay::Hit& hit = *e.ray->hit;
    std::vector<SourceView::Mark> marks;
    QStringList says;
    SourceView::Mark mark;
    // The sign is tested before the cast, as -1 would turn into a huge std::size_t. The material
    // below is treated alike.
    const ScenePlaces::Place s = hit.surface.index >= 0
                                     ? places_->surface(std::size_t(hit.surface.index))
                                     : ScenePlaces::Place();
    // elementMark() can fail even for a known place, when the text just read has no element there;
    // the pixel is then reported without a mark. It fills mark only on success, and push_back()
    // copies it, so one variable serves both elements.
    if (s.known() && elementMark(s.line, s.column, surfaceColour(), mark)) {
        marks.push_back(mark);
        says << tr("%1 hits %2, line %3").arg(pixel, surfaceName(hit.surface)).arg(s.line);
    } else {
        says << tr("%1 hits a surface no element of this file made").arg(pixel);
    }
    const ScenePlaces::Place m =
        hit.material >= 0 ? places_->material(std::size_t(hit.material)) : ScenePlaces::Place();
    if (m.known() && elementMark(m.line, m.column, materialColour(), mark)) {
        marks.push_back(mark);
        says << tr("material %1, line %2").arg(hit.material).arg(m.line);
    } else if (hit.material >= 0) {
        says << tr("material %1 comes from a mesh's material library (MTL), not from this file")
                    .arg(hit.material);
    }
    view_->setMarks(marks);
    // The surface's mark is pushed first, so the view goes to the surface when it has one and to
    // the material otherwise.
    if (!marks.empty())
        view_->goTo(marks.front().line, marks.front().column);
    note_->setText(says.join(QStringLiteral("; ")) + QLatin1Char('.'));
}

void SceneSourcePanel::clearPixel() {
    view_->setMarks({});
}

void SceneSourcePanel::showPlace(const QString& file, int line, int column) {
    // An empty name stands for the scene file, which may itself be unset; then nothing is shown.
    const QString path = file.isEmpty() ? scene_ : file;
    if (path.isEmpty() || !load(path))
        return;
    // A finding counts its column in bytes, the view in characters.
    view_->goTo(line, column > 0 ? view_->characterColumn(line, column) : column);
    // Written after load(), which may have changed the note. A column of 0 or less means that only
    // the line is known and is left out; otherwise the column is given in bytes, as the caller
    // passed it.
    note_->setText(
        column > 0
            ? tr("%1, line %2, column %3").arg(QFileInfo(path).fileName()).arg(line).arg(column)
            : tr("%1, line %2").arg(QFileInfo(path).fileName()).arg(line));
    show();
    raise();
}
