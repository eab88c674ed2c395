/*
 * Turns the messages of an open into list items that carry their place as item data, and sends
 * that place out as placeChosen on a double click. showMessages() starts the list over, which also
 * drops a trace's warning; showTraceWarning() touches just the items marked with kTraceWarningRole
 * and leaves the rest in order. Both bring the panel into view when there is something to report.
 */
#include "ui/MessagesPanel.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStyle>

namespace {
// Where an item keeps the place its message is about.
constexpr int kFileRole = Qt::UserRole;
constexpr int kLineRole = Qt::UserRole + 1;
constexpr int kColumnRole = Qt::UserRole + 2;
// Marks the item of a trace's warning apart from the open's messages.
constexpr int kTraceWarningRole = Qt::UserRole + 3;
} // namespace

MessagesPanel::MessagesPanel(QWidget* parent) : QDockWidget(tr("Messages"), parent) {
    setObjectName(QStringLiteral("messagesPanel"));
    list = new QListWidget;
    list->setObjectName(QStringLiteral("messagesList"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setIconSize(QSize(16, 16));
    // Long messages wrap rather than run off to the right.
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
    setWidget(list);
    // A trace's warning and the line for a read without warnings hold no file data, which reads
    // back as an empty string, so a double click on them does nothing.
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString file = item->data(kFileRole).toString();
        if (!file.isEmpty())
            emit placeChosen(file, item->data(kLineRole).toInt(), item->data(kColumnRole).toInt());
    });
}

void MessagesPanel::showMessages(const QString& scene, const std::vector<Message>& messages) {
    list->clear();
    for (const Message& m : messages) {
        QStyle::StandardPixmap icon;
        switch (m.kind) {
        case Message::Kind::Report:
            icon = QStyle::SP_MessageBoxCritical;
            break;
        case Message::Kind::Warning:
            icon = QStyle::SP_MessageBoxWarning;
            break;
        case Message::Kind::Note:
            icon = QStyle::SP_MessageBoxInformation;
            break;
        default:
            // Progress and mesh summaries stay on the console.
            continue;
        }
        auto* item =
            new QListWidgetItem(style()->standardIcon(icon), QString::fromStdString(m.located()));
        item->setToolTip(item->text());
        // The path is decoded as a file name, in the encoding of the file system, while the text
        // shown is taken as UTF-8.
        item->setData(kFileRole, QFile::decodeName(QByteArray::fromStdString(m.file)));
        item->setData(kLineRole, int(m.line));
        item->setData(kColumnRole, m.column);
        list->addItem(item);
    }
    // An empty list means no message was of a listed kind. The panel then gets its one line but is
    // not brought up.
    if (list->count() == 0) {
        list->addItem(tr("%1: read without warnings").arg(QFileInfo(scene).fileName()));
        return;
    }
    show();
    raise();
}

void MessagesPanel::showTraceWarning(const QString& text) {
    // Runs backwards because taking an item moves the later ones up a row. takeItem() gives up the
    // list's ownership, hence the delete.
    for (int k = list->count() - 1; k >= 0; --k)
        if (list->item(k)->data(kTraceWarningRole).toBool())
            delete list->takeItem(k);
    if (text.isEmpty())
        return;
    auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_MessageBoxWarning), text);
    item->setToolTip(text);
    item->setData(kTraceWarningRole, true);
    list->addItem(item);
    list->scrollToItem(item);
    show();
    raise();
}

QStringList MessagesPanel::lines() const {
    QStringList out;
    for (int k = 0; k < list->count(); ++k)
        out << list->item(k)->text();
    return out;
}
