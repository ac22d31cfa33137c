#include "MainWindow.h"

#include <shellapi.h>

#include <algorithm>
#include <stdexcept>

#include "FailureBox.h"
#include "FolderBrowser.h"
#include "FolderEdit.h"
#include "Painting.h"
#include "ReportDialog.h"
#include "TagVersionDialog.h"
#include "WinText.h"
#include "frontend/AccessibleName.h"
#include "frontend/Layout.h"
#include "frontend/WindowRules.h"

namespace quillow::win {

using frontend::ControlKind;
using frontend::Role;

namespace {

constexpr wchar_t kWindowClass[] = L"QuillowMainWindow";
constexpr UINT_PTR kFolderTimer = 1;
// Edits are checked at once (EN_CHANGE); the timer follows what changes on
// disk under an unchanged text, at a pace that costs next to nothing idle.
constexpr UINT kFolderTimerInterval = 200;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// The status note's lines wrap within the panel; a word too long for it ends
// in an ellipsis.
constexpr UINT kNoteFormat = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX;

int IdOf(Role role) {
    switch (role) {
        case Role::TransliterateChoice:
            return kTransliterateChoice;
        case Role::TagsChoice:
            return kTagsChoice;
        case Role::FolderEdit:
            return kFolderEdit;
        case Role::ExtensionBox:
            return kExtensionBox;
        case Role::StartButton:
            return kStartButton;
        case Role::ProgressGauge:
            return kProgressGauge;
        default:
            return 0;
    }
}

}  // namespace

MainWindow::MainWindow(frontend::ExtensionStore& store)
    : LayoutWindow(frontend::MainWindowLayout(), IdOf), store_(store) {
    openLink_ = [](const std::wstring& link) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = link.c_str();
        info.nShow = SW_SHOWNORMAL;
        return ShellExecuteExW(&info) != FALSE;
    };
}

MainWindow::~MainWindow() {
    report_.reset();
    failureBox_.reset();
    question_.reset();
    Destroy();
}

bool MainWindow::Create(HINSTANCE instance) {
    if (!CreateFrame(instance, kWindowClass, kStyle, 0, nullptr)) {
        return false;
    }
    taskbar_.Attach(Handle());
    // Folders (or files) dropped on the window fill the folder box.
    DragAcceptFiles(Handle(), TRUE);
    SetTimer(Handle(), kFolderTimer, kFolderTimerInterval, nullptr);
    question_ = std::make_unique<TagVersionDialog>(Handle());
    failureBox_ = std::make_unique<FailureBox>(Handle());
    report_ = std::make_unique<ReportDialog>(Handle());
    return question_->Create(instance) && failureBox_->Create(instance) &&
           report_->Create(instance);
}

HWND MainWindow::CreateChild(const frontend::Control& control, int id, DWORD style) {
    switch (control.kind) {
        case ControlKind::Gauge:
            return CreateGauge(Handle(), id, style);
        case ControlKind::FolderEdit:
            return CreateFolderEdit(Handle(), id, kBrowseButton,
                                    Wide(frontend::AccessibleNameOf(control.text)), style);
        case ControlKind::ExtensionBox:
            extensionBox_.Create(Handle(), id, style,
                                 [this](const std::string& message) { ShowHandlerError(message); });
            return extensionBox_.Handle();
        default:
            return nullptr;
    }
}

void MainWindow::PlaceChild(const frontend::Control& control, HWND child, const RECT& place) {
    if (control.kind == ControlKind::FolderEdit) {
        PlaceFolderEdit(child, place, Dpi());
    } else if (control.kind == ControlKind::ExtensionBox) {
        extensionBox_.Place(place, Dpi());
    } else {
        LayoutWindow::PlaceChild(control, child, place);
    }
}

void MainWindow::Show(int showCommand) {
    extensionBox_.Load(store_);
    CentreOnScreen();
    ShowWindow(Handle(), showCommand);
    UpdateWindow(Handle());
    SetFocus(Control(TagsSelected() ? kTagsChoice : kTransliterateChoice));
}

void MainWindow::ShowHandlerError(const std::string& message) {
    MessageBoxW(Handle(), Wide(frontend::ErrorBoxText(message)).c_str(),
                Wide(frontend::kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------- painting

RECT MainWindow::StatusRect() const {
    // The label sizes itself to its text, at most the panel's width.
    RECT place = PlaceOf(Role::StatusLabel);
    place.right = PlaceOf(Role::Background).left;
    place.bottom = place.top + Scale(2 * Layout().Find(Role::StatusLabel).font.pixelSize, Dpi());
    return place;
}

RECT MainWindow::NoteRect() const {
    // Its lines end right above the status text.
    RECT place = PlaceOf(Role::StatusNote);
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, FontOf(Role::StatusNote));
    RECT needed = place;
    const std::wstring& note = TextOf(Role::StatusNote);
    DrawTextW(dc, note.c_str(), -1, &needed, kNoteFormat | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    place.top = std::max(place.top, place.bottom - (needed.bottom - needed.top));
    return place;
}

// The status line, its note and the link, whose texts and colour change.
void MainWindow::PaintOver(HDC dc) {
    if (statusVisible_) {
        const frontend::Control& status = Layout().Find(Role::StatusLabel);
        DrawLabel(dc, TextOf(Role::StatusLabel), PlaceOf(Role::StatusLabel),
                  FontOf(Role::StatusLabel), Rgb(status.textColor));
        if (!TextOf(Role::StatusNote).empty()) {
            DrawLabel(dc, TextOf(Role::StatusNote), NoteRect(), FontOf(Role::StatusNote),
                      Rgb(Layout().Find(Role::StatusNote).textColor), kNoteFormat);
        }
    }
    const COLORREF linkColor =
        linkVisited_ ? Rgb(frontend::kVisitedLink) : GetSysColor(COLOR_HIGHLIGHT);
    DrawLabel(dc, TextOf(Role::ContactLink), ContactLinkRect(), FontOf(Role::ContactLink),
              linkColor);
}

// ---------------------------------------------------------------- handlers

std::wstring MainWindow::FolderText() const { return WindowText(Control(kFolderEdit)); }

void MainWindow::SetFolder(const std::wstring& folder) {
    // The edit box reports this as EN_CHANGE, so a folder set by code or by a drop goes through
    // the same handling as a typed one.
    SetWindowTextW(Control(kFolderEdit), folder.c_str());
}

void MainWindow::UpdateStartButton() {
    const bool enable = frontend::StartButtonEnabled(Narrow(FolderText()));
    HWND button = Control(kStartButton);
    if ((IsWindowEnabled(button) != FALSE) != enable) {
        EnableWindow(button, enable ? TRUE : FALSE);
    }
}

void MainWindow::CleanFolderText() {
    if (const std::optional<std::string> cleaned =
            frontend::CleanedFolderText(Narrow(FolderText()))) {
        HWND edit = Control(kFolderEdit);
        SetWindowTextW(edit, Wide(*cleaned).c_str());
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    }
}

void MainWindow::BrowseForFolder() {
    if (const std::optional<std::wstring> chosen = win::BrowseForFolder(Handle(), lastBrowsed_)) {
        SetFolder(*chosen);
    }
    // Whether a folder was chosen or not, the focus goes to the first action.
    SetFocus(Control(kTransliterateChoice));
}

void MainWindow::OpenContactLink() {
    if (openLink_ && openLink_(Wide(frontend::kContactLink))) {
        linkVisited_ = true;
        // The whole text, which runs on past the label's place.
        RECT place = ContactLinkRect();
        place.right = PlaceOf(Role::Background).left;
        InvalidateRect(Handle(), &place, FALSE);
    }
}

void MainWindow::Command(int id, int code) {
    switch (id) {
        case kStartButton:
            if (code == BN_CLICKED && IsWindowEnabled(Control(kStartButton))) {
                StartRun();
            }
            break;
        case kBrowseButton:
            if (code == BN_CLICKED) {
                BrowseForFolder();
            }
            break;
        case kFolderEdit:
            if (code == EN_CHANGE) {
                CleanFolderText();
                UpdateStartButton();
                FollowFolderText(Narrow(FolderText()));
            }
            break;
        case kExtensionBox:
            if (code == CBN_KILLFOCUS) {
                extensionBox_.Left();
            }
            break;
        default:
            // Enter and Escape (IDOK, IDCANCEL) do nothing in this window.
            break;
    }
}

// ---------------------------------------------------------------- the run

void MainWindow::StartRun() {
    if (Running()) {
        return;
    }
    const FileSelection files = frontend::RunSelection(Narrow(extensionBox_.Text()));
    const frontend::RunFolder folder = frontend::FolderForRun(Narrow(FolderText()));
    if (folder.newBoxText) {
        SetFolder(Wide(*folder.newBoxText));
    }
    const RunMode mode = TagsSelected() ? RunMode::FromTags : RunMode::Transliterate;
    // Between files the window paints and takes Esc and closing; all other
    // input to it is dropped until the run ends (StopAsked).
    stopRequested_ = false;
    sessionEnding_ = false;
    taskbar_.SetPercent(0);
    taskbar_.Show(TaskbarProgress::State::Running);
    try {
        WindowRunView::StartRun(folderAccess_, folder.folder, files, mode);
        taskbar_.Show(TaskbarProgress::State::None);
    } catch (const std::exception& error) {
        taskbar_.Show(TaskbarProgress::State::None);
        ShowHandlerError(error.what());
    }
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
}

void MainWindow::PaintProgress() {
    HWND window = Handle();
    if (window == nullptr) {
        return;
    }
    RECT status = StatusRect();
    RedrawWindow(window, &status, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
    RedrawWindow(Control(kProgressGauge), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

bool MainWindow::StopAsked() const {
    // After every file the messages waiting go through, but of the input to
    // this window only Esc and closing act. So the window never counts as
    // hung, and a stop lands after the file in hand.
    HWND window = Handle();
    if (window == nullptr) {
        return stopRequested_;
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            stopRequested_ = true;
            break;
        }
        const bool ours =
            message.hwnd != nullptr && (message.hwnd == window || IsChild(window, message.hwnd));
        if (ours && message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
            if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
                stopRequested_ = true;
            } else if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4) {
                DispatchMessageW(&message);  // Alt+F4 closes, which stops
            }
            continue;
        }
        if (ours && ((message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) ||
                     message.message == WM_DROPFILES)) {
            if (message.message == WM_DROPFILES) {
                DragFinish(reinterpret_cast<HDROP>(message.wParam));
            }
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return stopRequested_;
}

void MainWindow::EndSession() {
    // The process may be ended at any moment after this returns: the list as
    // it stands is written now (a text typed in the box and not yet taken
    // stays out), nothing is freed, and no box holds the end up. A run, also
    // one waiting in a box, stops after the file in hand.
    (void)extensionBox_.List().Store(store_);
    stopRequested_ = true;
    sessionEnding_ = true;
}

// ---------------------------------------------------------------- RunView

void MainWindow::SetStatusText(const std::string& text) {
    SetText(Role::StatusLabel, Wide(text));
    // Painted when the run's view asks (PaintProgress) or at the next repaint.
    RECT place = StatusRect();
    InvalidateRect(Handle(), &place, FALSE);
}

void MainWindow::SetStatusNote(const std::string& text) {
    RECT place = PlaceOf(Role::StatusNote);
    SetText(Role::StatusNote, Wide(text));
    InvalidateRect(Handle(), &place, FALSE);
}

void MainWindow::SetProgress(int percent) {
    SendMessageW(Control(kProgressGauge), kGaugeSetValue, static_cast<WPARAM>(percent), 0);
    taskbar_.SetPercent(percent);
}

int MainWindow::Progress() const {
    return static_cast<int>(SendMessageW(Control(kProgressGauge), kGaugeGetValue, 0, 0));
}

void MainWindow::SetStatusVisible(bool visible) {
    statusVisible_ = visible;
    // SW_SHOWNA: shown, but not repainted until the window's next paint.
    ShowWindow(Control(kProgressGauge), visible ? SW_SHOWNA : SW_HIDE);
    InvalidateRect(Handle(), nullptr, FALSE);
}

void MainWindow::ShowError(const std::string& text, const std::string& caption) {
    // Owned by the window, which stays disabled while the box shows; the
    // taskbar button turns red meanwhile.
    const TaskbarProgress::Scoped waiting(taskbar_, TaskbarProgress::State::Error);
    MessageBoxW(Handle(), Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

frontend::WindowRunView::FailureAnswer MainWindow::ShowFailure(
    const frontend::ErrorBoxTexts& box) {
    if (sessionEnding_) {
        return {true, true};  // no box holds the session's end up
    }
    // An error box too: the taskbar button red while it waits.
    const TaskbarProgress::Scoped waiting(taskbar_, TaskbarProgress::State::Error);
    return failureBox_->Ask(box);
}

void MainWindow::ShowReport(const frontend::ReportTexts& texts) {
    // A window closing during its run, or a session ending, without a report.
    if (!closeAfterRun_ && !sessionEnding_) {
        report_->Show(texts);
    }
}

frontend::WindowRunView::TagAnswer MainWindow::AskQuestion(const frontend::QuestionTexts& texts) {
    const TaskbarProgress::Scoped waiting(taskbar_, TaskbarProgress::State::Waiting);
    const int version = question_->Ask(texts);
    return {version, question_->AppliesToAll()};
}

// ---------------------------------------------------------------- messages

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (taskbar_.HandleMessage(message)) {
        return 0;
    }
    switch (message) {
        case WM_TIMER:
            if (wParam == kFolderTimer) {
                UpdateStartButton();
            }
            return 0;
        case WM_LBUTTONDOWN: {
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const RECT link = ContactLinkRect();
            if (PtInRect(&link, at)) {
                OpenContactLink();
                return 0;
            }
            break;
        }
        case WM_SETCURSOR: {
            POINT at;
            GetCursorPos(&at);
            ScreenToClient(Handle(), &at);
            const RECT link = ContactLinkRect();
            if (reinterpret_cast<HWND>(wParam) == Handle() && PtInRect(&link, at)) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        }
        case WM_DROPFILES:
            if (const auto folder = DroppedFolder(reinterpret_cast<HDROP>(wParam))) {
                SetFolder(*folder);
                SetForegroundWindow(Handle());
            }
            return 0;
        case WM_QUERYENDSESSION:
            // Nothing to ask the user: the list is written when the session ends.
            return TRUE;
        case WM_ENDSESSION:
            if (wParam != FALSE) {
                EndSession();
            }
            return 0;
        case WM_CLOSE:
            if (Running()) {
                // Stops the run after the file in hand; the window closes then.
                stopRequested_ = true;
                closeAfterRun_ = true;
                return 0;
            }
            extensionBox_.Store(store_);
            DestroyWindow(Handle());
            return 0;
        case WM_DESTROY:
            KillTimer(Handle(), kFolderTimer);
            taskbar_.Detach();
            if (quitOnClose_) {
                PostQuitMessage(0);
            }
            return 0;
        default:
            break;
    }
    return LayoutWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace quillow::win
