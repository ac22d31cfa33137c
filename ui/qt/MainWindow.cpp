#include "MainWindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>

#include "CoreText.h"
#include "DirectoryWatch.h"
#include "ErrorBox.h"
#include "ExtensionList.h"
#include "FailureBox.h"
#include "FolderBrowser.h"
#include "Pictures.h"
#include "ReportDialog.h"
#include "Style.h"
#include "TagVersionDialog.h"
#include "Widgets.h"
#include "frontend/Layout.h"
#include "frontend/WindowRules.h"

namespace quillow::ui {

namespace {

using frontend::Role;

// Edits are followed at once, and changes along the folder path as the
// file system reports them (DirectoryWatch). The timer is the safety net for
// what no watch reports (a link's target, a mount, a network folder); it
// runs slowly so that an idle window costs next to nothing.
constexpr int kTimerInterval = 200;

}  // namespace

MainWindow::MainWindow(frontend::ExtensionStore* store, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      store_(store) {
    if (store_ == nullptr) {
        ownStore_ = std::make_unique<SettingsExtensionStore>();
        store_ = ownStore_.get();
    }
    const frontend::WindowLayout& layout = frontend::MainWindowLayout();
    setWindowTitle(toQString(layout.caption));
    setWindowIcon(QIcon(iconPixmap()));
    setFixedSize(layout.clientWidth, layout.clientHeight);
    setFont(windowFont(layout.font));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(layout.face));
    pal.setColor(QPalette::WindowText, toQColor(layout.textColor));
    setPalette(pal);

    createControls();
    setAcceptDrops(true);
    // The desktop session is ending (logout, shutdown): the session manager
    // asks every program to keep what it must keep now.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { endSession(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    // Places, texts, buddies, accelerators and the Tab order come from the table.
    const Controls controls = buildWindow(frontend::MainWindowLayout(), this);
    background = controls.get<TiledBackground>(Role::Background);
    transliterateLabel = controls.get<ClickLabel>(Role::TransliterateLabel);
    tagsLabel = controls.get<ClickLabel>(Role::TagsLabel);
    folderCaption = controls.get<QLabel>(Role::FolderCaption);
    actionCaption = controls.get<QLabel>(Role::ActionCaption);
    progressGauge = controls.get<FlatGauge>(Role::ProgressGauge);
    statusLabel = controls.get<QLabel>(Role::StatusLabel);
    statusNote = controls.get<QLabel>(Role::StatusNote);
    // Its lines wrap within the panel and end on the status text.
    statusNote->setWordWrap(true);
    statusNote->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    statusNote->setGeometry(toQRect(frontend::MainWindowLayout().Find(Role::StatusNote).place));
    descriptionLabel = controls.get<QLabel>(Role::DescriptionLabel);
    contactLink = controls.get<LinkLabel>(Role::ContactLink);
    programNameLabel = controls.get<QLabel>(Role::ProgramNameLabel);
    iconPicture = controls.get<QLabel>(Role::IconPicture);
    extensionCaption = controls.get<QLabel>(Role::ExtensionCaption);
    transliterateChoice = controls.get<CaptionlessRadio>(Role::TransliterateChoice);
    tagsChoice = controls.get<CaptionlessRadio>(Role::TagsChoice);
    folderEdit = controls.get<FolderEdit>(Role::FolderEdit);
    startButton = controls.get<FlatButton>(Role::StartButton);
    extensionBox = controls.get<ExtensionBox>(Role::ExtensionBox);

    // An explicit group: Qt's automatic one would also take in the radio
    // buttons of the tag version dialog, a child window of this one.
    auto* actions = new QButtonGroup(this);
    actions->addButton(transliterateChoice);
    actions->addButton(tagsChoice);

    transliterateChoice->setFocus();

    folderCheckTimer = new QTimer(this);
    folderCheckTimer->setObjectName(QStringLiteral("folderCheckTimer"));
    folderCheckTimer->setInterval(kTimerInterval);

    connect(folderCheckTimer, &QTimer::timeout, this, &MainWindow::updateStartButton);
    folderWatch_ = new DirectoryWatch(this);
    connect(folderEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A pasted path in quotes is written back without them.
        if (const std::optional<std::string> cleaned =
                frontend::CleanedFolderText(toCore(text))) {
            folderEdit->setText(fromCore(*cleaned));
            return;
        }
        folderWatch_->setPath(text);
        updateStartButton();
        FollowFolderText(toCore(text));
    });
    connect(folderWatch_, &DirectoryWatch::changed, this, &MainWindow::updateStartButton);
    connect(folderEdit, &FolderEdit::buttonClicked, this, &MainWindow::browseForFolder);
    connect(transliterateLabel, &ClickLabel::clicked, this,
            [this] { transliterateChoice->setChecked(true); });
    connect(tagsLabel, &ClickLabel::clicked, this, [this] { tagsChoice->setChecked(true); });
    connect(startButton, &QAbstractButton::clicked, this, &MainWindow::startRun);
    folderCheckTimer->start();
}

// ---------------------------------------------------------------- life

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownBefore_) {
        return;
    }
    shownBefore_ = true;
    loadExtensions();
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::loadExtensions() {
    extensionBox->setCurrentIndex(0);
    frontend::ExtensionList& list = extensionBox->list();
    const std::vector<std::string> before = list.Items();
    const std::optional<std::string> failure = list.Load(*store_);
    if (list.Items() != before) {
        // The stored list replaces the items; the box keeps showing its text.
        const QString shown = extensionBox->currentText();
        extensionBox->showItems();
        extensionBox->setCurrentIndex(-1);
        extensionBox->setEditText(shown);
    }
    if (failure) {
        showApplicationError(fromCore(*failure), this);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (Running()) {
        // Closing during a run stops it after the file in hand; the window
        // closes once the run has returned.
        stopRequested_ = true;
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    // The program ends even when the list could not be stored.
    storeExtensions();
    event->accept();
}

void MainWindow::endSession() {
    // The list as it stands, at once (the program may be ended right after):
    // a text typed in the box and not yet taken stays out, and no box holds
    // the session up. A run stops after the file in hand.
    (void)extensionBox->list().Store(*store_);
    stopRequested_ = true;
    sessionEnding_ = true;
}

void MainWindow::storeExtensions() {
    if (const std::optional<std::string> failure = extensionBox->list().Store(*store_)) {
        showApplicationError(fromCore(*failure), this);
    }
}

void MainWindow::setFolder(const QString& folder) { folderEdit->setText(folder); }

namespace {

// The folder a drop names: the first local path, or the folder of a file.
QString DroppedFolder(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty() ||
        !data->urls().first().isLocalFile()) {
        return {};
    }
    const QFileInfo dropped(data->urls().first().toLocalFile());
    if (dropped.isDir()) {
        return QDir::toNativeSeparators(dropped.absoluteFilePath());
    }
    return dropped.exists() ? QDir::toNativeSeparators(dropped.absolutePath()) : QString();
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!Running() && !DroppedFolder(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString folder = DroppedFolder(event->mimeData());
    if (Running() || folder.isEmpty()) {
        return;
    }
    setFolder(folder);
    event->acceptProposedAction();
}

// ---------------------------------------------------------------- handlers

void MainWindow::updateStartButton() {
    const bool enable = frontend::StartButtonEnabled(toCore(folderEdit->text()));
    if (startButton->isEnabled() != enable) {
        startButton->setEnabled(enable);
    }
}

void MainWindow::browseForFolder() {
    runHandler(this, [this] {
        FolderBrowser browser(toQString(frontend::kBrowseTitle), this);
        browser.highlight(browseStart());
        connect(&browser, &FolderBrowser::highlighted, this,
                [this](const QString& path) { lastBrowsed_ = path; });
        if (browser.exec() == QDialog::Accepted) {
            const QString chosen = browser.highlightedPath();
            if (!chosen.isEmpty()) {
                folderEdit->setText(chosen);
            }
        }
    });
    // Whether a folder was chosen or not, the focus goes to the first action.
    transliterateChoice->setFocus(Qt::OtherFocusReason);
}

QString MainWindow::browseStart() const {
    // The folder in the box, else the one highlighted last, else the user's
    // music folder, else the home folder.
    const QString typed = folderEdit->text();
    if (!typed.isEmpty() && frontend::StartButtonEnabled(toCore(typed))) {
        return QFileInfo(typed).absoluteFilePath();
    }
    if (!lastBrowsed_.isEmpty() && frontend::StartButtonEnabled(toCore(lastBrowsed_))) {
        return lastBrowsed_;
    }
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir()) {
        return music;
    }
    return QDir::homePath();
}

void MainWindow::startRun() {
    runHandler(this, [this] {
        if (Running()) {
            return;
        }
        const FileSelection files = frontend::RunSelection(toCore(extensionBox->currentText()));
        const frontend::RunFolder run = frontend::FolderForRun(toCore(folderEdit->text()));
        if (run.newBoxText) {
            folderEdit->setText(fromCore(*run.newBoxText));
        }
        const RunMode mode =
            transliterateChoice->isChecked() ? RunMode::Transliterate : RunMode::FromTags;
        // Between files the window paints and takes Esc and closing; all
        // other input to it is dropped until the run ends (eventFilter).
        stopRequested_ = false;
        sessionEnding_ = false;  // a logout cancelled since
        qApp->installEventFilter(this);
        folderWatch_->setPaused(true);
        struct FilterEnd {
            MainWindow* window;
            ~FilterEnd() {
                qApp->removeEventFilter(window);
                window->folderWatch_->setPaused(false);
            }
        } end{this};
        StartRun(folderAccess_, run.folder, files, mode);
    });
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        close();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!Running() || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                stopRequested_ = true;
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

bool MainWindow::StopAsked() const {
    // After every file the waiting events go through (input to this window
    // filtered, see eventFilter), so the window never looks hung and a stop
    // lands after the file in hand.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return stopRequested_;
}

void MainWindow::PaintProgress() {
    // One paint of what changed: the label's new text and the gauge's value
    // wait as updates, which this paint of the window takes in.
    statusLabel->repaint();
}

// ---------------------------------------------------------------- RunView

void MainWindow::SetStatusText(const std::string& text) {
    statusLabel->setText(fromCore(text));
    statusLabel->adjustSize();
}

void MainWindow::SetStatusNote(const std::string& text) {
    statusNote->setText(fromCore(text));
    statusNote->setVisible(statusLabel->isVisible() && !text.empty());
}

void MainWindow::SetProgress(int percent) { progressGauge->setValue(percent); }

void MainWindow::SetStatusVisible(bool visible) {
    statusLabel->setVisible(visible);
    progressGauge->setVisible(visible);
    statusNote->setVisible(visible && !statusNote->text().isEmpty());
}

void MainWindow::ShowError(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Critical, fromCore(caption), forDisplay(fromCore(text)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

frontend::WindowRunView::FailureAnswer MainWindow::ShowFailure(
    const frontend::ErrorBoxTexts& box) {
    if (sessionEnding_) {
        return {true, true};  // no box holds the session's end up
    }
    if (failureBox_ == nullptr) {
        failureBox_ = new FailureBox(this);
    }
    return failureBox_->ask(box);
}

void MainWindow::ShowReport(const frontend::ReportTexts& texts) {
    // A window closing during its run, or a session ending, without a report.
    if (closeAfterRun_ || sessionEnding_) {
        return;
    }
    if (reportDialog_ == nullptr) {
        reportDialog_ = new ReportDialog(this);
    }
    reportDialog_->showReport(texts);
}

frontend::WindowRunView::TagAnswer MainWindow::AskQuestion(const frontend::QuestionTexts& texts) {
    if (questionDialog_.isNull()) {
        questionDialog_ = new TagVersionDialog(this);
    }
    const int version = questionDialog_->ask(texts);
    return {version, questionDialog_->appliesToAll()};
}

}  // namespace quillow::ui
