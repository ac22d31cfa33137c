#pragma once
// The main window: folder, extension and action, the start button, and the
// counter and gauge of a run. It is the run's view and owns the tag readers.
// Built from the front end's layout table; each control's object name is its
// member name.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "engine/FolderAccess.h"
#include "frontend/WindowRunView.h"

class QLabel;
class QTimer;
namespace quillow::frontend {
class ExtensionStore;
}

namespace quillow::ui {

class CaptionlessRadio;
class ClickLabel;
class DirectoryWatch;
class ExtensionBox;
class FailureBox;
class ReportDialog;
class FlatButton;
class FlatGauge;
class FolderEdit;
class LinkLabel;
class TagVersionDialog;
class TiledBackground;

class MainWindow : public QWidget, public frontend::WindowRunView {
    Q_OBJECT
public:
    // `store` keeps the extension list (the user's settings when null).
    explicit MainWindow(frontend::ExtensionStore* store = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dialog that answers AskTagVersion; created after this window.
    void setQuestionDialog(TagVersionDialog* dialog) { questionDialog_ = dialog; }
    // Fills in the folder box, as if typed (the folder named on the command line).
    void setFolder(const QString& folder);

    // RunView
    void SetStatusText(const std::string& text) override;
    void SetStatusNote(const std::string& text) override;
    void SetProgress(int percent) override;
    void SetStatusVisible(bool visible) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    FailureAnswer ShowFailure(const frontend::ErrorBoxTexts& box) override;
    void ShowReport(const frontend::ReportTexts& texts) override;
    TagAnswer AskQuestion(const frontend::QuestionTexts& texts) override;
    bool StopAsked() const override;
    void PaintProgress() override;

    // True while a run is going on.
    bool running() const { return Running(); }

    // The folder highlighted last in the folder browser ("" before the first browse).
    const QString& lastBrowsedFolder() const { return lastBrowsed_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A folder (or a file, for its folder) dropped on the window fills the box.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void updateStartButton();
    void browseForFolder();
    void startRun();

private:
    void createControls();
    // Where the folder browser opens.
    QString browseStart() const;
    void loadExtensions();
    void storeExtensions();
    // What the session's end needs (the session manager's commitData).
    void endSession();

    // Controls, in creation order (decorations are unnamed children).
    TiledBackground* background;
    ClickLabel* transliterateLabel;
    ClickLabel* tagsLabel;
    QLabel* folderCaption;
    QLabel* actionCaption;
    FlatGauge* progressGauge;
    QLabel* statusLabel;
    QLabel* statusNote;
    QLabel* descriptionLabel;
    LinkLabel* contactLink;
    QLabel* programNameLabel;
    QLabel* iconPicture;
    QLabel* extensionCaption;
    CaptionlessRadio* transliterateChoice;
    CaptionlessRadio* tagsChoice;
    FolderEdit* folderEdit;
    FlatButton* startButton;
    ExtensionBox* extensionBox;
    QTimer* folderCheckTimer;

    std::unique_ptr<frontend::ExtensionStore> ownStore_;
    frontend::ExtensionStore* store_;
    QPointer<TagVersionDialog> questionDialog_;
    FailureBox* failureBox_ = nullptr;
    ReportDialog* reportDialog_ = nullptr;
    DiskFolderAccess folderAccess_;
    DirectoryWatch* folderWatch_ = nullptr;
    QString lastBrowsed_;
    bool shownBefore_ = false;
    bool stopRequested_ = false;
    bool closeAfterRun_ = false;
    bool sessionEnding_ = false;
};

}  // namespace quillow::ui
