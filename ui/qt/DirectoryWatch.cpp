#include "DirectoryWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace quillow::ui {

DirectoryWatch::DirectoryWatch(QObject* parent)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)), settle_(new QTimer(this)) {
    // A burst of changes in a busy folder along the path is answered once,
    // within the settling time.
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] {
        arm();  // folders along the path may have come or gone
        emit changed();
    });
    auto onChange = [this] {
        if (!settle_->isActive()) {
            settle_->start();
        }
    };
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, onChange);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, onChange);
}

void DirectoryWatch::setPath(const QString& path) {
    path_ = path;
    arm();
}

void DirectoryWatch::setPaused(bool paused) {
    if (paused == paused_) {
        return;
    }
    paused_ = paused;
    if (paused) {
        settle_->stop();
        if (const QStringList watched = watcher_->directories(); !watched.isEmpty()) {
            watcher_->removePaths(watched);
        }
        return;
    }
    arm();
    emit changed();
}

QStringList DirectoryWatch::watchedFolders() const { return watcher_->directories(); }

void DirectoryWatch::arm() {
    if (paused_) {
        return;
    }
    QStringList wanted;
    if (!path_.isEmpty() && !path_.contains(QChar(0))) {
        QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(path_));
        for (;;) {
            if (QFileInfo(folder).isDir()) {
                wanted.append(folder);
            }
            const QString up = QFileInfo(folder).path();
            if (up == folder || up.isEmpty()) {
                break;
            }
            folder = up;
        }
    }
    const QStringList current = watcher_->directories();
    QStringList stale;
    for (const QString& folder : current) {
        if (!wanted.contains(folder)) {
            stale.append(folder);
        }
    }
    if (!stale.isEmpty()) {
        watcher_->removePaths(stale);
    }
    QStringList added;
    for (const QString& folder : wanted) {
        if (!current.contains(folder)) {
            added.append(folder);
        }
    }
    if (!added.isEmpty()) {
        watcher_->addPaths(added);  // a folder that cannot be watched is left to the timer
    }
}

}  // namespace quillow::ui
