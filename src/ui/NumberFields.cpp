#include "ui/NumberFields.h"

#include "io/ValueText.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>

NumberFields::NumberFields(const QString& name, int count, bool colour, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < count; ++k) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name + QString::number(k));
        edit->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0.0000000")));
        connect(edit, &QLineEdit::editingFinished, this, &NumberFields::commit);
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
    layout->addWidget(reason_, 2);
}

bool NumberFields::parse(const QString& text, double& value, QString& why) {
    bool ok = false;
    // The C notation whatever the locale, as the scene file's.
    const double read = text.trimmed().toDouble(&ok);
    if (!ok || std::isnan(read)) {
        why = tr("'%1' is not a number").arg(text.trimmed());
        return false;
    }
    const float f = float(read);
    if (!std::isfinite(f)) {
        why = tr("%1 is beyond the numbers a scene file holds").arg(text.trimmed());
        return false;
    }
    value = double(f);
    return true;
}

void NumberFields::show(const std::vector<double>& values) {
    shown_ = values;
    shownTexts_.clear();
    for (std::size_t k = 0; k < fields_.size() && k < values.size(); ++k) {
        fields_[k]->setText(QString::fromStdString(ValueText::number(values[k])));
        shownTexts_.push_back(fields_[k]->text());
    }
    if (!locked_)
        reason_->clear();
}

void NumberFields::lock(const QString& why) {
    locked_ = !why.isEmpty();
    for (QLineEdit* e : fields_)
        e->setReadOnly(locked_);
    if (picker_)
        picker_->setEnabled(!locked_);
    reason_->setStyleSheet(locked_ ? QString() : QStringLiteral("color: #b00020"));
    reason_->setText(why);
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
        reason_->clear();
        return;
    }
    std::vector<double> values(fields_.size());
    QString why;
    for (std::size_t k = 0; k < fields_.size(); ++k)
        if (!parse(fields_[k]->text(), values[k], why)) {
            reason_->setText(why);
            return;
        }
    if (check_)
        why = check_(values);
    reason_->setText(why);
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
    const auto channel = [&](double v) { return std::clamp(int(std::lround(v / top * 255.0)), 0, 255); };
    const QColor chosen =
        QColorDialog::getColor(QColor(channel(shown_[0]), channel(shown_[1]), channel(shown_[2])),
                               this, tr("Choose a Colour"));
    if (!chosen.isValid())
        return;
    const double rgb[3] = {chosen.redF(), chosen.greenF(), chosen.blueF()};
    for (int k = 0; k < 3; ++k)
        fields_[std::size_t(k)]->setText(
            QString::fromStdString(ValueText::number(rgb[k] * top)));
    commit();
}
