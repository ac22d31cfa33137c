#pragma once
// The main window: folder, extension and action, the start button, and the
// counter and gauge of a run. It is the run's view.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ExtensionBox.h"
#include "Gauge.h"
#include "LayoutWindow.h"
#include "TaskbarProgress.h"
#include "engine/FolderAccess.h"
#include "frontend/ExtensionList.h"
#include "frontend/WindowRunView.h"

namespace quillow::win {

class FailureBox;
class ReportDialog;
class TagVersionDialog;

// Control identifiers: the children of the main window by role.
enum ControlId : int {
    kTransliterateChoice = 101,
    kTagsChoice,
    kFolderEdit,
    kBrowseButton,
    kExtensionBox,
    kStartButton,
    kProgressGauge,
};

class MainWindow final : public LayoutWindow, public frontend::WindowRunView {
public:
    // Opens a link with the shell; true when the shell took it.
    using LinkOpener = std::function<bool(const std::wstring& link)>;

    explicit MainWindow(frontend::ExtensionStore& store);
    ~MainWindow() override;

    // Creates the window and its controls, hidden; then the question dialog.
    bool Create(HINSTANCE instance);
    // The first showing: loads the list, centres the window, shows it.
    void Show(int showCommand);
    HWND Control(ControlId id) const { return GetDlgItem(Handle(), id); }
    TagVersionDialog& Question() { return *question_; }
    FailureBox& FailureBoxWindow() { return *failureBox_; }
    ReportDialog& ReportWindow() { return *report_; }

    void SetLinkOpener(LinkOpener opener) { openLink_ = std::move(opener); }
    // The program ends its message loop when the window closes; tests do not.
    void SetQuitOnClose(bool quit) { quitOnClose_ = quit; }
    // Fills in the folder box, as if typed (the folder named on the command line).
    void SetFolder(const std::wstring& folder);

    // What tests and screenshots read.
    bool TagsSelected() const { return Checked(frontend::Role::TagsChoice); }
    bool StatusVisible() const { return statusVisible_; }
    const std::wstring& StatusLabelText() const { return TextOf(frontend::Role::StatusLabel); }
    const std::wstring& StatusNoteText() const { return TextOf(frontend::Role::StatusNote); }
    int Progress() const;
    bool LinkVisited() const { return linkVisited_; }
    const std::wstring& LastBrowsedFolder() const { return lastBrowsed_; }
    // Places of the two describing labels and the contact link, in client pixels.
    RECT TransliterateLabelRect() const { return PlaceOf(frontend::Role::TransliterateLabel); }
    RECT TagsLabelRect() const { return PlaceOf(frontend::Role::TagsLabel); }
    RECT ContactLinkRect() const { return PlaceOf(frontend::Role::ContactLink); }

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

    // The application's error box for an error that escaped a handler.
    void ShowHandlerError(const std::string& message);

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND CreateChild(const frontend::Control& control, int id, DWORD style) override;
    void PlaceChild(const frontend::Control& control, HWND child, const RECT& place) override;
    void PaintOver(HDC dc) override;
    void Command(int id, int code) override;

    RECT StatusRect() const;
    RECT NoteRect() const;
    void CleanFolderText();
    void UpdateStartButton();
    void BrowseForFolder();
    void StartRun();
    void OpenContactLink();
    // The session ends (logoff, shutdown, or an installer's restart of programs).
    void EndSession();
    std::wstring FolderText() const;

    frontend::ExtensionStore& store_;
    ExtensionBox extensionBox_;
    DiskFolderAccess folderAccess_;
    std::unique_ptr<TagVersionDialog> question_;
    TaskbarProgress taskbar_;
    std::unique_ptr<FailureBox> failureBox_;
    std::unique_ptr<ReportDialog> report_;
    LinkOpener openLink_;

    bool statusVisible_ = false;
    bool linkVisited_ = false;
    mutable bool stopRequested_ = false;
    bool closeAfterRun_ = false;
    bool sessionEnding_ = false;
    bool quitOnClose_ = false;
    std::wstring lastBrowsed_;
};

}  // namespace quillow::win
