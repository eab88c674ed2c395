/*
 * Turns notifications about files and folders into reports of real changes in content. A
 * notification only starts the timer; when it runs out, look() compares each listed file with its
 * entry in known_, stores the new state and emits the signals. watch() fills files_ and known_
 * together, and both know() and look() depend on the two holding the same files.
 */
#include "ui/SceneFileWatcher.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

SceneFileWatcher::SceneFileWatcher(QObject* parent) : QObject(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &SceneFileWatcher::look);
    // Starting a running timer begins its interval anew, so a burst of writes is looked at once,
    // 150 ms after the last notification.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
}

QByteArray SceneFileWatcher::fingerprint(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

SceneFileWatcher::Known SceneFileWatcher::know(const QString& file, const Known& was) {
    const QFileInfo info(file);
    Known now;
    if (!info.exists())
        return now;
    now.size = info.size();
    now.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    // A default Known has size -1, which no existing file has, so passing one forces a reading of
    // the bytes.
    if (now.size == was.size && now.modifiedMs == was.modifiedMs)
        now.bytes = was.bytes;
    else
        now.bytes = fingerprint(file);
    return now;
}

void SceneFileWatcher::watch(const QStringList& files) {
    settle_.stop();
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    files_.clear();
    known_.clear();
    QStringList folders;
    for (const QString& f : files) {
        if (f.isEmpty() || files_.contains(f))
            continue;
        files_ << f;
        known_.insert(f, know(f, Known()));
        const QString folder = QFileInfo(f).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    if (!folders.isEmpty())
        watcher_.addPaths(folders);
    rewatch();
}

void SceneFileWatcher::know(const QString& file) {
    // A file outside the list is ignored, which keeps the keys of known_ equal to files_.
    if (known_.contains(file))
        known_[file] = know(file, Known());
}

void SceneFileWatcher::rewatch() {
    const QStringList watched = watcher_.files();
    QStringList missing;
    for (const QString& f : files_)
        if (!watched.contains(f) && QFileInfo::exists(f))
            missing << f;
    if (!missing.isEmpty())
        watcher_.addPaths(missing);
}

void SceneFileWatcher::look() {
    rewatch();
    QStringList differ;
    for (const QString& f : files_) {
        Known& was = known_[f];
        const Known now = know(f, was);
        const bool same = now.bytes == was.bytes;
        was = now;
        if (same)
            continue;
        // An empty file still has a hash, so it is not taken for a vanished one.
        const bool gone = now.bytes.isEmpty();
        if (gone)
            emit vanished(f);
        else
            differ << f;
    }
    if (!differ.isEmpty())
        emit changed(differ);
}
