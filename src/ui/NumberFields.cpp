/*
 * Takes a row of typed numbers as a whole: commit() compares the fields with the texts last put
 * there by show() or clear(), parses them, runs the row's check and emits taken() if nothing
 * objects. A refusal goes to the label under the fields and leaves the typed text alone. pick()
 * writes the dialog's colour into the fields and ends in the same commit(). The label serves
 * refusals and the explanation of a lock alike, and locked_ tells which of the two it holds.
 */
#include "ui/NumberFields.h"

#include "io/ValueText.h"

#include <QApplication>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

NumberFields::NumberFields(const QString& name, int count, bool colour, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* layout = new QHBoxLayout;
    column->addLayout(layout);
    for (int k = 0; k < count; ++k) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name + QString::number(k));
        edit->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0.000")));
        // Return takes the row's values; so does leaving the row, but not a
        // step from one of its fields to the next.
        connect(edit, &QLineEdit::returnPressed, this, &NumberFields::commit);
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            // Asked from the event loop, once the focus has settled. The picker is a child of the
            // row too, so stepping to it does not commit; no focus widget at all counts as having
            // left.
            QTimer::singleShot(0, this, [this] {
                if (!isAncestorOf(QApplication::focusWidget()))
                    commit();
            });
        });
        layout->addWidget(edit, 1);
        fields_.push_back(edit);
    }
    if (colour) {
        picker_ = new QToolButton;
        picker_->setObjectName(name + QStringLiteral("Picker"));
        picker_->setText(tr("Colour..."));
        picker_->setToolTip(tr("Choose the colour in a dialog"));
        connect(picker_, &QToolButton::clicked, this, &NumberFields::pick);
        layout->addWidget(picker_);
    }
    reason_ = new QLabel;
    reason_->setObjectName(name + QStringLiteral("Reason"));
    reason_->setStyleSheet(QStringLiteral("color: #b00020"));
    reason_->setWordWrap(true);
    reason_->hide();
    // Under the fields, where a reason of any length has room.
    column->addWidget(reason_);
}

void NumberFields::setReason(const QString& text) {
    reason_->setText(text);
    reason_->setVisible(!text.isEmpty());
}

// Writes `value` on success only and `why` on failure only.
bool NumberFields::parse(const QString& text, double& value, QString& why) {
    bool ok = false;
    // The C notation whatever the locale, as the scene file's.
    const double read = text.trimmed().toDouble(&ok);
    if (!ok || std::isnan(read)) {
        why = tr("'%1' is not a number").arg(text.trimmed());
        return false;
    }
    // 1e39 reads well as a double but is past a float's largest value, about 3.4e38, and turns
    // infinite here; a typed "inf" is refused the same way.
    const float f = float(read);
    if (!std::isfinite(f)) {
        why = tr("%1 is beyond the numbers a scene file holds").arg(text.trimmed());
        return false;
    }
    value = double(f);
    return true;
}

// Values beyond the number of fields are not displayed, though shown_ keeps them.
void NumberFields::show(const std::vector<double>& values) {
    shown_ = values;
    shownTexts_.clear();
    for (std::size_t k = 0; k < fields_.size() && k < values.size(); ++k) {
        fields_[k]->setText(QString::fromStdString(ValueText::number(values[k])));
        shownTexts_.push_back(fields_[k]->text());
    }
    // Under a lock the label holds the lock's explanation, which new values must not wipe.
    if (!locked_)
        setReason(QString());
}

// The empty texts are recorded as shown, so leaving an untouched empty row is no change rather
// than a refused number. With shown_ empty, pick() does nothing.
void NumberFields::clear() {
    shown_.clear();
    shownTexts_.clear();
    for (QLineEdit* e : fields_) {
        e->clear();
        shownTexts_.push_back(QString());
    }
    setReason(QString());
}

void NumberFields::lock(const QString& why) {
    locked_ = !why.isEmpty();
    for (QLineEdit* e : fields_)
        e->setReadOnly(locked_);
    if (picker_)
        picker_->setEnabled(!locked_);
    // Red is for refusals; the explanation of a lock appears in the ordinary text colour.
    reason_->setStyleSheet(locked_ ? QString() : QStringLiteral("color: #b00020"));
    setReason(why);
}

QString NumberFields::reason() const {
    return locked_ ? QString() : reason_->text();
}

void NumberFields::commit() {
    if (locked_)
        return;
    // Leaving a field as it was shown changes nothing, also where the value
    // shown is no float (a turned plane's normal).
    bool asShown = shownTexts_.size() == fields_.size();
    for (std::size_t k = 0; asShown && k < fields_.size(); ++k)
        asShown = fields_[k]->text() == shownTexts_[k];
    if (asShown) {
        setReason(QString());
        return;
    }
    // Parsed into a local row first, so one bad field holds back the others; the first one that
    // fails gives the reason.
    std::vector<double> values(fields_.size());
    QString why;
    for (std::size_t k = 0; k < fields_.size(); ++k)
        if (!parse(fields_[k]->text(), values[k], why)) {
            setReason(why);
            return;
        }
    if (check_)
        why = check_(values);
    // Set before the return either way: an empty `why` clears the reason of an earlier refusal.
    setReason(why);
    if (!why.isEmpty())
        return;
    emit taken(values);
}

void NumberFields::pick() {
    if (fields_.size() != 3 || shown_.size() != 3)
        return;
    // Light colours may exceed 1: the dialog shows the hue, and the intensity
    // stays as it was.
    const double top = std::max({shown_[0], shown_[1], shown_[2], 1.0});
    // Shown 2, 1, 0.5 gives a top of 2 and channels 255, 128, 64; white chosen in the dialog then
    // comes back as 2, 2, 2. The clamp takes negative values to 0.
    const auto channel = [&](double v) {
        return std::clamp(int(std::lround(v / top * 255.0)), 0, 255);
    };
    const QColor chosen =
        QColorDialog::getColor(QColor(channel(shown_[0]), channel(shown_[1]), channel(shown_[2])),
                               this, tr("Choose a Colour"));
    // A cancelled dialog returns an invalid colour.
    if (!chosen.isValid())
        return;
    const double rgb[3] = {chosen.redF(), chosen.greenF(), chosen.blueF()};
    for (int k = 0; k < 3; ++k)
        fields_[std::size_t(k)]->setText(QString::fromStdString(ValueText::number(rgb[k] * top)));
    commit();
}
