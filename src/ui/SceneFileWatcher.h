#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

/// Watches the files a scene was read from (the scene file, its meshes and
/// their material libraries) for what other programs do to them: a file
/// written in place, or replaced by a rename as editors save, or removed and
/// made again. Each file's folder is watched too, so a file that vanished is
/// followed again once it is back. What happens within a moment is gathered
/// (an editor writes in steps) and told once, and only for files whose bytes
/// differ from those known: a file the window wrote itself, made known with
/// know(), tells nothing.
class SceneFileWatcher : public QObject {
    Q_OBJECT

public:
    explicit SceneFileWatcher(QObject* parent = nullptr);

    /// Watches `files` (absolute paths; none: watches nothing), their bytes
    /// as they are now being the known ones.
    void watch(const QStringList& files);
    /// The bytes of `file` as they are now are known (the window wrote them).
    void know(const QString& file);
    QStringList files() const { return files_; }

    /// How long changes are gathered before they are looked at.
    static constexpr int kSettleMs = 150;

signals:
    /// Files whose bytes now differ from those known (and are there).
    void changed(const QStringList& files);
    /// A file watched is not there any more.
    void vanished(const QString& file);

private:
    /// What is known of a file: its size and time of change, and a
    /// fingerprint of its bytes (empty when it cannot be read). The bytes are
    /// read again only when the size or the time has changed, so that a
    /// change beside a large mesh costs no reading of it.
    struct Known {
        qint64 size = -1;
        qint64 modifiedMs = 0;
        QByteArray bytes;
    };
    static Known know(const QString& file, const Known& was);
    static QByteArray fingerprint(const QString& file);
    /// Watches every file that is there again (a rename drops a watch).
    void rewatch();
    void look();

    QFileSystemWatcher watcher_;
    QStringList files_;
    QHash<QString, Known> known_;
    QTimer settle_;
};
