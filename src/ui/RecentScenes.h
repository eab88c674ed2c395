#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;
class SettingsStore;

/// The "Recent Scenes" menu: the scene files read last, newest first, at most
/// kMaxEntries, kept in the settings store so they outlive the program.
/// Choosing an entry asks for that file to be opened; a file that fails to read
/// leaves the list.
class RecentScenes : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 8;

    /// Reads the list from `store`, which outlives this.
    RecentScenes(SettingsStore& store, QWidget* parent);

    QMenu* menu() const { return entries; }
    QStringList files() const { return paths; }
    /// `path` has been read (`ok`) or has failed to read.
    void noteRead(const QString& path, bool ok);

signals:
    void chosen(const QString& path);

private:
    void updateMenu();

    SettingsStore& store;
    QMenu* entries = nullptr;
    QList<QAction*> actions;
    QStringList paths;
};
