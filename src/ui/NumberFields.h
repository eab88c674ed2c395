#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;

/// A row of number fields for one value of the scene (a position: three, a
/// shininess: one), optionally with a colour picker, and beside them why the
/// last value typed was refused. A value is taken when a field is left or
/// Return is pressed: every field must hold a number as the scene file would
/// (finite, within single precision: the loader reads floats) and the check
/// the row was given must pass; otherwise the fields keep what was typed and
/// the reason shows, and nothing is taken.
class NumberFields : public QWidget {
    Q_OBJECT

public:
    /// Why `values` cannot be taken, or empty when they can.
    using Check = std::function<QString(const std::vector<double>& values)>;

    /// `count` fields named NAME0, NAME1, ... after `name`; a colour picker
    /// when `colour` (for three fields).
    NumberFields(const QString& name, int count, bool colour = false, QWidget* parent = nullptr);

    void setCheck(Check check) { check_ = std::move(check); }
    /// Shows `values` (as the shortest text that reads back to each) and
    /// clears the reason.
    void show(const std::vector<double>& values);
    /// Empty fields, as for nothing to edit.
    void clear();
    /// The fields are read only, with `why` shown in place of a reason
    /// (empty: they can be edited again).
    void lock(const QString& why);
    /// The reason shown now; empty when none.
    QString reason() const;
    QLineEdit* field(int k) const { return fields_[std::size_t(k)]; }
    int count() const { return int(fields_.size()); }
    QToolButton* picker() const { return picker_; }

    /// Parses a field's text as a number of the scene file; false with `why`.
    static bool parse(const QString& text, double& value, QString& why);

signals:
    /// Values that passed every check, one per field, each a float's value.
    void taken(const std::vector<double>& values);

private:
    void setReason(const QString& text);
    void commit();
    void pick();

    std::vector<QLineEdit*> fields_;
    QToolButton* picker_ = nullptr;
    QLabel* reason_ = nullptr;
    Check check_;
    std::vector<double> shown_;
    std::vector<QString> shownTexts_;
    bool locked_ = false;
};
