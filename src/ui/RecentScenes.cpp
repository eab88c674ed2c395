/*
 * Keeps a fixed set of menu actions and rewrites their text, data and visibility from the path
 * list, instead of adding and removing actions. The constructor fills that list from the store;
 * noteRead() changes it, writes it back and refreshes the menu. A chosen action emits the full
 * path held in its data, since its text shows only the file name.
 */
#include "ui/RecentScenes.h"

#include "ui/SettingsStore.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

RecentScenes::RecentScenes(SettingsStore& s, QWidget* parent) : QObject(parent), store(s) {
    entries = new QMenu(tr("Recent Scenes"), parent);
    entries->setObjectName(QStringLiteral("recentMenu"));
    for (int k = 0; k < kMaxEntries; ++k) {
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("recentSceneAct"));
        connect(a, &QAction::triggered, this, [this, a] { emit chosen(a->data().toString()); });
        entries->addAction(a);
        actions.append(a);
    }
    paths = store.recentScenes().mid(0, kMaxEntries);
    updateMenu();
}

void RecentScenes::noteRead(const QString& path, bool ok) {
    // Removing first prevents duplicates: with A, B, C listed, reading B gives B, A, C, and
    // failing to read it gives A, C.
    paths.removeAll(path);
    if (ok)
        paths.prepend(path);
    paths = paths.mid(0, kMaxEntries);
    // Written at once: the list is worth keeping even if the program ends badly.
    store.setRecentScenes(paths);
    store.sync();
    updateMenu();
}

void RecentScenes::updateMenu() {
    for (int k = 0; k < actions.size(); ++k) {
        QAction* a = actions[k];
        const bool used = k < paths.size();
        a->setVisible(used);
        if (!used)
            continue;
        a->setText(QStringLiteral("&%1 %2").arg(k + 1).arg(QFileInfo(paths[k]).fileName()));
        a->setData(paths[k]);
        a->setStatusTip(paths[k]);
    }
    entries->setEnabled(!paths.isEmpty());
}
