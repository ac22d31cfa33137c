/*
 * Runs the main window on the plain Windows API: it builds the controls from a layout table,
 * paints them and drives a batch run from them. Create makes the children, scales them through
 * ApplyDpi and prepares the question dialog; Show must come after it. Window messages pass from
 * WindowProc to Handle and on to Command, which starts a run. The run works on the window's own
 * thread and reports through the RunView methods, while StopAsked lets waiting messages through.
 * running_, stopRequested_ and closeAfterRun_ carry a stop or close request from those messages
 * back to StartRun.
 */
#include "MainWindow.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <stdexcept>

#include "LayoutWindow.h"
#include "Painting.h"
#include "TagVersionDialog.h"
#include "WinText.h"
#include "engine/Engine.h"
#include "frontend/FolderBusy.h"
#include "frontend/Layout.h"
#include "frontend/Pictures.h"
#include "frontend/WindowRules.h"
#include "platform/FileSystem.h"

namespace quillow::win {

using frontend::ControlKind;
using frontend::Role;

namespace {

constexpr wchar_t kWindowClass[] = L"QuillowMainWindow";
constexpr wchar_t kGaugeClass[] = L"QuillowGauge";
constexpr UINT_PTR kFolderTimer = 1;
// Edits are checked at once (EN_CHANGE); the timer follows what changes on
// disk under an unchanged text, at a pace that costs next to nothing idle.
constexpr UINT kFolderTimerInterval = 200;
// ApplyDpi computes the frame from this same style, so the two must agree or the client area would
// come out the wrong size. WS_CLIPCHILDREN keeps the window's own painting from drawing over its
// controls.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

const frontend::WindowLayout& Layout() { return frontend::MainWindowLayout(); }

// The zero value marks a role that is painted by the window and has no child of its own. A new
// control that does get a window needs a case here: ApplyDpi skips id 0, so the window would stay
// at its initial size of nothing.
ControlId IdOf(Role role) {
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
            return ControlId{};
    }
}

// ApplyTabOrder takes a pointer to a function returning int, which a function returning the
// enumeration does not match.
int RoleId(Role role) { return IdOf(role); }

MainWindow* FromHandle(HWND hwnd) {
    return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// The gauge keeps its value and its font in its own window bytes, so that a
// run can repaint it alone and at once.
constexpr int kGaugeFontSlot = 0;
constexpr int kGaugeValueSlot = sizeof(LONG_PTR);

LRESULT CALLBACK GaugeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kGaugeSetValue) {
        const int value = frontend::ClampPercent(static_cast<int>(wParam));
        // The percentage is a whole number, so in a long run many files in a row can report the
        // same value. Those calls stop here without a repaint.
        if (GetWindowLongPtrW(hwnd, kGaugeValueSlot) != value) {
            SetWindowLongPtrW(hwnd, kGaugeValueSlot, value);
            InvalidateRect(hwnd, nullptr, FALSE);
            // UpdateWindow delivers WM_PAINT directly instead of waiting for the message loop,
            // which is why the bar moves while a run occupies the thread.
            UpdateWindow(hwnd);
        }
        return 0;
    }
    if (message == kGaugeGetValue) {
        return GetWindowLongPtrW(hwnd, kGaugeValueSlot);
    }
    if (message == WM_SETFONT) {
        // The gauge borrows the font and does not delete it; the handle belongs to the window's
        // fonts_ map.
        SetWindowLongPtrW(hwnd, kGaugeFontSlot, static_cast<LONG_PTR>(wParam));
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        const auto* font = reinterpret_cast<HFONT>(GetWindowLongPtrW(hwnd, kGaugeFontSlot));
        const int percent = static_cast<int>(GetWindowLongPtrW(hwnd, kGaugeValueSlot));
        const COLORREF background = Rgb(frontend::kGaugeBackground);
        const COLORREF bar = Rgb(frontend::kGaugeBar);
        FillSolid(dc, client, background);
        HBRUSH border = CreateSolidBrush(Rgb(frontend::kGaugeBorder));
        FrameRect(dc, &client, border);
        DeleteObject(border);
        RECT inner = client;
        // One pixel on each side is left to the border, so neither the bar nor the text is laid
        // out over it.
        InflateRect(&inner, -1, -1);
        RECT filled = inner;
        filled.right = inner.left + frontend::GaugeBarWidth(inner.right - inner.left, percent);
        FillSolid(dc, filled, bar);
        // Over the bar the text takes the background colour, elsewhere the bar's.
        const std::wstring text = Wide(frontend::GaugeText(percent));
        const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
        // The same text is drawn twice at the same place, first clipped to the bar and then, once
        // RestoreDC has lifted that clip, with the bar cut out. When the bar ends in the middle of
        // a digit, its left part takes one colour and its right part the other.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, filled.left, filled.top, filled.right, filled.bottom);
        DrawLabel(dc, text, inner, const_cast<HFONT>(font), background, format);
        RestoreDC(dc, saved);
        ExcludeClipRect(dc, filled.left, filled.top, filled.right, filled.bottom);
        DrawLabel(dc, text, inner, const_cast<HFONT>(font), bar, format);
        EndPaint(hwnd, &paint);
        return 0;
    }
    if (message == WM_ERASEBKGND) {
        // Painting covers the whole client area, so erasing it first would only cause flicker.
        return 1;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool Registered(HINSTANCE instance) {
    // Window classes belong to the process, not to one window, so a second window finds them
    // registered and must not register them again.
    static bool done = false;
    if (done) {
        return true;
    }
    WNDCLASSEXW window{};
    window.cbSize = sizeof(window);
    // This first procedure just stores the object passed to CreateWindowExW and leaves the rest to
    // Windows. Messages sent during creation therefore do not reach Handle while hwnd_ is still
    // unset.
    window.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    };
    window.hInstance = instance;
    window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window.lpszClassName = kWindowClass;
    WNDCLASSEXW gauge{};
    gauge.cbSize = sizeof(gauge);
    gauge.lpfnWndProc = GaugeProc;
    // Room for the two slots: in a 64-bit build 16 bytes, with the font at 0 and the value at 8.
    // Windows fills extra bytes with zero, so a new gauge starts at 0 percent.
    gauge.cbWndExtra = 2 * sizeof(LONG_PTR);
    gauge.hInstance = instance;
    gauge.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    gauge.lpszClassName = kGaugeClass;
    done = RegisterClassExW(&window) != 0 && RegisterClassExW(&gauge) != 0;
    return done;
}

}  // namespace

// Returns the first argument after the program name, or an empty string when there is none. For
// `app.exe "D:\My Music"` the splitting removes the quotes and the result is D:\My Music.
std::wstring FolderArgument(const wchar_t* commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr) {
        return {};
    }
    std::wstring folder = count >= 2 ? arguments[1] : L"";
    // The argument array and its strings are one block, so the folder has to be copied out before
    // this call.
    LocalFree(arguments);
    return folder;
}

MainWindow::MainWindow(frontend::ExtensionStore& store) : store_(store) {
    openLink_ = [](const std::wstring& link) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        // SEE_MASK_FLAG_NO_UI keeps Windows from showing an error box of its own; a failure shows
        // up just as a false result, which OpenContactLink uses to leave the link unvisited.
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = link.c_str();
        info.nShow = SW_SHOWNORMAL;
        return ShellExecuteExW(&info) != FALSE;
    };
}

MainWindow::~MainWindow() {
    // The dialog goes first because it was created with this window as owner and with tile_. The
    // drawing objects follow after the window is destroyed, since its controls hold the fonts
    // until then. If the user has already closed the window, WM_DESTROY has set hwnd_ to null and
    // the second step is skipped.
    question_.reset();
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
    }
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(scene_), static_cast<HGDIOBJ>(tile_),
                           static_cast<HGDIOBJ>(folderGlyph_)}) {
        if (object != nullptr) {
            DeleteObject(object);
        }
    }
    for (auto& [role, font] : fonts_) {
        DeleteObject(font);
    }
    if (icon_ != nullptr) {
        DestroyIcon(icon_);
    }
}

bool MainWindow::Create(HINSTANCE instance) {
    if (!Registered(instance)) {
        return false;
    }
    // The procedure is set after creation, once the object is reachable.
    hwnd_ = CreateWindowExW(0, kWindowClass, Wide(Layout().caption).c_str(), kStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, this);
    if (hwnd_ == nullptr) {
        return false;
    }
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    // No minimize or maximize box, and nothing in the menu to size with.
    HMENU menu = GetSystemMenu(hwnd_, FALSE);
    for (UINT item : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
        DeleteMenu(menu, item, MF_BYCOMMAND);
    }

    // Needed before ApplyDpi, which paints the scene with it, and before the question dialog,
    // which receives it.
    tile_ = MakeBitmap(frontend::BackgroundPicture());
    // Folders (or files) dropped on the window fill the folder box.
    DragAcceptFiles(hwnd_, TRUE);

    // The controls are created without position or size; ApplyDpi then places them and gives them
    // their fonts, so this order is fixed.
    CreateControls();
    ApplyDpi(GetDpiForWindow(hwnd_));
    SetTimer(hwnd_, kFolderTimer, kFolderTimerInterval, nullptr);

    question_ = std::make_unique<TagVersionDialog>(hwnd_, tile_);
    return question_->Create(instance);
}

// Creates a window for each radio button, push button, gauge, folder box and extension box in the
// table. Other kinds leave `child` null and exist as painted parts of the window. The procedures
// attached here get `this` as their data, so the object must outlive its child windows.
void MainWindow::CreateControls() {
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    for (const frontend::Control& control : Layout().controls) {
        const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(control.role)));
        DWORD state =
            WS_CHILD | (control.hidden ? 0 : WS_VISIBLE) | (control.disabled ? WS_DISABLED : 0);
        HWND child = nullptr;
        switch (control.kind) {
            case ControlKind::Radio:
                // Only the selected button of the pair is reached with Tab.
                child = CreateWindowExW(0, WC_BUTTONW, L"", state | BS_OWNERDRAW, 0, 0, 0, 0,
                                        hwnd_, id, instance, nullptr);
                FollowRadioPairRule(child, control.role == Role::TagsChoice ? kTransliterateChoice
                                                                            : kTagsChoice);
                if (control.role == Role::TagsChoice && control.checked) {
                    // The table decides the initial action. The member must agree with the tab
                    // stop that ApplyTabOrder gives the checked button, because DrawItem and
                    // SelectAction work from the member alone.
                    tagsSelected_ = true;
                }
                break;
            case ControlKind::Button:
                child = CreateWindowExW(0, WC_BUTTONW, MarkedWide(control).c_str(),
                                        state | BS_OWNERDRAW, 0, 0, 0, 0, hwnd_, id, instance,
                                        nullptr);
                FollowButtonKeys(child);
                break;
            case ControlKind::Gauge:
                child = CreateWindowExW(0, kGaugeClass, L"", state, 0, 0, 0, 0, hwnd_, id, instance,
                                        nullptr);
                break;
            case ControlKind::FolderEdit: {
                child = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                                        state | WS_TABSTOP | ES_AUTOHSCROLL | ES_NOHIDESEL, 0, 0, 0,
                                        0, hwnd_, id, instance, nullptr);
                // Made a child of the edit box so that it moves with it and sits inside its
                // border. Its notifications consequently go to the edit box, and FolderEditProc
                // has to pass them on.
                HWND browse = CreateWindowExW(
                    0, WC_BUTTONW, L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, child,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBrowseButton)), instance,
                    nullptr);
                SetWindowLongPtrW(browse, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
                // The subclass attached last runs first: BrowseButtonProc sees a key before
                // ButtonKeysProc does and hands on what it does not use. Both may use id 0 because
                // Windows tells subclasses apart by procedure and id together.
                FollowButtonKeys(browse);
                SetWindowSubclass(browse, BrowseButtonProc, 0, reinterpret_cast<DWORD_PTR>(this));
                SetWindowSubclass(child, FolderEditProc, 0, reinterpret_cast<DWORD_PTR>(this));
                break;
            }
            case ControlKind::ExtensionBox: {
                child = CreateWindowExW(
                    0, WC_COMBOBOXW, L"",
                    state | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0, 0, 0,
                    hwnd_, id, instance, nullptr);
                for (const std::string& item : extensions_.Items()) {
                    SendMessageW(child, CB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>(Wide(item).c_str()));
                }
                COMBOBOXINFO info{};
                info.cbSize = sizeof(info);
                // Typing goes to the edit field inside the combo box, which is a separate window.
                // It must be subclassed itself, since the box's own procedure would not see the
                // characters.
                if (GetComboBoxInfo(child, &info) && info.hwndItem != nullptr) {
                    SetWindowSubclass(info.hwndItem, ExtensionEditProc, 0,
                                      reinterpret_cast<DWORD_PTR>(this));
                }
                break;
            }
            default:
                break;
        }
        // The status label has no window; its text and visibility live in these members, and Paint
        // draws it from them.
        if (control.kind == ControlKind::Label && control.role == Role::StatusLabel) {
            statusText_ = Wide(control.text);
            statusVisible_ = !control.hidden;
        }
        if (control.kind == ControlKind::Gauge) {
            // The gauge shows and hides with the status label.
            statusVisible_ = !control.hidden;
        }
    }
    // Entering with the keyboard: the action pair, the folder box and its
    // browse button, the extension box, the start button.
    ApplyTabOrder(hwnd_, Layout(), RoleId);
}

// Rebuilds everything that depends on the resolution: fonts, window size, control places, glyph,
// icon and scene. It runs once from Create and again for each WM_DPICHANGED, so it has to release
// what the previous round made.
void MainWindow::ApplyDpi(UINT dpi) {
    dpi_ = dpi == 0 ? 96 : dpi;
    for (auto& [role, font] : fonts_) {
        DeleteObject(font);
    }
    fonts_.clear();
    for (const frontend::Control& control : Layout().controls) {
        if (!control.text.empty() || control.kind == ControlKind::Gauge ||
            control.kind == ControlKind::ExtensionBox || control.kind == ControlKind::FolderEdit) {
            fonts_[control.role] = MakeFont(control.font, dpi_);
        }
    }

    RECT frame{0, 0, Scale(Layout().clientWidth, dpi_), Scale(Layout().clientHeight, dpi_)};
    // Grows the rectangle outwards by the caption and borders, so its left and top can turn
    // negative. That is why the size is taken as a difference below.
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitClientArea(hwnd_, Scale(Layout().clientWidth, dpi_), Scale(Layout().clientHeight, dpi_));

    for (const frontend::Control& control : Layout().controls) {
        const ControlId id = IdOf(control.role);
        // Painted controls have no window to move; PaintScene and Paint scale their places
        // themselves.
        if (id == ControlId{}) {
            continue;
        }
        HWND child = Control(id);
        RECT place = ScaleRect(control.place, dpi_);
        if (fonts_.count(control.role) != 0) {
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[control.role]), FALSE);
        }
        int height = place.bottom - place.top;
        if (control.kind == ControlKind::ExtensionBox) {
            // The edit field takes the layout's height; the list drops below it.
            const int border = GetSystemMetricsForDpi(SM_CYEDGE, dpi_) * 2 + 2;
            // An index of -1 addresses the edit field instead of the list rows. The border is
            // taken off because the box adds it again: with an edge of 2 pixels it is 6, so a 21
            // pixel place leaves 15 for the field.
            SendMessageW(child, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - border);
            // The height of a combo box window includes its opened list, so without the addition
            // the list would have no room to drop down.
            height = height + Scale(100, dpi_);
        }
        SetWindowPos(child, nullptr, place.left, place.top, place.right - place.left, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (control.kind == ControlKind::FolderEdit) {
            RECT inside;
            GetClientRect(child, &inside);
            // The button is a square as high as the inside of the box. With an inside of 200 by 17
            // pixels it starts at 183, and the right margin of 18 keeps the text one pixel clear
            // of it.
            const int button = inside.bottom - inside.top;
            SetWindowPos(GetDlgItem(child, kBrowseButton), nullptr, inside.right - button, 0,
                         button, button, SWP_NOZORDER | SWP_NOACTIVATE);
            SendMessageW(child, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, button + 1));
        }
    }
    // The icon and the folder glyph drawn for this dpi, not scaled up.
    if (folderGlyph_ != nullptr) {
        DeleteObject(folderGlyph_);
    }
    folderGlyph_ = MakeBitmap(frontend::FolderGlyph(Scale(16, dpi_)));
    // The old icon stays alive until WM_SETICON has given the window the new one; destroying it
    // earlier would leave the window with a dead handle.
    HICON old = icon_;
    icon_ = MakeIcon(frontend::IconPicture(Scale(Layout().Find(Role::IconPicture).place.width, dpi_)));
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    if (old != nullptr) {
        DestroyIcon(old);
    }
    // Comes last because the scene is drawn with the fonts and the icon just made.
    PaintScene();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// Gives a role's place in client pixels at the current resolution. Painting and hit testing scale
// the same table entry, so a click lands on what the user sees.
RECT MainWindow::PlaceOf(Role role) const { return ScaleRect(Layout().Find(role).place, dpi_); }

RECT MainWindow::TransliterateLabelRect() const { return PlaceOf(Role::TransliterateLabel); }

RECT MainWindow::TagsLabelRect() const { return PlaceOf(Role::TagsLabel); }

RECT MainWindow::ContactLinkRect() const { return PlaceOf(Role::ContactLink); }

HFONT MainWindow::FontOf(Role role) const {
    const auto found = fonts_.find(role);
    return found == fonts_.end() ? nullptr : found->second;
}

// Everything that does not change while the window lives, drawn once per
// dots-per-inch into one bitmap: panel, rings, picture, lines, fixed labels.
void MainWindow::PaintScene() {
    if (scene_ != nullptr) {
        DeleteObject(scene_);
    }
    const int width = Scale(Layout().clientWidth, dpi_);
    const int height = Scale(Layout().clientHeight, dpi_);
    HDC screen = GetDC(hwnd_);
    // Made from the screen's context on purpose: a new memory context holds a one-colour bitmap,
    // and a bitmap compatible with that would be monochrome too.
    scene_ = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(hwnd_, screen);
    HGDIOBJ old = SelectObject(dc, scene_);
    FillSolid(dc, {0, 0, width, height}, Rgb(Layout().face));
    // Table order is paint order, so a shape listed later covers the ones before it where they
    // overlap.
    for (const frontend::Control& control : Layout().controls) {
        const RECT place = ScaleRect(control.place, dpi_);
        switch (control.kind) {
            case ControlKind::FilledRectangle:
                FillSolid(dc, place, Rgb(control.fill));
                break;
            case ControlKind::EllipseOutline:
                EllipseOutline(dc, place, Rgb(control.fill), Scale(control.penWidth, dpi_));
                break;
            case ControlKind::TiledBackground:
                FillTiled(dc, place, tile_);
                break;
            case ControlKind::EtchedLineLeft:
                VerticalEtch(dc, place.left, place.top, place.bottom);
                break;
            case ControlKind::EtchedLineBottom:
                HorizontalEtch(dc, place.left, place.right, place.bottom - 2);
                break;
            case ControlKind::Label:
            case ControlKind::ClickLabel:
                // The status text changes during a run, so it is kept out of the scene and Paint
                // draws it on top each time.
                if (control.role != Role::StatusLabel) {
                    // Never wrapped; a label may run on into the free space beside it.
                    // An accelerator's letter is underlined as the system shows them.
                    const UINT format = control.accelerator.empty()
                                            ? DT_LEFT | DT_TOP | DT_NOPREFIX | DT_NOCLIP
                                            : DT_LEFT | DT_TOP | DT_NOCLIP | PrefixFormat(hwnd_);
                    DrawLabel(dc, MarkedWide(control), place, FontOf(control.role),
                              Rgb(control.textColor), format);
                }
                break;
            case ControlKind::Picture:
                DrawIconEx(dc, place.left, place.top, icon_, place.right - place.left,
                           place.bottom - place.top, 0, nullptr, DI_NORMAL);
                break;
            default:
                break;
        }
    }
    // A bitmap can be selected into one context at a time, so the scene has to be released here
    // before Paint can select it.
    SelectObject(dc, old);
    DeleteDC(dc);
}

void MainWindow::Paint(HDC target) {
    RECT client;
    GetClientRect(hwnd_, &client);
    // Drawn off screen first, so that nothing flickers.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP buffer = CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBuffer = SelectObject(dc, buffer);
    HDC sceneDc = CreateCompatibleDC(target);
    HGDIOBJ oldScene = SelectObject(sceneDc, scene_);
    // The fixed parts are one copy from the scene; just the status text and the link, whose colour
    // can change, are drawn afresh on top.
    BitBlt(dc, 0, 0, client.right, client.bottom, sceneDc, 0, 0, SRCCOPY);
    SelectObject(sceneDc, oldScene);
    DeleteDC(sceneDc);

    if (statusVisible_) {
        const frontend::Control& status = Layout().Find(Role::StatusLabel);
        RECT place = ScaleRect(status.place, dpi_);
        DrawLabel(dc, statusText_, place, FontOf(Role::StatusLabel), Rgb(status.textColor));
    }
    const frontend::Control& link = Layout().Find(Role::ContactLink);
    const COLORREF linkColor =
        linkVisited_ ? Rgb(frontend::kVisitedLink) : GetSysColor(COLOR_HIGHLIGHT);
    DrawLabel(dc, Wide(link.text), ScaleRect(link.place, dpi_), FontOf(Role::ContactLink),
              linkColor);

    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // The buffer must leave the context before it is deleted, since a bitmap that is still
    // selected cannot be deleted.
    SelectObject(dc, oldBuffer);
    DeleteObject(buffer);
    DeleteDC(dc);
}

void MainWindow::DrawItem(const DRAWITEMSTRUCT& item) {
    // The focus shows unless the system hides it until the keyboard is used.
    const bool focused =
        (item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0;
    switch (item.CtlID) {
        case kTransliterateChoice:
        case kTagsChoice:
            CopyScene(item.hDC, scene_, item.hwndItem, item.rcItem);
            // The comparison yields the mark for both buttons. With tagsSelected_ true, the tags
            // button gives true == true and is marked while the other gives false == true and is
            // not; with it false, the other button gives false == false and takes the mark.
            DrawRadioMark(item.hDC, item.rcItem, (item.CtlID == kTagsChoice) == tagsSelected_,
                          focused, dpi_);
            break;
        case kStartButton:
            DrawFlatButton(item.hDC, item.rcItem, MarkedWide(Layout().Find(Role::StartButton)),
                           FontOf(Role::StartButton), (item.itemState & ODS_SELECTED) != 0,
                           (item.itemState & ODS_DISABLED) == 0, dpi_, focused,
                           PrefixFormat(hwnd_));
            break;
        case kBrowseButton: {
            const bool pressed = (item.itemState & ODS_SELECTED) != 0;
            DrawFrameControl(item.hDC, const_cast<RECT*>(&item.rcItem), DFC_BUTTON,
                             DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
            const int size = Scale(16, dpi_);
            // Centres the glyph and moves it one pixel right when pressed: in a button 20 pixels
            // wide a 16 pixel glyph starts at 2, or at 3 while held down. The next line does the
            // same downwards.
            const int left = (item.rcItem.left + item.rcItem.right - size) / 2 + (pressed ? 1 : 0);
            const int top = (item.rcItem.top + item.rcItem.bottom - size) / 2 + (pressed ? 1 : 0);
            HDC glyph = CreateCompatibleDC(item.hDC);
            HGDIOBJ old = SelectObject(glyph, folderGlyph_);
            // The glyph's own alpha channel decides the blending; the constant 255 adds no further
            // transparency.
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            GdiAlphaBlend(item.hDC, left, top, size, size, glyph, 0, 0, size, size, blend);
            SelectObject(glyph, old);
            DeleteDC(glyph);
            if (focused) {
                RECT focus = item.rcItem;
                InflateRect(&focus, -Scale(3, dpi_), -Scale(3, dpi_));
                DrawFocusRect(item.hDC, &focus);
            }
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------- life

void MainWindow::Show(int showCommand) {
    // Loaded before the window appears, so it first shows with the stored list. Error boxes from
    // the loading can therefore come up ahead of the window itself.
    LoadExtensions();
    // Centred on the screen's work area.
    CentreOn(hwnd_, WorkAreaOf(hwnd_));
    ShowWindow(hwnd_, showCommand);
    UpdateWindow(hwnd_);
    // The focus starts on the selected action, the one button of the pair that Tab can reach.
    SetFocus(Control(tagsSelected_ ? kTagsChoice : kTransliterateChoice));
}

void MainWindow::LoadExtensions() {
    HWND box = Control(kExtensionBox);
    // Selecting the first built-in item puts its text into the box. The text is saved in `shown`
    // because CB_RESETCONTENT empties the edit field together with the list.
    SendMessageW(box, CB_SETCURSEL, 0, 0);
    const std::wstring shown = ControlText(kExtensionBox);
    const std::optional<std::string> message = extensions_.Load(store_);
    // The stored list replaces the items; the box keeps showing its text.
    SendMessageW(box, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : extensions_.Items()) {
        const LRESULT added =
            SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
        if (added == CB_ERR || added == CB_ERRSPACE) {
            // Stops at the first failure, so the user sees one error box and not one for each
            // remaining item.
            ShowHandlerError("Unable to insert a line");
            break;
        }
    }
    SetWindowTextW(box, shown.c_str());
    // Reported after the box is filled, so the list is in its final state while the message waits
    // for an answer.
    if (message) {
        ShowHandlerError(*message);
    }
}

void MainWindow::StoreExtensions() {
    // The program ends even when the list could not be stored.
    if (const std::optional<std::string> message = extensions_.Store(store_)) {
        ShowHandlerError(*message);
    }
}

void MainWindow::ShowHandlerError(const std::string& message) {
    MessageBoxW(hwnd_, Wide(frontend::ErrorBoxText(message)).c_str(),
                Wide(frontend::kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------- handlers

std::wstring MainWindow::ControlText(ControlId id) const {
    HWND control = Control(id);
    // One more than the reported length leaves room for the terminator. The reported length may be
    // larger than the real one, so the string is then cut to the count actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Called for each change of the folder text and by the timer, five times a second at 200 ms.
void MainWindow::UpdateStartButton() {
    const bool enable = frontend::StartButtonEnabled(Narrow(ControlText(kFolderEdit)));
    HWND button = Control(kStartButton);
    // Enabling is done just on a real change, so the timer does not make the button redraw over
    // and over.
    if ((IsWindowEnabled(button) != FALSE) != enable) {
        EnableWindow(button, enable ? TRUE : FALSE);
    }
}

void MainWindow::SelectAction(bool tags) {
    // Clicks, arrow keys, labels and accelerators can all ask for the action that is already
    // selected; returning here avoids a needless repaint.
    if (tagsSelected_ == tags) {
        return;
    }
    tagsSelected_ = tags;
    // Only the selected button of the pair is reached with Tab.
    SetPairTabStop(Control(tags ? kTagsChoice : kTransliterateChoice),
                   Control(tags ? kTransliterateChoice : kTagsChoice));
}

namespace {

// Lives on BrowseForFolder's stack, which is enough because SHBrowseForFolderW returns after the
// dialog has closed. `lastHighlighted` points to the window's lastBrowsed_, so highlighting a
// folder is remembered even when the dialog is cancelled.
struct BrowseState {
    std::wstring title;
    std::wstring preselect;
    std::wstring* lastHighlighted;
};

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
    auto* state = reinterpret_cast<BrowseState*>(data);
    if (message == BFFM_INITIALIZED) {
        // Centred on the screen, the title in the status line at first.
        CentreOn(dialog, WorkAreaOf(dialog));
        SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0,
                     reinterpret_cast<LPARAM>(state->title.c_str()));
        if (!state->preselect.empty()) {
            // TRUE says that the value passed is a path string; with FALSE the dialog would read
            // it as an item list.
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                         reinterpret_cast<LPARAM>(state->preselect.c_str()));
        }
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH * 4] = {};
        // Some entries in the tree are no folders on disk and have no path. For those OK is
        // disabled and the remembered folder stays as it was.
        const bool onDisk =
            SHGetPathFromIDListEx(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path,
                                  static_cast<DWORD>(std::size(path)), GPFIDL_DEFAULT) != FALSE;
        SendMessageW(dialog, BFFM_ENABLEOK, 0, onDisk ? TRUE : FALSE);
        if (onDisk) {
            *state->lastHighlighted = path;
            // Long paths are shortened with an ellipsis to fit the status line.
            wchar_t shown[64] = {};
            PathCompactPathExW(shown, path, static_cast<UINT>(std::size(shown)), 0);
            SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(shown));
        } else {
            SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(L""));
        }
    }
    return 0;
}

}  // namespace

void MainWindow::BrowseForFolder() {
    BrowseState state{Wide(frontend::kBrowseTitle), {}, &lastBrowsed_};
    // The remembered folder may have been removed since the last browse, so it is checked again
    // before it is preselected.
    if (!lastBrowsed_.empty() && platform::IsDirectory(Narrow(lastBrowsed_))) {
        state.preselect = lastBrowsed_;
    }
    PIDLIST_ABSOLUTE root = nullptr;
    // Limits the tree to the computer's drives. If the call fails, `root` stays null and the
    // dialog starts from the desktop instead.
    SHGetSpecialFolderLocation(hwnd_, CSIDL_DRIVES, &root);
    BROWSEINFOW info{};
    info.hwndOwner = hwnd_;
    info.pidlRoot = root;
    info.lpszTitle = state.title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&state);
    if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info)) {
        wchar_t path[MAX_PATH * 4] = {};
        if (SHGetPathFromIDListEx(chosen, path, static_cast<DWORD>(std::size(path)),
                                  GPFIDL_DEFAULT)) {
            // Changing the text raises EN_CHANGE, so Command tidies it and updates the start
            // button without a further call here.
            SetWindowTextW(Control(kFolderEdit), path);
        }
        CoTaskMemFree(chosen);
    }
    CoTaskMemFree(root);
    // Whether a folder was chosen or not, the focus goes to the first action.
    SetFocus(Control(kTransliterateChoice));
}

void MainWindow::StartRun() {
    // StopAsked dispatches messages during a run, so a start command could arrive while this
    // method is still active further up the stack.
    if (running_) {
        return;
    }
    const std::string extension = Narrow(ControlText(kExtensionBox));
    const frontend::RunFolder folder = frontend::FolderForRun(Narrow(ControlText(kFolderEdit)));
    // The folder for the run can come with a new text for the box. Setting it raises EN_CHANGE,
    // which is handled before the run begins.
    if (folder.newBoxText) {
        SetWindowTextW(Control(kFolderEdit), Wide(*folder.newBoxText).c_str());
    }
    const RunMode mode = tagsSelected_ ? RunMode::FromTags : RunMode::Transliterate;
    // Between files the window paints and takes Esc and closing; all other
    // input to it is dropped until the run ends (StopAsked).
    running_ = true;
    stopRequested_ = false;
    // An answer given for all files holds for one run; the next run asks again.
    answerForAll_.reset();
    try {
        Engine engine(*this, folderAccess_);
        BeginRun(folder.folder);
        // Takes the folder, the work and a second callback for a folder that is busy. In the
        // latter case the user gets the message box in place of a run.
        frontend::RunHoldingFolder(
            folder.folder,
            [&] {
                engine.RunBatch(folder.folder, extension, mode);
                // A run that matched no file says so: the counter stays, reading 0/0.
                SetStatusVisible(true);
            },
            [this] {
                ShowError(frontend::Say(frontend::Said::FolderBusyBoxText),
                          frontend::Say(frontend::Said::FolderBusyBoxCaption));
            });
    } catch (const std::exception& error) {
        // Catching here lets the lines below run after a failed batch too. Otherwise running_
        // would stay true, later starts would be ignored and closing would be put off forever.
        ShowHandlerError(error.what());
    }
    running_ = false;
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        // Posted and not called directly, because this method usually runs inside a message
        // handler of the same window. WM_CLOSE is then handled after the stack has unwound, with
        // running_ already false.
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    }
}

bool MainWindow::StopAsked() const {
    // After every file the counter and the gauge are painted now; then the
    // messages waiting go through, but of the input to this window only Esc
    // and closing act. So the window never counts as hung.
    if (hwnd_ == nullptr) {
        // The window is gone, so there is nothing to paint or to read messages for; just the flag
        // is reported.
        return stopRequested_;
    }
    RECT status = StatusRect();
    RedrawWindow(hwnd_, &status, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
    RedrawWindow(Control(kProgressGauge), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    MSG message;
    // The null window takes messages for all windows of this thread, so other windows keep
    // working. The filters below apply to this window and its children alone.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Taking WM_QUIT off the queue would hide it from the main loop, so it is posted again
            // and the run is asked to stop.
            PostQuitMessage(static_cast<int>(message.wParam));
            stopRequested_ = true;
            break;
        }
        const bool ours =
            message.hwnd != nullptr && (message.hwnd == hwnd_ || IsChild(hwnd_, message.hwnd));
        if (ours && message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
            if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
                stopRequested_ = true;
            } else if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4) {
                // Dispatching turns the key into WM_CLOSE for this window. Handle sees running_
                // and sets stopRequested_, which the return below then reports.
                DispatchMessageW(&message);  // Alt+F4 closes, which stops
            }
            continue;
        }
        // The range covers mouse messages of the client area. Those of the title bar are not in
        // it, so the close button keeps working during a run.
        if (ours && ((message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) ||
                     message.message == WM_DROPFILES)) {
            if (message.message == WM_DROPFILES) {
                // Even an ignored drop owns memory that the receiver has to release.
                DragFinish(reinterpret_cast<HDROP>(message.wParam));
            }
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return stopRequested_;
}

// Returns true when the message has been used up, in which case the message loop must not
// translate or dispatch it. Messages for other windows, the question dialog among them, are left
// alone.
bool MainWindow::PreTranslateMessage(MSG& message) {
    if (hwnd_ == nullptr || (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd))) {
        return false;
    }
    // Alt with a letter arrives as WM_SYSCHAR. It is tried against the layout's accelerators
    // before the dialog manager gets the message.
    if (message.message == WM_SYSCHAR && Accelerate(static_cast<wchar_t>(message.wParam))) {
        return true;
    }
    // Tab and the arrow keys move between the controls as in a dialog.
    return IsDialogMessageW(hwnd_, &message) != FALSE;
}

bool MainWindow::Accelerate(wchar_t character) {
    const frontend::Control* control = FindAccelerator(Layout(), character);
    // The window is disabled while a modal box is up; an accelerator must not start anything
    // behind it.
    if (control == nullptr || !IsWindowEnabled(hwnd_)) {
        return false;
    }
    // A label cannot take the focus, so its accelerator acts on the buddy control named in the
    // table. Role::Decoration stands for having no buddy, and then the control itself is the
    // target.
    const Role target = control->buddy != Role::Decoration ? control->buddy : control->role;
    switch (target) {
        case Role::TransliterateChoice:
        case Role::TagsChoice:
            SelectAction(target == Role::TagsChoice);
            SetFocus(Control(IdOf(target)));
            break;
        case Role::StartButton:
            // With the button disabled nothing starts, but the method still returns true, so the
            // key counts as handled.
            if (IsWindowEnabled(Control(kStartButton))) {
                SetFocus(Control(kStartButton));
                StartRun();
            }
            break;
        default:
            SetFocus(Control(IdOf(target)));
            break;
    }
    return true;
}

void MainWindow::SetFolder(const std::wstring& folder) {
    // The edit box reports this as EN_CHANGE, so a folder set by code or by a drop goes through
    // the same handling as a typed one.
    SetWindowTextW(Control(kFolderEdit), folder.c_str());
}

void MainWindow::DropFiles(HDROP drop) {
    // Item 0 is the first of the dropped files, and the others are ignored. With a null buffer the
    // call returns the length without the terminator, hence the extra character below.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
    DragFinish(drop);
    if (path.empty()) {
        return;
    }
    // A dropped file stands for its folder.
    if (!platform::IsDirectory(Narrow(path))) {
        const std::size_t cut = path.find_last_of(L"\\/");
        if (cut == std::wstring::npos) {
            return;
        }
        // Cuts at the last separator: "C:\Music\a.mp3" has it at 8 and becomes "C:\Music". For
        // "C:\a.mp3" it is at 2 after a colon, so three characters are kept; a bare "C:" would
        // mean the drive's current directory and not its root.
        path.resize(cut == 2 && path[1] == L':' ? 3 : cut);
    }
    SetFolder(path);
    SetForegroundWindow(hwnd_);
}

void MainWindow::CleanFolderText() {
    if (const std::optional<std::string> cleaned =
            frontend::CleanedFolderText(Narrow(ControlText(kFolderEdit)))) {
        HWND edit = Control(kFolderEdit);
        // Setting the text raises EN_CHANGE and so enters this method again. A text that has been
        // tidied once must therefore give no further result, or the calls would not end.
        SetWindowTextW(edit, Wide(*cleaned).c_str());
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    }
}

void MainWindow::LeaveExtensionBox() {
    HWND box = Control(kExtensionBox);
    // Only when the focus moves to another control of this window.
    HWND to = GetFocus();
    // A null focus means that it went to another program, and the box's own edit field still
    // counts as inside. In both cases the text is left as it is until the user really moves on.
    if (to == nullptr || !IsChild(hwnd_, to) || to == box || IsChild(box, to)) {
        return;
    }
    const std::wstring text = ControlText(kExtensionBox);
    const frontend::ExtensionList::Leave leave = extensions_.LeaveBox(Narrow(text));
    if (leave.action == frontend::ExtensionList::Leave::Action::Select) {
        SendMessageW(box, CB_SETCURSEL, leave.index, 0);
    } else if (leave.action == frontend::ExtensionList::Leave::Action::Append) {
        // Adding a string leaves the edit field alone, so the text stays as the user typed it.
        const LRESULT added =
            SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (added == CB_ERR || added == CB_ERRSPACE) {
            ShowHandlerError("Unable to insert a line");
        }
    }
}

// Returns true when the character has been dealt with here, by a refusal or by a completion, and
// the edit field must not insert it. False leaves the insertion to the field itself.
bool MainWindow::TypeExtensionCharacter(HWND edit, wchar_t character) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    // The selected characters are passed separately because typing replaces them: a full field
    // still takes a character when part of it is highlighted.
    if (!frontend::AcceptsTypedCharacter(
            frontend::CharacterCount(Narrow(text)),
            frontend::CharacterCount(Narrow(text.substr(start, end - start))))) {
        MessageBeep(MB_OK);
        return true;
    }
    // Completion: the first item that begins with what is typed so far
    // shows whole, its rest highlighted for the next character to replace.
    const std::wstring typed = text.substr(0, start) + character + text.substr(end);
    // Completion applies only when typing at the end. With an item "mp3", typing "m" shows "mp3"
    // with positions 1 to 3 highlighted; typing "p" replaces them, gives "mp", and the item is
    // shown again with just the 3 highlighted.
    if (end == text.size()) {
        if (const auto index = extensions_.CompletionItem(Narrow(typed))) {
            HWND box = Control(kExtensionBox);
            SendMessageW(box, CB_SETCURSEL, *index, 0);
            const int length = GetWindowTextLengthW(edit);
            SendMessageW(edit, EM_SETSEL, typed.size(), length);
            return true;
        }
    }
    return false;
}

void MainWindow::OpenContactLink() {
    // The colour changes only after a successful opening; a failed one leaves the link as it was.
    if (openLink_ && openLink_(Wide(frontend::kContactLink))) {
        linkVisited_ = true;
        // The whole text, which runs on past the label's place.
        RECT place = ContactLinkRect();
        place.right = PlaceOf(Role::Background).left;
        InvalidateRect(hwnd_, &place, FALSE);
    }
}

void MainWindow::LeftClick(POINT at) {
    // The two action labels and the link are painted and have no windows, so their clicks arrive
    // here and are told apart by position. A click elsewhere does nothing.
    const RECT transliterate = TransliterateLabelRect();
    const RECT tags = TagsLabelRect();
    const RECT link = ContactLinkRect();
    if (PtInRect(&transliterate, at)) {
        SelectAction(false);
    } else if (PtInRect(&tags, at)) {
        SelectAction(true);
    } else if (PtInRect(&link, at)) {
        OpenContactLink();
    }
}

void MainWindow::Command(int id, int code, HWND) {
    switch (id) {
        case kTransliterateChoice:
        case kTagsChoice:
            // Owner-drawn buttons report the second of two quick clicks as a double click, and
            // without this case it would be lost.
            if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
                SelectAction(id == kTagsChoice);
            }
            break;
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
                // The order matters because UpdateStartButton reads the box again and has to judge
                // the tidied text.
                CleanFolderText();
                UpdateStartButton();
            }
            break;
        case kExtensionBox:
            // Sent when the box loses the focus. By then GetFocus already names the new window, on
            // which LeaveExtensionBox depends.
            if (code == CBN_KILLFOCUS) {
                LeaveExtensionBox();
            }
            break;
        default:
            // Enter and Escape (IDOK, IDCANCEL) do nothing in this window.
            break;
    }
}

// ---------------------------------------------------------------- RunView

RECT MainWindow::StatusRect() const {
    // The label sizes itself to its text, at most the panel's width.
    RECT place = PlaceOf(Role::StatusLabel);
    // The status text may be longer than the label's place, so the area reaches to the tiled
    // panel. SetStatusText and StopAsked both use it, which makes the old text disappear
    // completely when a shorter one follows.
    place.right = PlaceOf(Role::Background).left;
    place.bottom = place.top + Scale(2 * Layout().Find(Role::StatusLabel).font.pixelSize, dpi_);
    return place;
}

void MainWindow::SetStatusText(const std::string& text) {
    statusText_ = Wide(text);
    // Painted between files (StopAsked) or at the next repaint.
    RECT place = StatusRect();
    InvalidateRect(hwnd_, &place, FALSE);
}

void MainWindow::SetProgress(int percent) {
    // SendMessageW returns after the gauge has limited the value to its range and repainted, so
    // callers need not check or refresh anything.
    SendMessageW(Control(kProgressGauge), kGaugeSetValue, static_cast<WPARAM>(percent), 0);
}

int MainWindow::Progress() const {
    return static_cast<int>(SendMessageW(Control(kProgressGauge), kGaugeGetValue, 0, 0));
}

void MainWindow::SetStatusVisible(bool visible) {
    // The flag governs the painted label, while the gauge is a real window and has to be shown or
    // hidden as well; the two are meant to change together.
    statusVisible_ = visible;
    // SW_SHOWNA: shown, but not repainted until the window's next paint.
    ShowWindow(Control(kProgressGauge), visible ? SW_SHOWNA : SW_HIDE);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void MainWindow::ShowError(const std::string& text, const std::string& caption) {
    // Owned by the window, which stays disabled while the box shows.
    MessageBoxW(hwnd_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONERROR);
}

int MainWindow::AskTagVersion(const std::string& fileName, const std::string& artist1,
                              const std::string& title1, const std::string& artist2,
                              const std::string& title2, const TagRoles& roles) {
    // After an answer for all files the dialog stays closed for the rest of the run. StartRun
    // clears the value.
    if (answerForAll_) {
        return *answerForAll_;
    }
    const int answer = question_->Ask(
        frontend::MakeQuestionTexts(fileName, artist1, title1, artist2, title2, roles));
    // Read after Ask has returned, since the user makes this choice in the dialog along with the
    // version.
    if (question_->AppliesToAll()) {
        answerForAll_ = answer;
    }
    return answer;
}

// ---------------------------------------------------------------- messages

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindow* self = FromHandle(hwnd);
    if (self == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

// Handles the window's messages. A case that returns has finished its message; one that breaks,
// like an unknown message, goes on to the default procedure at the end.
LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd_, &paint);
            Paint(dc);
            EndPaint(hwnd_, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_DRAWITEM:
            DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_TIMER:
            if (wParam == kFolderTimer) {
                UpdateStartButton();
            }
            return 0;
        case WM_LBUTTONDOWN:
            // The coordinates are signed 16-bit values: 0xFFFF has to become -1 and not 65535.
            LeftClick({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return 0;
        case WM_SETCURSOR: {
            POINT at;
            GetCursorPos(&at);
            ScreenToClient(hwnd_, &at);
            const RECT link = ContactLinkRect();
            // The position alone is not enough, because this message also comes up from child
            // windows. Checking the window under the pointer leaves their cursors alone.
            if (reinterpret_cast<HWND>(wParam) == hwnd_ && PtInRect(&link, at)) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        }
        // An edit box asks with the second message when it is disabled or read-only, so both get
        // the same colours. The brush returned belongs to the system and is not deleted.
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, Rgb(frontend::kWindowText));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ApplyDpi(HIWORD(wParam));
            // ApplyDpi has already set the size, so just the corner of the suggested rectangle is
            // used.
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_UPDATEUISTATE:
            // Alt shows the accelerators' letters, which the scene holds.
            DefWindowProcW(hwnd_, message, wParam, lParam);
            // The default procedure has to run first: it changes the state that PrefixFormat
            // queries while the scene is drawn.
            PaintScene();
            InvalidateRect(hwnd_, nullptr, FALSE);
            return 0;
        case WM_DROPFILES:
            DropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_CLOSE:
            if (running_) {
                // Stops the run after the file in hand; the window closes then.
                stopRequested_ = true;
                closeAfterRun_ = true;
                return 0;
            }
            // Done while the window still exists, because a failure shows a message box owned by
            // it.
            StoreExtensions();
            // WM_DESTROY is handled inside this call, so hwnd_ is already null when it returns.
            DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd_, kFolderTimer);
            // The null handle tells StopAsked, PreTranslateMessage and the destructor that the
            // window is gone.
            hwnd_ = nullptr;
            if (quitOnClose_) {
                PostQuitMessage(0);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::FolderEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<MainWindow*>(data);
    switch (message) {
        case WM_COMMAND:
        case WM_DRAWITEM:
            // The browse button lives inside the box; its window is ours.
            return SendMessageW(GetParent(edit), message, wParam, lParam);
        case WM_KEYDOWN:
            if (wParam == 'O' && GetKeyState(VK_CONTROL) < 0) {
                self->BrowseForFolder();
                return 0;
            }
            // Tab alone goes to the button inside the box, which the dialog manager would not find
            // as it is no direct child of the window. With Shift held the key is left to the
            // normal order.
            if (wParam == VK_TAB && GetKeyState(VK_SHIFT) >= 0) {
                SetFocus(GetDlgItem(edit, kBrowseButton));
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == 0x0F || wParam == L'\t') {  // what Ctrl+O and Tab would type
                return 0;
            }
            break;
        case WM_GETDLGCODE: {
            // Entering the box with Tab does not select its text; Tab goes on
            // to the browse button inside it.
            LRESULT code = DefSubclassProc(edit, message, wParam, lParam) &
                           ~static_cast<LRESULT>(DLGC_HASSETSEL);
            const auto* asked = reinterpret_cast<const MSG*>(lParam);
            // Claims Tab for the forward direction alone. If Shift+Tab were claimed too, the
            // dialog manager would no longer move the focus back from here.
            if (asked != nullptr && asked->message == WM_KEYDOWN && asked->wParam == VK_TAB &&
                GetKeyState(VK_SHIFT) >= 0) {
                code |= DLGC_WANTTAB;
            }
            return code;
        }
        case WM_KEYUP:
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(edit, FolderEditProc, 0);
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::BrowseButtonProc(HWND button, UINT message, WPARAM wParam,
                                              LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<MainWindow*>(data);
    switch (message) {
        case WM_GETDLGCODE:
            // The button has to handle Tab itself because it is nested one level below the
            // controls that the dialog manager orders.
            return DefSubclassProc(button, message, wParam, lParam) | DLGC_WANTTAB;
        case WM_KEYDOWN:
            if (wParam == VK_TAB) {
                // Back to its box, or on to the control after the box.
                HWND edit = GetParent(button);
                // The search for the next control starts from the edit box, since the button has
                // no place in the window's own order.
                SetFocus(GetKeyState(VK_SHIFT) < 0
                             ? edit
                             : GetNextDlgTabItem(self->hwnd_, edit, FALSE));
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == L'\t') {
                return 0;
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(button, BrowseButtonProc, 0);
            break;
        default:
            break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::ExtensionEditProc(HWND edit, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<MainWindow*>(data);
    switch (message) {
        case WM_CHAR:
            // Codes below 0x20 are control characters such as Backspace or the one from Ctrl+V.
            // They go to the edit field without a length check or a completion.
            if (wParam >= 0x20 &&
                self->TypeExtensionCharacter(edit, static_cast<wchar_t>(wParam))) {
                return 0;
            }
            break;
        case WM_PASTE: {
            // The paste is carried out first and the result measured afterwards, because just the
            // combined text shows whether the limit is passed.
            const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
            std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
            text.resize(static_cast<std::size_t>(
                GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
            const frontend::LimitedText limited = frontend::LimitExtensionText(Narrow(text));
            if (limited.cut) {
                MessageBeep(MB_OK);
                SetWindowTextW(edit, Wide(limited.text).c_str());
                // Positions past the end are moved back to it, which puts the caret behind the
                // last character; replacing the text had sent it to the start.
                SendMessageW(edit, EM_SETSEL, 0xFFFF, 0xFFFF);
            }
            return result;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(edit, ExtensionEditProc, 0);
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace quillow::win
