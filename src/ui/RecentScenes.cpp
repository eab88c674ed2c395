/*
 * Keeps a list of scene paths, latest first, in QSettings and mirrors it in a submenu. The actions
 * are created once; updateMenu only relabels, shows or hides them, so it must follow each change
 * of the list.
 */
#include "ui/RecentScenes.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {
const char* const kKey = "recentScenes";
} // namespace

RecentScenes::RecentScenes(const QString& org, const QString& app, QWidget* parent)
    : QObject(parent), organisation(org), application(app) {
    entries = new QMenu(tr("Recent Scenes"), parent);
    entries->setObjectName(QStringLiteral("recentMenu"));
    for (int k = 0; k < kMaxEntries; ++k) {
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("recentSceneAct"));
        // The path is read when the action fires, so one connection serves whatever entry the slot
        // holds by then.
        connect(a, &QAction::triggered, this, [this, a] { emit chosen(a->data().toString()); });
        entries->addAction(a);
        actions.append(a);
    }
    const QSettings settings(organisation, application);
    paths = settings.value(QLatin1String(kKey)).toStringList().mid(0, kMaxEntries);
    updateMenu();
}

void RecentScenes::noteRead(const QString& path, bool ok) {
    // Removing first avoids duplicates: from [A, B], reading B gives [B, A], and then failing to
    // read A leaves [B].
    paths.removeAll(path);
    if (ok)
        paths.prepend(path);
    paths = paths.mid(0, kMaxEntries);
    // Written at once: the list is worth keeping even if the program ends badly.
    QSettings settings(organisation, application);
    settings.setValue(QLatin1String(kKey), paths);
    updateMenu();
}

void RecentScenes::updateMenu() {
    for (int k = 0; k < actions.size(); ++k) {
        QAction* a = actions[k];
        const bool used = k < paths.size();
        a->setVisible(used);
        if (!used)
            continue;
        // The digit is the entry's mnemonic. The file name is substituted last, so a %1 inside it
        // stays as it is.
        a->setText(QStringLiteral("&%1 %2").arg(k + 1).arg(QFileInfo(paths[k]).fileName()));
        a->setData(paths[k]);
        a->setStatusTip(paths[k]);
    }
    entries->setEnabled(!paths.isEmpty());
}
