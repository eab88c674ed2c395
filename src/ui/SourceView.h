#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <vector>

/// A text shown read-only with its line numbers in a gutter on the left, as
/// an editor shows a file: places are given as 1-based lines and columns
/// (characters, as the scene loader counts them), and stretches of it can be
/// marked, each in its own colour.
class SourceView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit SourceView(QWidget* parent = nullptr);

    /// A stretch of the text to mark: from line, column up to but not
    /// including endLine, endColumn.
    struct Mark {
        int line = 0, column = 0, endLine = 0, endColumn = 0;
        QColor colour;
    };
    void setMarks(const std::vector<Mark>& marks);
    const std::vector<Mark>& marks() const { return marks_; }

    /// The cursor at `line`, `column` (clamped to the text), that line in the
    /// middle of the view and marked as the current one.
    void goTo(int line, int column);

    /// The character position of `line`, `column` in the document; -1 for a
    /// line beyond the text.
    int position(int line, int column) const;
    /// The column in characters of the place `byteColumn` bytes of UTF-8 into
    /// `line` from 1, as findings count their columns.
    int characterColumn(int line, int byteColumn) const;

    /// The gutter's width for the text's number of lines.
    int gutterWidth() const;
    /// Wide enough for the usual line of a scene file.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Gutter;
    friend class Gutter;
    void paintGutter(QPaintEvent* event);
    void updateGutter(const QRect& rect, int dy);
    void applyMarks();

    Gutter* gutter_;
    std::vector<Mark> marks_;
    int currentLine_ = 0; ///< marked by goTo; 0 for none
};
