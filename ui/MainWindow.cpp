/*
 * Builds the main window from the layout table and turns user input into calls to the engine.
 * Typed text, folder changes and timer ticks meet in updateStartButton, which asks the frontend
 * rules whether a run may start. startRun then hands this object to the engine as its view, so
 * status, progress, errors and tag questions come back through the RunView methods while the run
 * is under way. The extension list takes a separate path: it is loaded at the first show event and
 * stored on closing, both through store_.
 */
#include "MainWindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "CoreText.h"
#include "DirectoryWatch.h"
#include "ErrorBox.h"
#include "ExtensionList.h"
#include "FolderBrowser.h"
#include "Pictures.h"
#include "Style.h"
#include "TagVersionDialog.h"
#include "Widgets.h"
#include "engine/Engine.h"
#include "frontend/FolderBusy.h"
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
    // A store passed in is not owned and has to outlive the window, since closeEvent still writes
    // to it. With null the window makes its own and keeps it in ownStore_.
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
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    const frontend::WindowLayout& layout = frontend::MainWindowLayout();
    for (const frontend::Control& control : layout.controls) {
        buildControl(control, this);
    }
    // T is deduced from the member, so each lookup matches both widget type and object name.
    // buildControl therefore has to create a direct child under the layout's name for that role
    // before this runs.
    auto find = [this, &layout]<typename T>(T*& member, Role role) {
        member = findChild<T*>(toQString(layout.Find(role).name), Qt::FindDirectChildrenOnly);
        Q_ASSERT(member != nullptr);
    };
    find(background, Role::Background);
    find(transliterateLabel, Role::TransliterateLabel);
    find(tagsLabel, Role::TagsLabel);
    find(folderCaption, Role::FolderCaption);
    find(actionCaption, Role::ActionCaption);
    find(progressGauge, Role::ProgressGauge);
    find(statusLabel, Role::StatusLabel);
    find(descriptionLabel, Role::DescriptionLabel);
    find(contactLink, Role::ContactLink);
    find(programNameLabel, Role::ProgramNameLabel);
    find(iconPicture, Role::IconPicture);
    find(extensionCaption, Role::ExtensionCaption);
    find(transliterateChoice, Role::TransliterateChoice);
    find(tagsChoice, Role::TagsChoice);
    find(folderEdit, Role::FolderEdit);
    find(startButton, Role::StartButton);
    find(extensionBox, Role::ExtensionBox);

    // An explicit group: Qt's automatic one would also take in the radio
    // buttons of the tag version dialog, a child window of this one.
    auto* actions = new QButtonGroup(this);
    actions->addButton(transliterateChoice);
    actions->addButton(tagsChoice);

    // Entering with the keyboard: the two actions, the folder box, the extension box.
    setTabOrder(transliterateChoice, tagsChoice);
    setTabOrder(tagsChoice, folderEdit);
    setTabOrder(folderEdit, extensionBox);
    transliterateChoice->setFocus();

    folderCheckTimer = new QTimer(this);
    folderCheckTimer->setObjectName(QStringLiteral("folderCheckTimer"));
    folderCheckTimer->setInterval(kTimerInterval);

    connect(folderCheckTimer, &QTimer::timeout, this, &MainWindow::updateStartButton);
    folderWatch_ = new DirectoryWatch(this);
    // textChanged also fires when code sets the text, so setFolder, the browser and startRun need
    // no calls of their own to keep the watch and the button in step with the box.
    connect(folderEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        folderWatch_->setPath(text);
        updateStartButton();
    });
    connect(folderWatch_, &DirectoryWatch::changed, this, &MainWindow::updateStartButton);
    connect(folderEdit, &FolderEdit::buttonClicked, this, &MainWindow::browseForFolder);
    connect(transliterateLabel, &ClickLabel::clicked, this,
            [this] { transliterateChoice->setChecked(true); });
    connect(tagsLabel, &ClickLabel::clicked, this, [this] { tagsChoice->setChecked(true); });
    connect(startButton, &QAbstractButton::clicked, this, &MainWindow::startRun);
    // Nothing in this method has checked the folder box yet; the first tick after 200 ms, or an
    // earlier text change, settles the start button.
    folderCheckTimer->start();
}

// ---------------------------------------------------------------- life

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownBefore_) {
        return;
    }
    // Set before loading, so that a further show event arriving while loadExtensions still runs
    // does not load the list again.
    shownBefore_ = true;
    loadExtensions();
    if (QScreen* screen = this->screen()) {
        // The frame, title bar included, is what gets centred. A 750 x 600 frame on a free area of
        // 1920 x 1040 at 0,0 lands at 585,220.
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
    // An unchanged list leaves the box alone, with the first item selected; rebuilding is needed
    // just when Load has altered the items.
    if (list.Items() != before) {
        // The stored list replaces the items; the box keeps showing its text.
        const QString shown = extensionBox->currentText();
        extensionBox->showItems();
        // Index -1 empties the edit line of an editable box, so the kept text has to be written
        // after it. The text then stands on its own, with no item selected.
        extensionBox->setCurrentIndex(-1);
        extensionBox->setEditText(shown);
    }
    // Reported last, when the box already agrees with whatever the list holds after the failed
    // load.
    if (failure) {
        showApplicationError(fromCore(*failure), this);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The program ends even when the list could not be stored.
    storeExtensions();
    event->accept();
}

// A returned text is the failure message. It is shown and then dropped, so closeEvent carries on
// either way.
void MainWindow::storeExtensions() {
    if (const std::optional<std::string> failure = extensionBox->list().Store(*store_)) {
        showApplicationError(fromCore(*failure), this);
    }
}

void MainWindow::setFolder(const QString& folder) { folderEdit->setText(folder); }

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
        // The remembered folder may have gone since the last browse, so it has to pass the start
        // button's rule again before it is highlighted.
        if (!lastBrowsed_.isEmpty() && frontend::StartButtonEnabled(toCore(lastBrowsed_))) {
            browser.highlight(lastBrowsed_);
        }
        // Each highlight is remembered, even if the dialog is then cancelled, and the next browse
        // starts there. Connecting after the preset highlight is enough, as that path already
        // equals lastBrowsed_.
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

void MainWindow::startRun() {
    runHandler(this, [this] {
        const std::string extension = toCore(extensionBox->currentText());
        const frontend::RunFolder run = frontend::FolderForRun(toCore(folderEdit->text()));
        // The rules may replace what the box shows; the run itself uses run.folder, not the box.
        if (run.newBoxText) {
            folderEdit->setText(fromCore(*run.newBoxText));
        }
        const RunMode mode =
            transliterateChoice->isChecked() ? RunMode::Transliterate : RunMode::FromTags;
        // The engine lives for this one run and reports through the view passed here, while
        // folderAccess_ is a member and outlasts it.
        Engine engine(*this, folderAccess_);
        // The first callback does the batch, the second tells the user that the folder is busy.
        // The first captures locals by reference, so it must not be kept beyond this call.
        frontend::RunHoldingFolder(
            run.folder, [&] { engine.RunBatch(run.folder, extension, mode); },
            [this] {
                ShowError(frontend::Say(frontend::Said::FolderBusyBoxText),
                          frontend::Say(frontend::Said::FolderBusyBoxCaption));
            });
    });
}

// ---------------------------------------------------------------- RunView

void MainWindow::SetStatusText(const std::string& text) {
    statusLabel->setText(fromCore(text));
    statusLabel->adjustSize();
}

void MainWindow::SetProgress(int percent) { progressGauge->setValue(percent); }

void MainWindow::SetStatusVisible(bool visible) {
    statusLabel->setVisible(visible);
    progressGauge->setVisible(visible);
}

void MainWindow::ShowError(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Critical, fromCore(caption), forDisplay(fromCore(text)),
                    QMessageBox::Ok, this);
    // File names may hold characters such as < that Qt's automatic detection could take for
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int MainWindow::AskTagVersion(const std::string& fileName, const std::string& artist1,
                              const std::string& title1, const std::string& artist2,
                              const std::string& title2, const TagRoles& roles) {
    // Created at the first question and reused afterwards, so that the dialog can remember where
    // the user left it.
    if (questionDialog_.isNull()) {
        questionDialog_ = new TagVersionDialog(this);
    }
    return questionDialog_->ask(
        frontend::MakeQuestionTexts(fileName, artist1, title1, artist2, title2, roles));
}

}  // namespace quillow::ui
