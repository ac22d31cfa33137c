#pragma once
// The main window: folder, extension and action, the start button, and the
// counter and gauge of a run. It is the run's view and owns the tag readers.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/FolderAccess.h"
#include "frontend/WindowRunView.h"
#include "frontend/ExtensionList.h"
#include "frontend/Layout.h"

namespace quillow::win {

class TagVersionDialog;

// The folder named on a command line (`quillow.exe FOLDER`); empty when none.
std::wstring FolderArgument(const wchar_t* commandLine);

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

// The gauge's messages: set its value (WPARAM, clamped to 0..100; a change is
// painted at once) and read it back.
constexpr UINT kGaugeSetValue = WM_USER + 1;
constexpr UINT kGaugeGetValue = WM_USER + 2;

class MainWindow final : public frontend::WindowRunView {
public:
    // Opens a link with the shell; true when the shell took it.
    using LinkOpener = std::function<bool(const std::wstring& link)>;

    explicit MainWindow(frontend::ExtensionStore& store);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window and its controls, hidden; then the question dialog.
    bool Create(HINSTANCE instance);
    // The first showing: loads the list, centres the window, shows it.
    void Show(int showCommand);
    HWND Handle() const { return hwnd_; }
    HWND Control(ControlId id) const { return GetDlgItem(hwnd_, id); }
    TagVersionDialog& Question() { return *question_; }

    void SetLinkOpener(LinkOpener opener) { openLink_ = std::move(opener); }
    // The program ends its message loop when the window closes; tests do not.
    void SetQuitOnClose(bool quit) { quitOnClose_ = quit; }
    // Keyboard messages of the window's message loop: the accelerators, then
    // Tab, the arrows and the rest as in a dialog. True when it was handled.
    bool PreTranslateMessage(MSG& message);
    // Fills in the folder box, as if typed (the folder named on the command line).
    void SetFolder(const std::wstring& folder);
    bool Running() const { return running_; }

    // What tests and screenshots read.
    bool TagsSelected() const { return tagsSelected_; }
    bool StatusVisible() const { return statusVisible_; }
    const std::wstring& StatusLabelText() const { return statusText_; }
    int Progress() const;
    bool LinkVisited() const { return linkVisited_; }
    const std::wstring& LastBrowsedFolder() const { return lastBrowsed_; }
    // Places of the two describing labels and the contact link, in client pixels.
    RECT TransliterateLabelRect() const;
    RECT TagsLabelRect() const;
    RECT ContactLinkRect() const;
    UINT Dpi() const { return dpi_; }

    // RunView
    void SetStatusText(const std::string& text) override;
    void SetProgress(int percent) override;
    void SetStatusVisible(bool visible) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    int AskTagVersion(const std::string& fileName, const std::string& artist1,
                      const std::string& title1, const std::string& artist2,
                      const std::string& title2, const TagRoles& roles) override;
    bool StopAsked() const override;

    // The application's error box for an error that escaped a handler.
    void ShowHandlerError(const std::string& message);

private:
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK FolderEditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK ExtensionEditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK BrowseButtonProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls();
    void ApplyDpi(UINT dpi);
    void PaintScene();
    void Paint(HDC dc);
    void DrawItem(const DRAWITEMSTRUCT& item);
    void Command(int id, int code, HWND control);
    void LeftClick(POINT at);

    RECT PlaceOf(frontend::Role role) const;
    RECT StatusRect() const;
    bool Accelerate(wchar_t character);
    void DropFiles(HDROP drop);
    void CleanFolderText();
    HFONT FontOf(frontend::Role role) const;

    void LoadExtensions();
    void StoreExtensions();
    void UpdateStartButton();
    void BrowseForFolder();
    void SelectAction(bool tags);
    void StartRun();
    void LeaveExtensionBox();
    bool TypeExtensionCharacter(HWND edit, wchar_t character);
    void OpenContactLink();
    std::wstring ControlText(ControlId id) const;

    frontend::ExtensionStore& store_;
    frontend::ExtensionList extensions_;
    DiskFolderAccess folderAccess_;
    std::unique_ptr<TagVersionDialog> question_;
    LinkOpener openLink_;

    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    std::map<frontend::Role, HFONT> fonts_;
    HBITMAP scene_ = nullptr;
    HBITMAP tile_ = nullptr;
    HICON icon_ = nullptr;
    HBITMAP folderGlyph_ = nullptr;

    bool tagsSelected_ = false;
    bool statusVisible_ = false;
    std::wstring statusText_;  // the layout's text until a run sets one
    bool linkVisited_ = false;
    bool running_ = false;
    mutable bool stopRequested_ = false;
    // The answer "apply to all files" holds for the rest of a run.
    std::optional<int> answerForAll_;
    bool closeAfterRun_ = false;
    bool quitOnClose_ = false;
    std::wstring lastBrowsed_;
};

}  // namespace quillow::win
