#pragma once
// Tells when the file system may have changed whether a path names a
// directory: the path and every existing folder above it are watched, so a
// folder appearing, vanishing or being renamed anywhere along the path is
// reported within a few milliseconds, without polling.
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace quillow::ui {

class DirectoryWatch : public QObject {
    Q_OBJECT
public:
    explicit DirectoryWatch(QObject* parent = nullptr);

    // The path to watch, as typed (relative to the working folder when not absolute).
    void setPath(const QString& path);
    // Paused during a run, whose renames in the folder would each be
    // reported and read between its files; resuming reports a change once.
    void setPaused(bool paused);
    // The folders being watched (for tests).
    QStringList watchedFolders() const;

signals:
    void changed();

private:
    void arm();

    static constexpr int kSettleMs = 15;

    QFileSystemWatcher* watcher_;
    QTimer* settle_;
    QString path_;
    bool paused_ = false;
};

}  // namespace quillow::ui
