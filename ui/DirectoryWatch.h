#pragma once
// Tells when the file system may have changed whether a path names a
// directory: the path and every existing folder above it are watched, so a
// folder appearing, vanishing or being renamed anywhere along the path is
// reported at once, without polling.
#include <QObject>
#include <QString>

class QFileSystemWatcher;

namespace quillow::ui {

class DirectoryWatch : public QObject {
    Q_OBJECT
public:
    explicit DirectoryWatch(QObject* parent = nullptr);

    // The path to watch, as typed (relative to the working folder when not absolute).
    void SetPath(const QString& path);
    // The folders being watched (for tests).
    QStringList WatchedFolders() const;

signals:
    void changed();

private:
    void Arm();

    QFileSystemWatcher* watcher_;
    QString path_;
};

}  // namespace quillow::ui
