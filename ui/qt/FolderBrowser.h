#pragma once
// Folder selection: a tree of the file system's folders from its top, with
// each folder's audio files greyed under its folders, a status line with the
// highlighted folder, OK only for a real folder; its buttons read "ОК" and
// "Отмена".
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

    // Highlights `path`, opens the tree down to it, and opens it.
    void highlight(const QString& path);
    // The highlighted folder as a native path without a trailing separator
    // (except for a root); "" when nothing is highlighted.
    QString highlightedPath() const;

    QTreeView* tree() const { return tree_; }
    QLabel* statusLine() const { return status_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Every move of the highlight, with the newly highlighted folder.
    void highlighted(const QString& path);

private:
    void onCurrentChanged();
    // The folder highlight() opened, open and at the top of the tree.
    void showOpening();

    QString title_;
    QString opening_;  // the folder highlight() opened, until the user takes over the tree
    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* status_;
    QPushButton* ok_;
};

}  // namespace quillow::ui
