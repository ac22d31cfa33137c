/*
 * Asks which of two versions of a file's tags to use, in one window that is created once, hidden,
 * and reused for each question. Ask fills in the texts, repaints the scene, and runs its own
 * message loop until a handler clears `open_`; the answer is then taken from the selection. The
 * backdrop and labels are drawn into the scene bitmap, while the radio buttons, check box and OK
 * button are owner-drawn children that keep no state of their own. ApplyDpi must have run before
 * anything is painted, since it makes the fonts, sizes and scene.
 */
#include "TagVersionDialog.h"

#include <commctrl.h>

#include <algorithm>

#include "LayoutWindow.h"
#include "Painting.h"
#include "WinText.h"

namespace quillow::win {

using frontend::ControlKind;
using frontend::Role;

namespace {

constexpr wchar_t kDialogClass[] = L"QuillowTagVersionDialog";
// Used both to create the window and to work out its frame, so the two agree. WS_CLIPCHILDREN
// keeps the copying of the scene in WM_PAINT from painting over the buttons.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

const frontend::WindowLayout& Layout() { return frontend::QuestionLayout(); }

// Zero marks a role that is only painted into the scene and has no child window; Create and
// ApplyDpi skip those.
int IdOf(Role role) {
    switch (role) {
        case Role::Version1Choice:
            return kVersion1Choice;
        case Role::Version2Choice:
            return kVersion2Choice;
        case Role::OkButton:
            return kOkButton;
        case Role::ApplyToAllChoice:
            return kApplyToAllChoice;
        default:
            return 0;
    }
}

}  // namespace

// Starts with the layout's own label texts; Ask later replaces those that depend on the question.
// The owner window and the tile are borrowed: the destructor leaves them alone, so both must
// remain valid while the dialog is in use.
TagVersionDialog::TagVersionDialog(HWND owner, HBITMAP tile) : owner_(owner), tile_(tile) {
    for (const frontend::Control& control : Layout().controls) {
        if (control.kind == ControlKind::Label) {
            lines_[control.role] = Wide(control.text);
        }
    }
}

// The window goes first, because its last messages still come to Handle and need the members. The
// tooltip is owned by the window and is destroyed with it.
TagVersionDialog::~TagVersionDialog() {
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
    }
    if (scene_ != nullptr) {
        DeleteObject(scene_);
    }
    for (auto& [role, font] : fonts_) {
        DeleteObject(font);
    }
}

// Returns false when the window cannot be made. The class is registered once per process, and a
// failed registration is tried again at the next call.
bool TagVersionDialog::Create(HINSTANCE instance) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW window{};
        window.cbSize = sizeof(window);
        window.lpfnWndProc = WindowProc;
        window.hInstance = instance;
        window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window.lpszClassName = kDialogClass;
        registered = RegisterClassExW(&window) != 0;
    }
    // The size is provisional until ApplyDpi sets the real one, and without WS_VISIBLE the window
    // stays hidden until Ask. `this` reaches WindowProc through the creation parameters.
    hwnd_ =
        CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, Wide(Layout().caption).c_str(), kStyle,
                        CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, owner_, nullptr, instance, this);
    if (hwnd_ == nullptr) {
        return false;
    }
    HMENU menu = GetSystemMenu(hwnd_, FALSE);
    // The dialog has a fixed size, so the system menu keeps only the entries for moving and
    // closing.
    for (UINT item : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
        DeleteMenu(menu, item, MF_BYCOMMAND);
    }
    for (const frontend::Control& control : Layout().controls) {
        const int id = IdOf(control.role);
        if (id == 0) {
            continue;
        }
        // Created with no size, as ApplyDpi places it. Owner-drawn buttons hold no check mark,
        // which is why the selection lives in `version1Selected_` and `appliesToAll_`.
        HWND child = CreateWindowExW(0, WC_BUTTONW, MarkedWide(control).c_str(),
                                     WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                     nullptr);
        if (control.kind == ControlKind::Radio) {
            // Each radio button is told the identifier of its partner.
            FollowRadioPairRule(child, id == kVersion1Choice ? kVersion2Choice : kVersion1Choice);
        } else if (control.kind == ControlKind::Button) {
            FollowButtonKeys(child);
        }
    }
    // The version pair (one tab stop), "apply to all files", then OK.
    ApplyTabOrder(hwnd_, Layout(), IdOf);
    // Comes last because it positions the children made above.
    ApplyDpi(GetDpiForWindow(hwnd_));
    return true;
}

// Widens the layout's width where a fixed label needs more room. A label at x 12 whose text
// measures 400 at 96 dpi asks for 24 + 400 = 424, and a layout width of 380 gives way to it.
// Measuring uses the layout's texts, not those of the current question, so the result depends on
// the dpi alone and long tags never stretch the dialog.
int TagVersionDialog::ClientWidth(UINT dpi) {
    int width = Scale(Layout().clientWidth, dpi);
    HDC dc = CreateCompatibleDC(nullptr);
    for (const frontend::Control& control : Layout().controls) {
        // A layout width of 0 takes a label out of the measuring; PaintScene shortens such a text
        // if it does not fit.
        if (control.kind != ControlKind::Label || control.place.width == 0) {
            continue;
        }
        HFONT font = MakeFont(control.font, dpi);
        HGDIOBJ old = SelectObject(dc, font);
        RECT used{0, 0, 0, 0};
        const std::wstring text = Wide(control.text);
        // Only measures. Without word wrapping, `used.right` is the width of the longest line.
        DrawTextW(dc, text.c_str(), -1, &used, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_CALCRECT);
        SelectObject(dc, old);
        DeleteObject(font);
        // The same margin right of the text as left of it.
        width = std::max(width, Scale(2 * control.place.x, dpi) + static_cast<int>(used.right));
    }
    DeleteDC(dc);
    return width;
}

// Rebuilds all that depends on the resolution: fonts first, then the window, the children and at
// last the scene, which needs the new fonts and `dpi_`. A dpi of 0, which GetDpiForWindow gives on
// failure, is taken as 96.
void TagVersionDialog::ApplyDpi(UINT dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    for (auto& [role, font] : fonts_) {
        DeleteObject(font);
    }
    fonts_.clear();
    for (const frontend::Control& control : Layout().controls) {
        // A control without text in the layout gets no entry in the font map.
        if (!control.text.empty()) {
            fonts_[control.role] = MakeFont(control.font, dpi_);
        }
    }
    const int clientWidth = ClientWidth(dpi_);
    RECT frame{0, 0, clientWidth, Scale(Layout().clientHeight, dpi_)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, WS_EX_DLGMODALFRAME, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The calculated frame can still differ from the real one, so the client area is measured and
    // corrected.
    FitClientArea(hwnd_, clientWidth, Scale(Layout().clientHeight, dpi_));
    for (const frontend::Control& control : Layout().controls) {
        const int id = IdOf(control.role);
        if (id == 0) {
            continue;
        }
        const RECT place = ScaleRect(control.place, dpi_);
        SetWindowPos(GetDlgItem(hwnd_, id), nullptr, place.left, place.top,
                     place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    PaintScene();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// Draws the backdrop and the labels into a new bitmap and notes which lines were cut. It must run
// again whenever `lines_` or the dpi changes, since WM_PAINT and the children's backgrounds only
// copy its result.
void TagVersionDialog::PaintScene() {
    if (scene_ != nullptr) {
        DeleteObject(scene_);
    }
    const int width = ClientWidth(dpi_);
    const int height = Scale(Layout().clientHeight, dpi_);
    HDC screen = GetDC(hwnd_);
    // Made from the window's context on purpose: a new memory context holds a monochrome bitmap,
    // and one compatible with that would have no colours.
    scene_ = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(hwnd_, screen);
    HGDIOBJ old = SelectObject(dc, scene_);
    FillSolid(dc, {0, 0, width, height}, Rgb(Layout().face));
    cutLines_.clear();
    for (const frontend::Control& control : Layout().controls) {
        RECT place = ScaleRect(control.place, dpi_);
        switch (control.kind) {
            case ControlKind::TiledBackground:
                // The client area can be wider than the layout, so the tiled band is stretched to
                // the real right edge.
                place.right = width;
                FillTiled(dc, place, tile_);
                break;
            case ControlKind::EtchedLineBottom:
                // The line is two pixels high and fills the last two rows: with a bottom of 100
                // these are 98 and 99.
                HorizontalEtch(dc, place.left, place.right, place.bottom - 2);
                break;
            case ControlKind::Label: {
                // One line each, never wrapped; what passes the dialog's right
                // edge ends in an ellipsis.
                place.right = width;
                // A label of height 0 in the layout reaches down to the bottom of the dialog.
                if (control.place.height == 0) {
                    place.bottom = height;
                }
                UINT format = DT_LEFT | DT_TOP | DT_NOPREFIX;
                const std::wstring& text = lines_[control.role];
                // Single-line drawing would ignore the line breaks, so a text that contains one is
                // drawn as several lines and gets no ellipsis.
                if (text.find(L'\n') == std::wstring::npos) {
                    format |= DT_SINGLELINE | DT_END_ELLIPSIS;
                }
                DrawLabel(dc, text, place, fonts_[control.role], Rgb(control.textColor), format);
                if ((format & DT_SINGLELINE) != 0 && !text.empty()) {
                    HGDIOBJ before = SelectObject(dc, fonts_[control.role]);
                    RECT needed{0, 0, 0, 0};
                    DrawTextW(dc, text.c_str(), -1, &needed,
                              DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
                    SelectObject(dc, before);
                    // A text needing 340 pixels where 300 are left has been shortened. Its place
                    // is reduced to the height of the line, so that the tip appears over the text
                    // and not over empty space below it.
                    if (needed.right > place.right - place.left) {
                        place.bottom = place.top + needed.bottom;
                        cutLines_.push_back({place, text});
                    }
                }
                break;
            }
            default:
                break;
        }
    }
    // Frees the bitmap from this context; otherwise WM_PAINT and CopyScene could not select it
    // into theirs.
    SelectObject(dc, old);
    DeleteDC(dc);
    SyncTooltips();
}

// Matches the tips to the lines cut in the latest scene, so that the full text can still be read.
// The tooltip window is made when a line is first cut and then kept; if it cannot be made, the
// dialog works without tips.
void TagVersionDialog::SyncTooltips() {
    if (tooltip_ == nullptr) {
        if (cutLines_.empty()) {
            return;
        }
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        if (tooltip_ == nullptr) {
            return;
        }
    }
    // Long texts wrap within about the dialog's width.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ClientWidth(dpi_));
    TOOLINFOW tool{};
    // The structure's size without its last field, which older common controls accept as well.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = hwnd_;
    // Tools are numbered from 1 without gaps, so counting down removes them all: after three tools
    // the identifiers 3, 2 and 1 go, and `tools_` ends at 0.
    for (; tools_ > 0; --tools_) {
        tool.uId = tools_;
        SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Not const, because `lpszText` wants a writable pointer.
    for (CutLine& line : cutLines_) {
        // The tooltip watches the dialog's mouse messages itself, so Handle has nothing to pass
        // on.
        tool.uFlags = TTF_SUBCLASS;
        tool.uId = ++tools_;
        tool.rect = line.place;
        tool.lpszText = line.text.data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Looks the role up without adding it; a role that has no text gives an empty string.
std::wstring TagVersionDialog::LineText(Role role) const {
    const auto found = lines_.find(role);
    return found == lines_.end() ? std::wstring() : found->second;
}

// One flag stands for the pair, so exactly one version is selected at any time; false means the
// second.
void TagVersionDialog::Select(bool version1) {
    version1Selected_ = version1;
    // Only the selected button of the pair is reached with Tab.
    SetPairTabStop(Control(version1 ? kVersion1Choice : kVersion2Choice),
                   Control(version1 ? kVersion2Choice : kVersion1Choice));
}

void TagVersionDialog::CheckApplyToAll(bool checked) {
    appliesToAll_ = checked;
    InvalidateRect(Control(kApplyToAllChoice), nullptr, FALSE);
}

// Draws background, box, tick and caption in that order, since the caption is transparent and
// needs the scene beneath it.
void TagVersionDialog::DrawCheckBox(const DRAWITEMSTRUCT& item, bool focused) {
    const frontend::Control& control = Layout().Find(Role::ApplyToAllChoice);
    CopyScene(item.hDC, scene_, item.hwndItem, item.rcItem);
    const int size = Scale(frontend::kRadioMarkSize, dpi_);
    const int left = item.rcItem.left + Scale(2, dpi_);
    const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size) / 2;
    RECT mark{left, top, left + size, top + size};
    FillSolid(item.hDC, mark, Rgb(frontend::kRadioFace));
    HBRUSH rim = CreateSolidBrush(Rgb(frontend::kRadioRim));
    FrameRect(item.hDC, &mark, rim);
    DeleteObject(rim);
    if (appliesToAll_) {
        HPEN pen = CreatePen(PS_SOLID, Scale(2, dpi_), Rgb(frontend::kRadioMark));
        HGDIOBJ old = SelectObject(item.hDC, pen);
        // The tick's corners lie on a grid of 13 and grow with the box: a size of 13 gives 3,6
        // then 5,9 then 10,3, and 26 doubles each.
        const POINT tick[] = {{left + size * 3 / 13, top + size * 6 / 13},
                              {left + size * 5 / 13, top + size * 9 / 13},
                              {left + size * 10 / 13, top + size * 3 / 13}};
        Polyline(item.hDC, tick, 3);
        SelectObject(item.hDC, old);
        DeleteObject(pen);
    }
    RECT text = item.rcItem;
    text.left = mark.right + Scale(5, dpi_);
    const std::wstring caption = MarkedWide(control);
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | PrefixFormat(hwnd_);
    DrawLabel(item.hDC, caption, text, fonts_[Role::ApplyToAllChoice], Rgb(control.textColor),
              format);
    if (focused) {
        RECT used = text;
        HGDIOBJ old = SelectObject(item.hDC, fonts_[Role::ApplyToAllChoice]);
        DrawTextW(item.hDC, caption.c_str(), -1, &used, format | DT_CALCRECT);
        SelectObject(item.hDC, old);
        // Moves the measured box to where the centred caption stands: a caption 14 high in a row
        // of 20 shifts by 3.
        OffsetRect(&used, 0, (text.bottom - text.top - (used.bottom - used.top)) / 2);
        InflateRect(&used, 1, 0);
        DrawFocusRect(item.hDC, &used);
    }
}

// Acts as a click on the marked control and moves the focus there too. The check box toggles; any
// match other than it and the first version selects the second. False leaves the key to others.
bool TagVersionDialog::Accelerate(wchar_t character) {
    const frontend::Control* control = FindAccelerator(Layout(), character);
    if (control == nullptr) {
        return false;
    }
    if (control->role == Role::ApplyToAllChoice) {
        CheckApplyToAll(!appliesToAll_);
        SetFocus(Control(kApplyToAllChoice));
        return true;
    }
    const bool version1 = control->role == Role::Version1Choice;
    Select(version1);
    SetFocus(Control(version1 ? kVersion1Choice : kVersion2Choice));
    return true;
}

// Shows one question and returns when it has been answered. The result carries only the chosen
// version; `appliesToAll_` keeps its value until the next question resets it.
int TagVersionDialog::Ask(const frontend::QuestionTexts& texts) {
    lines_[Role::FileNameLabel] = Wide(texts.fileName);
    lines_[Role::Artist1Label] = Wide(texts.artist1);
    lines_[Role::Title1Label] = Wide(texts.title1);
    lines_[Role::Artist2Label] = Wide(texts.artist2);
    lines_[Role::Title2Label] = Wide(texts.title2);
    // Which tags the question is between.
    lines_[Role::IntroLabel] = Wide(texts.intro);
    lines_[Role::Version1Choice] = Wide(texts.choice1);
    lines_[Role::Version2Choice] = Wide(texts.choice2);
    // Drawing takes the captions from `lines_`; the buttons' window texts are kept the same.
    SetWindowTextW(Control(kVersion1Choice), lines_[Role::Version1Choice].c_str());
    SetWindowTextW(Control(kVersion2Choice), lines_[Role::Version2Choice].c_str());
    PaintScene();
    InvalidateRect(hwnd_, nullptr, FALSE);
    // Each question starts afresh with the second version selected and the box cleared, so nothing
    // carries over from the one before.
    Select(false);
    CheckApplyToAll(false);

    if (!placed_) {
        // Centred over the main window the first time; later where the user left it.
        placed_ = true;
        RECT ownerFrame;
        GetWindowRect(owner_, &ownerFrame);
        CentreOn(hwnd_, ownerFrame);
    }

    // Modal: the main window takes no input until the dialog closes.
    EnableWindow(owner_, FALSE);
    // Set before the loop starts. OK and WM_CLOSE clear it while a message is dispatched, and the
    // loop ends at its next test.
    open_ = true;
    ShowWindow(hwnd_, SW_SHOW);
    SetFocus(Control(kVersion2Choice));
    MSG message;
    bool quit = false;
    while (open_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and -1 for an error. Both end the question, but only
        // the first is a request to end the program.
        if (got == 0 || got == -1) {
            quit = got == 0;
            break;
        }
        if (!PreTranslateMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The owner first, so that it becomes the active window again.
    EnableWindow(owner_, TRUE);
    ShowWindow(hwnd_, SW_HIDE);
    open_ = false;
    // This loop has consumed the WM_QUIT, so it is posted again with its exit code for the outer
    // loop to find.
    if (quit) {
        PostQuitMessage(static_cast<int>(message.wParam));
    }
    return frontend::QuestionAnswer(version1Selected_);
}

// Leaves messages of other windows alone. Alt with a character is tried before the dialog keys.
// True means the message has been dealt with, and dispatching it again would handle it twice.
bool TagVersionDialog::PreTranslateMessage(MSG& message) {
    if (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd)) {
        return false;
    }
    if (message.message == WM_SYSCHAR && Accelerate(static_cast<wchar_t>(message.wParam))) {
        return true;
    }
    return IsDialogMessageW(hwnd_, &message) != FALSE;
}

LRESULT CALLBACK TagVersionDialog::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<TagVersionDialog*>(create->lpCreateParams);
        // Stored here because Handle uses `hwnd_` for messages that arrive before CreateWindowExW
        // has returned.
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TagVersionDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages come before WM_NCCREATE, when no object is attached yet.
    if (self == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT TagVersionDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd_, &paint);
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, scene_);
            RECT client;
            GetClientRect(hwnd_, &client);
            BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
            SelectObject(source, old);
            DeleteDC(source);
            EndPaint(hwnd_, &paint);
            return 0;
        }
        // Claims the erasing is done: WM_PAINT covers the whole client area, and clearing it first
        // would only flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // The focus shows unless the system hides it until the keyboard is used.
            const bool focused =
                (item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0;
            if (item.CtlID == kOkButton) {
                DrawFlatButton(item.hDC, item.rcItem, Wide(Layout().Find(Role::OkButton).text),
                               fonts_[Role::OkButton], (item.itemState & ODS_SELECTED) != 0, true,
                               dpi_, focused);
                return TRUE;
            }
            if (item.CtlID == kApplyToAllChoice) {
                DrawCheckBox(item, focused);
                return TRUE;
            }
            const Role role =
                item.CtlID == kVersion1Choice ? Role::Version1Choice : Role::Version2Choice;
            const frontend::Control& control = Layout().Find(role);
            // True for the first button when the flag is set and for the second when it is not.
            const bool selected = (item.CtlID == kVersion1Choice) == version1Selected_;
            CopyScene(item.hDC, scene_, item.hwndItem, item.rcItem);
            // The mark is drawn without focus, as the focus frame goes around the caption below.
            DrawRadioMark(item.hDC, item.rcItem, selected, false, dpi_);
            RECT text = item.rcItem;
            text.left += Scale(frontend::kRadioMarkSize + 4, dpi_);
            // The choice as the current question names its tag, its
            // accelerator's digit marked where the text has it.
            const auto named = lines_.find(role);
            const std::wstring caption = Wide(frontend::MarkAccelerator(
                named != lines_.end() ? Narrow(named->second) : std::string(control.text),
                control.accelerator));
            const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | PrefixFormat(hwnd_);
            DrawLabel(item.hDC, caption, text, fonts_[role], Rgb(control.textColor), format);
            if (focused) {
                RECT used = text;
                HGDIOBJ old = SelectObject(item.hDC, fonts_[role]);
                DrawTextW(item.hDC, caption.c_str(), -1, &used, format | DT_CALCRECT);
                SelectObject(item.hDC, old);
                const int shift = (text.bottom - text.top - (used.bottom - used.top)) / 2;
                OffsetRect(&used, 0, shift);
                InflateRect(&used, 1, 0);
                DrawFocusRect(item.hDC, &used);
            }
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // The second of two quick clicks arrives as a double click. Counting it lets the check
            // box toggle twice, on and off again, while OK answers to a plain click only.
            if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
                if (id == kVersion1Choice || id == kVersion2Choice) {
                    Select(id == kVersion1Choice);
                } else if (id == kApplyToAllChoice) {
                    CheckApplyToAll(!appliesToAll_);
                } else if (id == kOkButton && code == BN_CLICKED) {
                    open_ = false;
                }
            }
            // Enter and Escape (IDOK, IDCANCEL) do not close the dialog.
            return 0;
        }
        case WM_UPDATEUISTATE:
            // Alt shows the accelerators' letters.
            DefWindowProcW(hwnd_, message, wParam, lParam);
            // The captions are drawn by WM_DRAWITEM, so the children must be repainted as well for
            // the accelerator marks to change.
            InvalidateRect(hwnd_, nullptr, FALSE);
            RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
            return 0;
        case WM_CLOSE:
            // Close box, system menu, Alt+F4: the selection answers all the same.
            open_ = false;
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ApplyDpi(HIWORD(wParam));
            // Only the suggested position is used; the size was already set by ApplyDpi from the
            // layout and the measured labels.
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace quillow::win
