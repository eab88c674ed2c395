#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <functional>

/// While alive, watches for modal message boxes (the timing box, the save and
/// open warnings, the About box), records what each showed and closes it, so a
/// slot that runs one returns. Progress dialogs are left alone.
class MessageBoxCloser : public QObject {
public:
    struct Seen {
        QString title;
        QString text;
        QString informativeText;
        QList<QMessageBox::StandardButton> buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    MessageBoxCloser() {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(10);
    }

    const QList<Seen>& seen() const { return seen_; }
    /// Runs once for every box, before it is closed.
    std::function<void(QMessageBox*)> onBox;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        Seen s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.informativeText = box->informativeText();
        s.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            s.buttons.append(box->standardButton(b));
        seen_.append(s);
        if (onBox)
            onBox(box);
        box->done(0);
    }

    QTimer timer_;
    QList<Seen> seen_;
};
