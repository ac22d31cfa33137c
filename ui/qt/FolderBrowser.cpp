/*
 * Lets the user pick a folder from a lazily filled tree of the file system. The tree's current
 * index is the only record of the choice: highlight sets it, highlightedPath reads it, and each
 * change runs onCurrentChanged, which updates the OK button and the status line and emits the
 * signal. The path can still be read after the dialog has closed, as long as the object lives.
 */
#include "FolderBrowser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include "CoreText.h"
#include "Style.h"
#include "frontend/WindowRules.h"

namespace quillow::ui {

namespace {

// A tree view that does not highlight its first folder on getting the focus:
// a browse starts with nothing highlighted unless a folder is pre-selected.
class FolderTree final : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    // Calls past QTreeView on purpose: the item view's own handler would make the first folder
    // current when none is. The repaint it would also have done is requested here.
    void focusInEvent(QFocusEvent* event) override {
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
    }
};

}  // namespace

FolderBrowser::FolderBrowser(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      title_(title) {
    setWindowTitle(title);
    setModal(true);

    model_ = new QFileSystemModel(this);
    // Folders and drives only, so no file can become the choice.
    model_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    model_->setReadOnly(true);
    model_->setRootPath(QString());  // the top: drives, or "/"

    auto* caption = new QLabel(title, this);
    caption->setWordWrap(true);
    status_ = new QLabel(title, this);
    status_->setTextFormat(Qt::PlainText);
    // Lets the label shrink below its text, so that a long path does not force the dialog wider.
    status_->setMinimumWidth(1);

    tree_ = new FolderTree(this);
    tree_->setModel(model_);
    tree_->setRootIndex(model_->index(QString()));
    tree_->setHeaderHidden(true);
    // Column 0 holds the name; the others are details such as size and date.
    for (int column = 1; column < model_->columnCount(); ++column) {
        tree_->hideColumn(column);
    }
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    // The interface is Russian whatever translations the machine has.
    ok_->setText(toQString(frontend::kOkText));
    buttons->button(QDialogButtonBox::Cancel)->setText(toQString(frontend::kCancelText));
    ok_->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Must come after setModel, which gives the view a new selection model.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FolderBrowser::onCurrentChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(status_);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(340, 400);

    // Centred on the screen, whoever owns it.
    if (QScreen* screen = parent ? parent->screen() : nullptr) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void FolderBrowser::highlight(const QString& path) {
    const QModelIndex index = model_->index(path);
    if (!index.isValid()) {
        return;
    }
    // Opens the ancestors from the nearest one upwards; the folder itself stays closed.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        tree_->expand(up);
    }
    // This runs onCurrentChanged, so highlighted is emitted here as well as for the user's own
    // moves. A caller that connects after calling highlight does not hear of it.
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

QString FolderBrowser::highlightedPath() const {
    const QModelIndex index = tree_->currentIndex();
    if (!index.isValid()) {
        return {};
    }
    const QString path = model_->filePath(index);
    // An entry without a path counts as nothing highlighted, which keeps OK disabled.
    if (path.isEmpty()) {
        return {};
    }
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

void FolderBrowser::onCurrentChanged() {
    const QString path = highlightedPath();
    ok_->setEnabled(!path.isEmpty());
    const QString shown = path.isEmpty() ? title_ : path;
    // The middle is cut so that both the root and the last folder stay readable. The floor of 40
    // pixels leaves room for some text while the label is still very narrow.
    status_->setText(status_->fontMetrics().elidedText(forDisplay(shown), Qt::ElideMiddle,
                                                       qMax(40, status_->width())));
    if (!path.isEmpty()) {
        emit highlighted(path);
    }
}

}  // namespace quillow::ui
