#include "FolderBrowser.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "CoreText.h"
#include "Style.h"
#include "frontend/ExtensionList.h"
#include "frontend/WindowRules.h"

namespace quillow::ui {

namespace {

// The folders, and under them the folder's audio files greyed: they show
// what a folder holds, and only a folder can be chosen.
class FoldersAndAudioFiles final : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QFileSystemModel::flags(index);
        if (index.isValid() && !isDir(index)) {
            flags &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        return flags;
    }
};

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

    model_ = new FoldersAndAudioFiles(this);
    model_->setFilter(QDir::AllDirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot);
    QStringList audio;
    for (const std::string_view extension : frontend::AudioFileExtensions()) {
        audio << QStringLiteral("*.") + toQString(extension);
    }
    model_->setNameFilters(audio);
    model_->setNameFilterDisables(false);  // other files are not shown at all
    model_->setReadOnly(true);
    model_->setRootPath(QString());  // the top: drives, or "/"

    auto* caption = new QLabel(title, this);
    caption->setWordWrap(true);
    status_ = new QLabel(title, this);
    status_->setTextFormat(Qt::PlainText);
    status_->setMinimumWidth(1);

    tree_ = new FolderTree(this);
    tree_->setModel(model_);
    tree_->setRootIndex(model_->index(QString()));
    tree_->setHeaderHidden(true);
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
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FolderBrowser::onCurrentChanged);
    // The model reads folders in the background and sorts them later: the
    // folder being opened is opened and shown again as they come, until the
    // user takes over the tree.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (!opening_.isEmpty() && (opening_ == loaded || opening_.startsWith(loaded))) {
            showOpening();
        }
    });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!opening_.isEmpty()) {
            showOpening();
        }
    });
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);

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
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        tree_->expand(up);
    }
    tree_->setCurrentIndex(index);
    // Open, so that its folders and audio files show under it; the model
    // reads folders in the background, and a folder it has not read yet is
    // opened again once it has.
    opening_ = model_->filePath(index);
    tree_->expand(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void FolderBrowser::showOpening() {
    const QModelIndex index = model_->index(opening_);
    if (!index.isValid()) {
        return;
    }
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        tree_->expand(up);
    }
    tree_->expand(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtTop);
}

bool FolderBrowser::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            opening_.clear();
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void FolderBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The highlighted folder at the top, its contents under it, once the
    // tree has its size.
    QTimer::singleShot(0, this, [this] {
        if (!opening_.isEmpty()) {
            showOpening();
        }
    });
}

QString FolderBrowser::highlightedPath() const {
    const QModelIndex index = tree_->currentIndex();
    if (!index.isValid() || !model_->isDir(index)) {
        return {};
    }
    const QString path = model_->filePath(index);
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
