#pragma once

#include "io/Message.h"

#include <QDockWidget>
#include <QString>
#include <QStringList>
#include <vector>

class QListWidget;

/// What the last scene opened said, below the views: the loader's and the mesh
/// and material readers' warnings and notes, the scene check's findings
/// (unknown names with the nearest known one, planes lit from the far side, ...)
/// and the report of a file that could not be read, each with its place as
/// "file:line:column: what". Filled
/// anew after every open; it comes into view when an open has something to say.
/// The console keeps printing everything as before.
class MessagesPanel : public QDockWidget {
    Q_OBJECT

public:
    explicit MessagesPanel(QWidget* parent = nullptr);

    /// Lists the messages of opening `scene` that name a fault or a doubt.
    void showMessages(const QString& scene, const std::vector<Message>& messages);
    /// The warning of the trace about to run, after the open's messages in
    /// place of the last trace's; empty takes the last one away.
    void showTraceWarning(const QString& text);
    /// The lines listed now, in order.
    QStringList lines() const;
    QListWidget* messageList() const { return list; }

signals:
    /// A message was double-clicked: the place in `file` it is about (line 0:
    /// the whole file; column 0: the whole line).
    void placeChosen(const QString& file, int line, int column);

private:
    QListWidget* list = nullptr;
};
