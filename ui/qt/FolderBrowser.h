#pragma once
// Folder selection: a tree of the file system's folders from its top, a
// status line with the highlighted folder, OK only for a real folder; its
// buttons read "ОК" and "Отмена".
#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace quillow::ui {

class FolderBrowser : public QDialog {
    Q_OBJECT
public:
    FolderBrowser(const QString& title, QWidget* parent);

    // Highlights `path` and opens the tree down to it.
    void highlight(const QString& path);
    // The highlighted folder as a native path without a trailing separator
    // (except for a root); "" when nothing is highlighted.
    QString highlightedPath() const;

    QTreeView* tree() const { return tree_; }
    QLabel* statusLine() const { return status_; }
    QPushButton* okButton() const { return ok_; }

signals:
    // Every move of the highlight, with the newly highlighted folder.
    void highlighted(const QString& path);

private:
    void onCurrentChanged();

    QString title_;
    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* status_;
    QPushButton* ok_;
};

}  // namespace quillow::ui
