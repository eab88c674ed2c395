/*
 * Shows text read-only with a painted column of line numbers, one highlighted line and coloured
 * marks. Lines and columns count from 1 at the interface; position() turns them into offsets in
 * the document, and the marks and goTo() rely on it. marks_ and currentLine_ are kept apart, but
 * applyMarks() builds the highlights from both, so a change to either must be followed by a call
 * to it. The gutter is a child widget that leaves its painting to the view.
 */
#include "ui/SourceView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

/// The strip left of the text where the line numbers are painted.
class SourceView::Gutter : public QWidget {
public:
    // As a child of the view it is deleted with it, so view_ stays valid for as long as the gutter
    // can be painted.
    explicit Gutter(SourceView* view) : QWidget(view), view_(view) {}
    QSize sizeHint() const override { return QSize(view_->gutterWidth(), 0); }

protected:
    // The view does the painting because firstVisibleBlock() and the block geometry are protected
    // members of QPlainTextEdit.
    void paintEvent(QPaintEvent* event) override { view_->paintGutter(event); }

private:
    SourceView* view_;
};

namespace {
// The colour of the line goTo went to.
const QColor kCurrentLine(255, 236, 179);
} // namespace

SourceView::SourceView(QWidget* parent) : QPlainTextEdit(parent), gutter_(new Gutter(this)) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The cursor shows where goTo went, though nothing can be typed.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The margin keeps the text clear of the numbers and must grow with them, for example when the
    // line count goes from 99 to 100.
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, &SourceView::updateGutter);
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

int SourceView::gutterWidth() const {
    int digits = 1;
    // One more digit for each division by ten: 1000 goes to 100, 10 and 1, three steps, so four
    // digits.
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

QSize SourceView::sizeHint() const {
    // Seventy characters, the gutter and the frame: most lines of a scene file.
    constexpr int kColumns = 70;
    return QSize(gutterWidth() + kColumns * fontMetrics().horizontalAdvance(QLatin1Char('M')) +
                     2 * frameWidth() + verticalScrollBar()->sizeHint().width(),
                 QPlainTextEdit::sizeHint().height());
}

void SourceView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    // No layout manages the gutter; it is placed by hand over the left margin that
    // setViewportMargins() keeps free.
    gutter_->setGeometry(QRect(r.left(), r.top(), gutterWidth(), r.height()));
}

void SourceView::updateGutter(const QRect& rect, int dy) {
    // A scroll moves the numbers already painted and repaints only the strip that comes into view;
    // without one, just the part beside the changed text is redrawn.
    if (dy)
        gutter_->scroll(0, dy);
    else
        gutter_->update(0, rect.y(), gutter_->width(), rect.height());
}

void SourceView::paintGutter(QPaintEvent* event) {
    QPainter painter(gutter_);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    QTextBlock block = firstVisibleBlock();
    // contentOffset() turns document coordinates into those of the viewport, whose top is level
    // with the gutter's. The loop then adds up block heights and stops below the area to be
    // painted.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top()) {
            const int line = block.blockNumber() + 1;
            painter.setPen(line == currentLine_ ? palette().color(QPalette::Text)
                                                : palette().color(QPalette::PlaceholderText));
            painter.drawText(0, top, gutter_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(line));
        }
        top += height;
        block = block.next();
    }
}

int SourceView::position(int line, int column) const {
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return -1;
    // Columns count characters; the text counts UTF-16 units, two for a
    // character beyond the first plane.
    const QString text = block.text();
    int at = 0;
    // A column beyond the line stops at its end. Take an "a", a character of two units and a "b":
    // column 3 steps by 1 and then by 2, to offset 3, where the "b" stands.
    for (int c = 1; c < column && at < text.size(); ++c)
        at += text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return block.position() + at;
}

int SourceView::characterColumn(int line, int byteColumn) const {
    const QString text = document()->findBlockByNumber(line - 1).text();
    int column = 1, bytes = 1, at = 0;
    // Adds up the length each character has in UTF-8 until the byte column is reached. In "éx",
    // byte column 3 gives column 2, as "é" takes two bytes. A byte column inside a character gives
    // the column after it, and one past the line's end stops one past its last character.
    while (at < text.size() && bytes < byteColumn) {
        const char16_t c = text.at(at).unicode();
        const bool pair = QChar::isHighSurrogate(c) && at + 1 < text.size();
        bytes += pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        at += pair ? 2 : 1;
        ++column;
    }
    return column;
}

void SourceView::setMarks(const std::vector<Mark>& marks) {
    marks_ = marks;
    applyMarks();
}

void SourceView::applyMarks() {
    QList<QTextEdit::ExtraSelection> selections;
    if (currentLine_ > 0) {
        QTextEdit::ExtraSelection line;
        line.format.setBackground(kCurrentLine);
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = QTextCursor(document()->findBlockByNumber(currentLine_ - 1));
        selections << line;
    }
    for (const Mark& m : marks_) {
        const int from = position(m.line, m.column), to = position(m.endLine, m.endColumn);
        // A mark whose first line does not exist is skipped; if only its last line is missing, it
        // runs to the end of the text. characterCount() includes the final paragraph separator,
        // hence the 1 taken off below.
        if (from < 0)
            continue;
        QTextEdit::ExtraSelection s;
        s.format.setBackground(m.colour);
        s.cursor = QTextCursor(document());
        s.cursor.setPosition(from);
        s.cursor.setPosition(to < 0 ? document()->characterCount() - 1 : to,
                             QTextCursor::KeepAnchor);
        selections << s;
    }
    setExtraSelections(selections);
}

void SourceView::goTo(int line, int column) {
    const int lines = blockCount();
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp()
    // does not allow.
    line = std::clamp(line, 1, std::max(lines, 1));
    const int at = position(line, std::max(column, 1));
    QTextCursor cursor(document());
    cursor.setPosition(std::max(at, 0));
    setTextCursor(cursor);
    // Set before applyMarks(), which reads it to colour the line.
    currentLine_ = line;
    applyMarks();
    // The line in the middle of the view, not at its edge.
    const int visible = std::max(1, viewport()->height() / std::max(1, fontMetrics().height()));
    verticalScrollBar()->setValue(std::max(0, line - 1 - visible / 2));
    // The current line's number has a colour of its own, so the old and the new one must both be
    // repainted even when nothing scrolled.
    gutter_->update();
}
