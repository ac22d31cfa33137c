/*
 * Turns a table of controls into a live window: CreateFrame registers the class, creates the frame
 * and the children, and ApplyDpi then sizes and places them. Panels, labels and pictures are drawn
 * into the bitmap scene_, which Paint copies to the screen through a buffer; buttons, radios and
 * check boxes are owner-drawn children above it. Clicks, arrow keys and accelerators end in
 * SetChecked or Command. The maps texts_, checked_ and fonts_, keyed by role, are the state that
 * painting reads. WindowProc ties the window to its object from WM_NCCREATE to WM_NCDESTROY.
 */
#include "LayoutWindow.h"

#include <commctrl.h>

#include <set>

#include "Painting.h"
#include "WinText.h"
#include "frontend/AccessibleName.h"
#include "frontend/Pictures.h"

namespace quillow::win {

using frontend::ControlKind;
using frontend::Role;

namespace {

// The background picture, made once for every window of the program.
HBITMAP BackgroundTile() {
    // Shared by all LayoutWindow objects, which is why the destructor leaves tile_ alone.
    static const HBITMAP tile = MakeBitmap(frontend::BackgroundPicture());
    return tile;
}

// True for the kinds that show no text; ApplyDpi makes no font for them.
bool IsDecoration(ControlKind kind) {
    switch (kind) {
        case ControlKind::FilledRectangle:
        case ControlKind::EllipseOutline:
        case ControlKind::EtchedLineLeft:
        case ControlKind::EtchedLineBottom:
        case ControlKind::TiledBackground:
        case ControlKind::Picture:
        case ControlKind::ErrorIcon:
            return true;
        default:
            return false;
    }
}

// The kinds the base makes: owner-drawn buttons.
bool IsChoiceOrButton(ControlKind kind) {
    return kind == ControlKind::Radio || kind == ControlKind::CheckBox ||
           kind == ControlKind::Button;
}

// A radio pair as the platform has it: the arrow keys select the other
// button and move the focus there (its owner hears BN_CLICKED).
LRESULT CALLBACK RadioPairProc(HWND radio, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR partnerId) {
    switch (message) {
        case WM_GETDLGCODE:
            // Asks the dialog manager to deliver the arrow keys here instead of moving the focus
            // by itself.
            return DefSubclassProc(radio, message, wParam, lParam) | DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT) {
                HWND owner = GetParent(radio);
                const int id = static_cast<int>(partnerId);
                HWND partner = GetDlgItem(owner, id);
                // A pair has just two buttons, so all four arrows lead to the same partner. When
                // it is missing or disabled the key is still swallowed and the selection stays.
                if (partner != nullptr && IsWindowEnabled(partner)) {
                    SetFocus(partner);
                    // The owner's ChildCommand takes this for a click and selects the partner
                    // through SetChecked, which also clears this button.
                    SendMessageW(owner, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(partner));
                }
                return 0;
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(radio, RadioPairProc, 0);
            break;
        default:
            break;
    }
    return DefSubclassProc(radio, message, wParam, lParam);
}

// Enter presses a focused flat push button as Space does.
LRESULT CALLBACK ButtonKeysProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE: {
            const auto* asked = reinterpret_cast<const MSG*>(lParam);
            const LRESULT code = DefSubclassProc(button, message, wParam, lParam);
            // Claims the key only when the question is about Enter. Otherwise the dialog manager
            // would turn Enter into a command for the default button and this one would not hear
            // it; Tab and the rest keep the answer of the button itself.
            if (asked != nullptr && asked->message == WM_KEYDOWN && asked->wParam == VK_RETURN) {
                return code | DLGC_WANTMESSAGE;
            }
            return code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // Bit 30 is set when the key was already down, so holding Enter presses the button
                // once and not at each repeat.
                if ((lParam & (1 << 30)) == 0 && IsWindowEnabled(button)) {
                    SendMessageW(GetParent(button), WM_COMMAND,
                                 MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(button));
                }
                return 0;
            }
            break;
        case WM_CHAR:
            // The character that TranslateMessage makes of the same Enter; the press was already
            // handled at WM_KEYDOWN.
            if (wParam == L'\r') {
                return 0;
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(button, ButtonKeysProc, 0);
            break;
        default:
            break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

// A control's accessible name as its window text, which is what assistive
// tools read of a button: the accelerator that acts on it marked, so that
// they also say its shortcut.
std::wstring NamedText(const frontend::WindowLayout& layout, const frontend::Control& control,
                       std::string_view name) {
    return Wide(frontend::MarkAccelerator(name, frontend::AcceleratorOf(layout, control)));
}

// A read-only text of many lines in a dialog: Tab, Enter and Esc keep
// their dialog meanings (leave it, OK, OK) rather than the edit's own.
LRESULT CALLBACK TextListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
    if (message == WM_GETDLGCODE) {
        // The edit control claims these keys for itself when it has many lines. Without
        // DLGC_HASSETSEL the dialog manager also does not select the whole text when Tab enters
        // the list.
        return DefSubclassProc(list, message, wParam, lParam) &
               ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_HASSETSEL);
    }
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(list, TextListProc, 0);
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

// The edit control's line ends.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring crlf;
    // Leaves room for one line end in 16 characters; a text with more of them only makes the
    // string grow again.
    crlf.reserve(text.size() + text.size() / 16);
    for (wchar_t c : text) {
        // Expects bare line feeds, as a carriage return goes in before each one: "a\nb", three
        // characters, becomes "a\r\nb", four.
        if (c == L'\n') {
            crlf += L'\r';
        }
        crlf += c;
    }
    return crlf;
}

// The dialog manager reads the style each time it looks for the next tab stop, so changing the bit
// is enough.
void SetTabStop(HWND child, bool stop) {
    LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    style = stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(child, GWL_STYLE, style);
}

}  // namespace

// ---------------------------------------------------------------- life

LayoutWindow::LayoutWindow(const frontend::WindowLayout& layout, IdOfRole idOf)
    : layout_(layout), idOf_(idOf) {
    // Copies what can change at run time out of the table. A control with an empty text gets no
    // entry, and TextOf then gives an empty string; kinds other than radio and check box get no
    // checked_ entry, and Checked then gives false.
    for (const frontend::Control& control : layout_.controls) {
        if (!control.text.empty()) {
            texts_[control.role] = Wide(control.text);
        }
        if (control.kind == ControlKind::Radio || control.kind == ControlKind::CheckBox) {
            checked_[control.role] = control.checked;
        }
    }
}

// After Destroy or a close by the user hwnd_ is already null and only the drawing objects are left
// to free. The window goes before the fonts because its children use them until they are
// destroyed.
LayoutWindow::~LayoutWindow() {
    if (hwnd_ != nullptr) {
        // The derived part is gone: what the window hears now goes nowhere.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (scene_ != nullptr) {
        DeleteObject(scene_);
    }
    for (auto& [role, font] : fonts_) {
        DeleteObject(font);
    }
    if (icon_ != nullptr) {
        DestroyIcon(icon_);
    }
}

// Unlike the destructor this leaves the object attached, so WindowProc handles the destruction
// messages and clears hwnd_ at the last one. A second call then does nothing, and a running
// RunModal loop ends.
void LayoutWindow::Destroy() {
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
    }
}

// Returns false when the class or the window can't be made. The window is not shown here, unless
// the style asks for it.
bool LayoutWindow::CreateFrame(HINSTANCE instance, const wchar_t* className, DWORD style,
                               DWORD exStyle, HWND owner) {
    // Class names registered so far. Several windows may share a name, and registering it a second
    // time would fail.
    static std::set<std::wstring> registered;
    if (registered.count(className) == 0) {
        WNDCLASSEXW window{};
        window.cbSize = sizeof(window);
        window.lpfnWndProc = WindowProc;
        window.hInstance = instance;
        window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window.lpszClassName = className;
        if (RegisterClassExW(&window) == 0) {
            return false;
        }
        registered.insert(className);
    }
    // The styles are kept because ApplyDpi needs them at each dpi change to work out the frame
    // around the client area; a null owner there means that the window gets its own icon.
    owner_ = owner;
    style_ = style;
    exStyle_ = exStyle;
    tile_ = BackgroundTile();
    // Passing this lets WindowProc set hwnd_ at WM_NCCREATE, before the call returns. The size of
    // 100 by 100 is only a start; ApplyDpi sets the real one.
    if (CreateWindowExW(exStyle, className, Wide(layout_.caption).c_str(), style, CW_USEDEFAULT,
                        CW_USEDEFAULT, 100, 100, owner, nullptr, instance, this) == nullptr) {
        return false;
    }
    // No minimize or maximize box, and nothing in the menu to size with.
    HMENU menu = GetSystemMenu(hwnd_, FALSE);
    for (UINT item : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
        DeleteMenu(menu, item, MF_BYCOMMAND);
    }
    // The children must exist before ApplyDpi, which gives them fonts and places; they are created
    // with no size at all.
    CreateControls(instance);
    ApplyDpi(GetDpiForWindow(hwnd_));
    return true;
}

LRESULT CALLBACK LayoutWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE. They find no object
    // stored yet and go to DefWindowProcW below.
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<LayoutWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<LayoutWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // The last message a window gets. The handler runs first, since it still needs hwnd_; then the
    // link is cut. The members are written after the handler returns, so a handler must not delete
    // the object while handling this message.
    if (message == WM_NCDESTROY) {
        const LRESULT result = self->HandleMessage(message, wParam, lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        self->tooltip_ = nullptr;  // an owned window, gone with this one
        // Lets the loop in RunModal end when the window is destroyed while it is modal.
        self->modal_ = false;
        return result;
    }
    return self->HandleMessage(message, wParam, lParam);
}

void LayoutWindow::CreateControls(HINSTANCE instance) {
    for (const frontend::Control& control : layout_.controls) {
        const int id = idOf_(control.role);
        // The id 0 marks a role without a window of its own; it exists only as something painted.
        if (id == 0) {
            continue;
        }
        const DWORD style =
            WS_CHILD | (control.hidden ? 0 : WS_VISIBLE) | (control.disabled ? WS_DISABLED : 0);
        HWND child = nullptr;
        if (IsChoiceOrButton(control.kind)) {
            // Painted from the table; the window text is the control's name.
            const std::wstring name =
                NamedText(layout_, control, frontend::AccessibleName(layout_, control));
            // With BS_OWNERDRAW the system keeps no check mark for radios and check boxes, so
            // checked_ is the only record of it.
            child = CreateWindowExW(
                0, WC_BUTTONW, name.c_str(), style | BS_OWNERDRAW, 0, 0, 0, 0, hwnd_,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
            if (control.kind == ControlKind::Radio) {
                // A radio button without a partner keeps the plain arrow key handling.
                if (const frontend::Control* partner = PartnerOf(control)) {
                    SetWindowSubclass(child, RadioPairProc, 0,
                                      static_cast<DWORD_PTR>(idOf_(partner->role)));
                }
            } else if (control.kind == ControlKind::Button && control.enterPresses) {
                FollowButtonKeys(child);
            }
        } else {
            if (control.kind == ControlKind::TextList) {
                child = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                                        style | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE |
                                            ES_READONLY | ES_AUTOVSCROLL,
                                        0, 0, 0, 0, hwnd_,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                        instance, nullptr);
                SetWindowSubclass(child, TextListProc, 0, 0);
            } else {
                // May be null for a kind that has no window; the control then gets no caption
                // window either, and Child returns null for it.
                child = CreateChild(control, id, style);
            }
            // A box takes its name from the static text right before it (the
            // system's rule for controls whose text is their content); the
            // caption is painted, so a hidden one carries the name.
            const std::string name =
                child != nullptr ? frontend::AccessibleName(layout_, control) : std::string();
            if (!name.empty()) {
                // Created without WS_VISIBLE, so it never shows over the painted caption, and
                // without an id, as nothing looks it up by one.
                captions_[control.role] =
                    CreateWindowExW(0, WC_STATICW, NamedText(layout_, control, name).c_str(),
                                    WS_CHILD, 0, 0, 0, 0, hwnd_, nullptr, instance, nullptr);
            }
        }
    }
    // The children in the table's Tab order (the dialog manager follows the
    // z-order); only the selected button of a radio pair is a tab stop.
    HWND previous = nullptr;
    // Each window is put right behind the one before it, the first at the top. For a button A and
    // a box B with a caption the z-order becomes A, the caption of B, B.
    for (const frontend::Control* control : layout_.TabOrder()) {
        HWND child = Child(control->role);
        if (child == nullptr) {
            continue;
        }
        if (const auto caption = captions_.find(control->role); caption != captions_.end()) {
            // The caption has to come directly before its box, or the box would be read with
            // another name.
            SetWindowPos(caption->second, previous == nullptr ? HWND_TOP : previous, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            previous = caption->second;
        }
        SetTabStop(child, control->kind != ControlKind::Radio || Checked(control->role));
        SetWindowPos(child, previous == nullptr ? HWND_TOP : previous, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = child;
    }
}

// The base makes windows only for buttons, radios, check boxes and text lists; other kinds with an
// id stay without one here.
HWND LayoutWindow::CreateChild(const frontend::Control&, int, DWORD) { return nullptr; }

// The place is already in pixels of the client area at the current dpi, as ApplyDpi scales it
// before the call.
void LayoutWindow::PlaceChild(const frontend::Control&, HWND child, const RECT& place) {
    SetWindowPos(child, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The frame, the scene and the tooltips take their width from here, so they agree with each other.
int LayoutWindow::ClientWidthAt(UINT dpi) const { return Scale(layout_.clientWidth, dpi); }

// ---------------------------------------------------------------- dots per inch

void LayoutWindow::ApplyDpi(UINT dpi) {
    // GetDpiForWindow gives 0 when it fails; the window is then laid out at 96. The order below
    // matters: fonts and frame, then the children, then the icon, and the scene last because it
    // draws with the fonts and the icon.
    dpi_ = dpi == 0 ? 96 : dpi;
    for (auto& [role, font] : fonts_) {
        DeleteObject(font);
    }
    fonts_.clear();
    // One font for each role that can show text, owned by fonts_ and freed at the next dpi change
    // or in the destructor.
    for (const frontend::Control& control : layout_.controls) {
        if (!IsDecoration(control.kind)) {
            fonts_[control.role] = MakeFont(control.font, dpi_);
        }
    }
    const int width = ClientWidthAt(dpi_);
    const int height = Scale(layout_.clientHeight, dpi_);
    RECT frame{0, 0, width, height};
    // Widens the client rectangle by borders and title bar. Its left and top become negative, so
    // the window's size is the difference of the edges and not simply right and bottom.
    AdjustWindowRectExForDpi(&frame, style_, FALSE, exStyle_, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitClientArea(hwnd_, width, height);

    for (const frontend::Control& control : layout_.controls) {
        HWND child = Child(control.role);
        if (child == nullptr) {
            continue;
        }
        if (const HFONT font = FontOf(control.role)) {
            // FALSE asks for no repaint at once; the whole layout is still moving, and the window
            // is invalidated at the end.
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        PlaceChild(control, child, ScaleRect(control.place, dpi_));
    }
    // The icon drawn for this dpi, not scaled up.
    for (const frontend::Control& control : layout_.controls) {
        if (control.kind != ControlKind::Picture) {
            continue;
        }
        // The old icon is destroyed only after WM_SETICON has put the new one in its place, so the
        // window does not hold a dead handle.
        HICON old = icon_;
        icon_ = MakeIcon(frontend::IconPicture(Scale(control.place.width, dpi_)));
        // A window with an owner gets no icon in its title bar; its icon_ is still drawn into the
        // scene.
        if (owner_ == nullptr) {
            SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
            SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
        }
        if (old != nullptr) {
            DestroyIcon(old);
        }
    }
    // Called when fonts, places and icon fit the new dpi and before the scene is drawn, so a text
    // set in it still gets into the scene.
    DpiApplied();
    PaintScene();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// Null for decorations, which have no entry.
HFONT LayoutWindow::FontOf(Role role) const {
    const auto found = fonts_.find(role);
    return found == fonts_.end() ? nullptr : found->second;
}

RECT LayoutWindow::PlaceOf(Role role) const { return ScaleRect(layout_.Find(role).place, dpi_); }

// Null for a role without a window, and also after the window is destroyed. GetDlgItem looks at
// direct children only, so a button inside a box is not found this way.
HWND LayoutWindow::Child(Role role) const {
    const int id = idOf_(role);
    return id == 0 || hwnd_ == nullptr ? nullptr : GetDlgItem(hwnd_, id);
}

// ---------------------------------------------------------------- the scene

// Everything that does not change while the window lives, drawn once per
// dots per inch (and after new texts) into one bitmap: panels, rings,
// the picture, lines, the icon and the labels.
void LayoutWindow::PaintScene() {
    if (scene_ != nullptr) {
        DeleteObject(scene_);
    }
    const int width = ClientWidthAt(dpi_);
    const int height = Scale(layout_.clientHeight, dpi_);
    HDC screen = GetDC(hwnd_);
    // Made to match the window's device context: a new memory context holds a bitmap of one
    // colour, and a bitmap made to match that would have no colours.
    scene_ = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(hwnd_, screen);
    HGDIOBJ old = SelectObject(dc, scene_);
    FillSolid(dc, {0, 0, width, height}, Rgb(layout_.face));
    // Collected anew in the loop below, since a new text or dpi changes which lines are too long.
    cutLines_.clear();
    // The table's order is the painting order: a control that comes later covers an earlier one,
    // so panels have to stand before the labels on them.
    for (const frontend::Control& control : layout_.controls) {
        RECT place = ScaleRect(control.place, dpi_);
        switch (control.kind) {
            case ControlKind::FilledRectangle:
                FillSolid(dc, place, Rgb(control.fill));
                break;
            case ControlKind::EllipseOutline:
                EllipseOutline(dc, place, Rgb(control.fill), Scale(control.penWidth, dpi_));
                break;
            case ControlKind::TiledBackground:
                // A picture that reaches the layout's edge reaches the window's.
                if (control.place.x + control.place.width >= layout_.clientWidth) {
                    // Closes the gap when the window is wider than the scaled picture. With a
                    // layout 500 wide, a picture at 300 that is 200 wide reaches 500 and is
                    // stretched to the window's edge; one that is 150 wide ends at 450 and keeps
                    // its place.
                    place.right = width;
                }
                FillTiled(dc, place, tile_);
                break;
            case ControlKind::EtchedLineLeft:
                VerticalEtch(dc, place.left, place.top, place.bottom);
                break;
            case ControlKind::EtchedLineBottom:
                HorizontalEtch(dc, place.left, place.right, place.bottom - 2);
                break;
            case ControlKind::Picture:
                DrawIconEx(dc, place.left, place.top, icon_, place.right - place.left,
                           place.bottom - place.top, 0, nullptr, DI_NORMAL);
                break;
            case ControlKind::ErrorIcon: {
                // The system's sign at this size, not scaled up.
                auto* sign = static_cast<HICON>(
                    LoadImageW(nullptr, IDI_ERROR, IMAGE_ICON, place.right - place.left,
                               place.bottom - place.top, 0));
                if (sign != nullptr) {
                    DrawIconEx(dc, place.left, place.top, sign, place.right - place.left,
                               place.bottom - place.top, 0, nullptr, DI_NORMAL);
                    // Loaded without LR_SHARED, so this icon belongs to the code here and has to
                    // be destroyed.
                    DestroyIcon(sign);
                }
                break;
            }
            case ControlKind::Label:
            case ControlKind::ClickLabel: {
                if (control.hidden) {
                    break;  // the window draws it when it shows
                }
                const std::wstring& text = TextOf(control.role);
                // A wrapped text stays inside its place and gets no tooltip when it is cut.
                if (control.wraps) {
                    // Within its place, long words broken too.
                    DrawLabel(dc, text, place, FontOf(control.role), Rgb(control.textColor),
                              DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS |
                                  DT_NOPREFIX);
                    break;
                }
                // Never wrapped; a label runs on into the free space right of
                // it, and a single line that passes the window's edge ends in
                // an ellipsis. An accelerator's letter is underlined as the
                // system shows them.
                place.right = width;
                // Right and bottom are opened to the window's edges; only the left and top of the
                // place still count for the text.
                place.bottom = height;
                const std::wstring shown =
                    control.accelerator.empty()
                        ? text
                        : Wide(frontend::MarkAccelerator(Narrow(text), control.accelerator));
                // Not clipped at the place's left edge: a letter may reach a
                // pixel past it.
                UINT format = DT_LEFT | DT_TOP | DT_NOCLIP |
                              (control.accelerator.empty() ? DT_NOPREFIX : PrefixFormat(hwnd_));
                // Only a text without a line break can end in an ellipsis; one with breaks is
                // drawn line by line as it is.
                const bool single = text.find(L'\n') == std::wstring::npos;
                if (single) {
                    format |= DT_SINGLELINE | DT_END_ELLIPSIS;
                }
                DrawLabel(dc, shown, place, FontOf(control.role), Rgb(control.textColor), format);
                // Finds out whether the line was cut, by measuring the text without its
                // accelerator mark. In a window 400 wide a label at 100 has 300 pixels: 320 needed
                // means an ellipsis and a tooltip over the drawn line, while exactly 300 still
                // fits.
                if (single && !text.empty()) {
                    HGDIOBJ before = SelectObject(dc, FontOf(control.role));
                    RECT needed{0, 0, 0, 0};
                    DrawTextW(dc, text.c_str(), -1, &needed,
                              DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
                    SelectObject(dc, before);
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
    // A bitmap can be selected into one device context at a time, and Paint needs this one in its
    // own.
    SelectObject(dc, old);
    DeleteDC(dc);
    SyncTooltips();
}

// Gives each line that was cut a tooltip with the full text. The tools have the ids 1 to tools_,
// and the whole set is replaced at each call.
void LayoutWindow::SyncTooltips() {
    if (tooltip_ == nullptr) {
        // A window in which no line was ever cut gets no tooltip window.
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
    // Long texts wrap within about the window's width.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, ClientWidthAt(dpi_));
    TOOLINFOW tool{};
    // The size without the structure's last field, which older common controls accept as well.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = hwnd_;
    // Window and id together name a tool. With tools_ at 3 this removes 3, 2 and 1, and the count
    // is 0 for the new set.
    for (; tools_ > 0; --tools_) {
        tool.uId = tools_;
        SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    for (CutLine& line : cutLines_) {
        // The tooltip watches the window's mouse messages by itself, so they need not be passed on
        // to it.
        tool.uFlags = TTF_SUBCLASS;
        tool.uId = ++tools_;
        tool.rect = line.place;
        tool.lpszText = line.text.data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void LayoutWindow::RepaintScene() {
    PaintScene();
    // The children are included because radios and check boxes copy a part of the scene as their
    // background.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Copies the scene into a buffer, lets PaintOver draw on top of it, and puts the result on the
// screen in one step. The scene itself stays unchanged, so whatever PaintOver draws is drawn again
// at each paint.
void LayoutWindow::Paint() {
    PAINTSTRUCT paint;
    HDC target = BeginPaint(hwnd_, &paint);
    RECT client;
    GetClientRect(hwnd_, &client);
    // Drawn off screen first, so that nothing flickers.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP buffer = CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBuffer = SelectObject(dc, buffer);
    HDC sceneDc = CreateCompatibleDC(target);
    HGDIOBJ oldScene = SelectObject(sceneDc, scene_);
    BitBlt(dc, 0, 0, client.right, client.bottom, sceneDc, 0, 0, SRCCOPY);
    SelectObject(sceneDc, oldScene);
    DeleteDC(sceneDc);
    PaintOver(dc);
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // The buffer can be deleted only when it is no longer selected.
    SelectObject(dc, oldBuffer);
    DeleteObject(buffer);
    DeleteDC(dc);
    EndPaint(hwnd_, &paint);
}

// ---------------------------------------------------------------- controls

const frontend::Control* LayoutWindow::ControlOfId(int id) const {
    for (const frontend::Control& control : layout_.controls) {
        // Without the test for 0 a command with the id 0 would match the first control that has no
        // window.
        if (id != 0 && idOf_(control.role) == id) {
            return &control;
        }
    }
    return nullptr;
}

const frontend::Control* LayoutWindow::PartnerOf(const frontend::Control& radio) const {
    for (const frontend::Control& control : layout_.controls) {
        // Two radio buttons form a pair when they share a tab order number. The addresses are
        // compared, so the argument must be an element of layout_.controls and not a copy.
        if (&control != &radio && control.kind == ControlKind::Radio &&
            control.tabOrder == radio.tabOrder) {
            return &control;
        }
    }
    return nullptr;
}

// False for a role that has no check state.
bool LayoutWindow::Checked(Role role) const {
    const auto found = checked_.find(role);
    return found != checked_.end() && found->second;
}

// The one place that changes a check state after construction. Selecting a radio clears its
// partner and moves the tab stop; clearing one leaves the partner as it is, so a pair is switched
// by selecting the other button.
void LayoutWindow::SetChecked(Role role, bool checked) {
    const frontend::Control& control = layout_.Find(role);
    // No repaint and no call of Changed when the state stays the same, as for a click on the
    // selected radio.
    if (Checked(role) == checked) {
        return;
    }
    checked_[role] = checked;
    if (HWND child = Child(role)) {
        InvalidateRect(child, nullptr, FALSE);
    }
    if (control.kind == ControlKind::Radio && checked) {
        // Only the selected button of the pair is reached with Tab.
        if (const frontend::Control* partner = PartnerOf(control)) {
            checked_[partner->role] = false;
            if (HWND other = Child(partner->role)) {
                SetTabStop(other, false);
                InvalidateRect(other, nullptr, FALSE);
            }
        }
        if (HWND child = Child(role)) {
            SetTabStop(child, true);
        }
    }
    // Called last, when both buttons of a pair have their new state, and only for the role that
    // was asked for, not for the cleared partner.
    Changed(role);
}

const std::wstring& LayoutWindow::TextOf(Role role) const {
    // Gives the returned reference something to point to when the role has no text.
    static const std::wstring kNone;
    const auto found = texts_.find(role);
    return found == texts_.end() ? kNone : found->second;
}

// Stores the text and, where the role has a window, updates it. A text that is part of the scene
// shows only after RepaintScene.
void LayoutWindow::SetText(Role role, std::wstring text) {
    texts_[role] = std::move(text);
    if (HWND child = Child(role)) {
        // Its name follows its new caption.
        const frontend::Control& control = layout_.Find(role);
        if (control.kind == ControlKind::TextList) {
            // The edit control holds and draws this text itself, so it needs its line ends
            // converted and no accelerator mark.
            SetWindowTextW(child, WithCrLf(texts_[role]).c_str());
            return;
        }
        // The window text is only the name that is read out; the visible caption is painted from
        // texts_, hence the repaint after it.
        SetWindowTextW(child,
                       NamedText(layout_, control, frontend::AccessibleNameOf(Narrow(texts_[role])))
                           .c_str());
        InvalidateRect(child, nullptr, FALSE);
    }
}

bool LayoutWindow::DrawItem(const DRAWITEMSTRUCT& item) {
    const frontend::Control* control = ControlOfId(static_cast<int>(item.CtlID));
    // Other owner-drawn children are refused, and HandleMessage then answers FALSE.
    if (control == nullptr || !IsChoiceOrButton(control->kind)) {
        return false;
    }
    // The focus shows unless the system hides it until the keyboard is used.
    const bool focused =
        (item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0;
    if (control->kind == ControlKind::Button) {
        const std::wstring& text = TextOf(control->role);
        const std::wstring caption =
            control->accelerator.empty()
                ? text
                : Wide(frontend::MarkAccelerator(Narrow(text), control->accelerator));
        // The pressed and disabled looks come from the system's item state, as a push button has
        // no entry in checked_.
        DrawFlatButton(item.hDC, item.rcItem, caption, FontOf(control->role),
                       (item.itemState & ODS_SELECTED) != 0, (item.itemState & ODS_DISABLED) == 0,
                       dpi_, focused,
                       control->accelerator.empty() ? DT_NOPREFIX : PrefixFormat(hwnd_));
    } else {
        DrawChoice(item, *control, focused);
    }
    return true;
}

// A radio button or a check box: its mark over the scene and its caption
// right of it (a radio without one shows its focus around the mark).
void LayoutWindow::DrawChoice(const DRAWITEMSTRUCT& item, const frontend::Control& control,
                              bool focused) {
    // The child covers the scene, so its own part of it is drawn first and stands in for a
    // background.
    CopyScene(item.hDC, scene_, item.hwndItem, item.rcItem);
    const bool checked = Checked(control.role);
    const std::wstring& text = TextOf(control.role);
    int captionLeft = 0;
    if (control.kind == ControlKind::Radio) {
        DrawRadioMark(item.hDC, item.rcItem, checked, focused && text.empty(), dpi_);
        captionLeft = item.rcItem.left + Scale(frontend::kRadioMarkSize + 4, dpi_);
    } else {
        const int size = Scale(frontend::kRadioMarkSize, dpi_);
        const int left = item.rcItem.left + Scale(2, dpi_);
        // Centred in the height: a mark of 13 pixels in an item of 20 starts 3 pixels below its
        // top.
        const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size) / 2;
        RECT mark{left, top, left + size, top + size};
        FillSolid(item.hDC, mark, Rgb(frontend::kRadioFace));
        HBRUSH rim = CreateSolidBrush(Rgb(frontend::kRadioRim));
        FrameRect(item.hDC, &mark, rim);
        DeleteObject(rim);
        if (checked) {
            HPEN pen = CreatePen(PS_SOLID, Scale(2, dpi_), Rgb(frontend::kRadioMark));
            HGDIOBJ old = SelectObject(item.hDC, pen);
            // The tick's corners on a grid of 13 by 13. At size 13 they lie at 3,6 then 5,9 then
            // 10,3 from the mark's corner; at size 26 at 6,12 then 10,18 then 20,6.
            const POINT tick[] = {{left + size * 3 / 13, top + size * 6 / 13},
                                  {left + size * 5 / 13, top + size * 9 / 13},
                                  {left + size * 10 / 13, top + size * 3 / 13}};
            Polyline(item.hDC, tick, 3);
            // The pen has to be out of the device context before it is deleted.
            SelectObject(item.hDC, old);
            DeleteObject(pen);
        }
        captionLeft = mark.right + Scale(5, dpi_);
    }
    if (text.empty()) {
        return;
    }
    RECT place = item.rcItem;
    place.left = captionLeft;
    const std::wstring caption = Wide(frontend::MarkAccelerator(Narrow(text), control.accelerator));
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | PrefixFormat(hwnd_);
    DrawLabel(item.hDC, caption, place, FontOf(control.role), Rgb(control.textColor), format);
    if (focused) {
        // The focus frame fits the caption and not the whole item. The text is measured, then the
        // frame is moved down by half of the spare height to lie on the centred text: for a text
        // of 14 in an item of 20, by 3 pixels.
        RECT used = place;
        HGDIOBJ old = SelectObject(item.hDC, FontOf(control.role));
        DrawTextW(item.hDC, caption.c_str(), -1, &used, format | DT_CALCRECT);
        SelectObject(item.hDC, old);
        OffsetRect(&used, 0, (place.bottom - place.top - (used.bottom - used.top)) / 2);
        InflateRect(&used, 1, 0);
        DrawFocusRect(item.hDC, &used);
    }
}

// The check state changes first, so Command already sees the new one.
void LayoutWindow::ChildCommand(int id, int code) {
    if (const frontend::Control* control = ControlOfId(id)) {
        // The second of two quick clicks on an owner-drawn button comes as BN_DOUBLECLICKED.
        // Counting it as a click lets a check box toggle twice.
        if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
            if (control->kind == ControlKind::Radio) {
                SetChecked(control->role, true);
            } else if (control->kind == ControlKind::CheckBox) {
                SetChecked(control->role, !Checked(control->role));
            }
        }
    }
    // Enter and Escape come as IDOK and IDCANCEL; the window decides.
    Command(id, code);
}

// A click on a label that selects a radio button (its buddy).
void LayoutWindow::ClickAt(POINT at) {
    for (const frontend::Control& control : layout_.controls) {
        // Role::Decoration as the buddy means that the label belongs to no control.
        if (control.kind != ControlKind::ClickLabel || control.buddy == Role::Decoration) {
            continue;
        }
        const RECT place = PlaceOf(control.role);
        // Tests the place from the table, even where the drawn text runs on past it; the first
        // label hit wins.
        if (PtInRect(&place, at)) {
            SetChecked(control.buddy, true);
            return;
        }
    }
}

// ---------------------------------------------------------------- keyboard

bool LayoutWindow::PreTranslateMessage(MSG& message) {
    // Messages of other windows in the same loop are left to the caller. Returning true means that
    // the message is done with and must not be dispatched again.
    if (hwnd_ == nullptr || (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd))) {
        return false;
    }
    // Comes before IsDialogMessageW, which would look for the letter among the children's window
    // texts.
    if (message.message == WM_SYSCHAR && Accelerate(message)) {
        return true;
    }
    // Tab and the arrow keys move between the controls as in a dialog.
    return IsDialogMessageW(hwnd_, &message) != FALSE;
}

bool LayoutWindow::Accelerate(const MSG& message) {
    // By the letter typed, or by the key's place when another layout is on
    // (the scan code in bits 16 to 23).
    const std::string typed = Narrow(std::wstring(1, static_cast<wchar_t>(message.wParam)));
    // For an lParam of 0x20180001 the shift gives 0x2018, and the mask leaves the scan code 0x18.
    const int scanCode = static_cast<int>((message.lParam >> 16) & 0xFF);
    const frontend::Control* control = frontend::FindAccelerator(layout_, typed, scanCode);
    // While a modal dialog is open its owner is disabled, and its accelerators rest with it.
    if (control == nullptr || !IsWindowEnabled(hwnd_)) {
        return false;
    }
    // The accelerator of a label acts on the control the label belongs to.
    const Role target = control->buddy != Role::Decoration ? control->buddy : control->role;
    HWND child = Child(target);
    switch (layout_.Find(target).kind) {
        case ControlKind::Radio:
            SetChecked(target, true);
            SetFocus(child);
            break;
        case ControlKind::CheckBox:
            SetChecked(target, !Checked(target));
            SetFocus(child);
            break;
        case ControlKind::Button:
            // A disabled button takes no action, but the key still counts as handled, so it is not
            // tried elsewhere.
            if (child != nullptr && IsWindowEnabled(child)) {
                SetFocus(child);
                // Goes straight to Command with the same code as a mouse click; a push button has
                // no check state to update in ChildCommand.
                Command(idOf_(target), BN_CLICKED);
            }
            break;
        default:
            SetFocus(child);
            break;
    }
    return true;
}

// ---------------------------------------------------------------- placing

void LayoutWindow::CentreOnScreen() { CentreOn(hwnd_, WorkAreaOf(hwnd_)); }

void LayoutWindow::CentreOver(HWND other) {
    RECT frame;
    GetWindowRect(other, &frame);
    CentreOn(hwnd_, frame);
}

// Shows the window and runs a message loop of its own until modal_ is cleared or the window is
// gone. The call returns only then.
void LayoutWindow::RunModal(HWND focus) {
    // The owner takes no input until the window closes.
    EnableWindow(owner_, FALSE);
    modal_ = true;
    ShowWindow(hwnd_, SW_SHOW);
    SetFocus(focus);
    MSG message;
    bool quit = false;
    while (modal_ && hwnd_ != nullptr) {
        // No window filter, so the thread's other windows keep painting and working while this one
        // is open.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // The result 0 stands for WM_QUIT and -1 for an error. Both end the loop, but only the
        // first is passed on.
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
    if (hwnd_ != nullptr) {
        // Hidden and not destroyed, so the object and its controls can still be asked for their
        // state.
        ShowWindow(hwnd_, SW_HIDE);
    }
    modal_ = false;
    if (quit) {
        // This loop has taken WM_QUIT out of the queue; posting it again with the same exit code
        // lets the loop outside end too.
        PostQuitMessage(static_cast<int>(message.wParam));
    }
}

// ---------------------------------------------------------------- messages

LRESULT LayoutWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole client area from its buffer, so erasing is skipped.
            return 1;
        case WM_DRAWITEM:
            return DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
        case WM_COMMAND:
            ChildCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            // The casts to short keep the sign, since client coordinates can be negative.
            ClickAt({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return 0;
        case WM_CTLCOLOREDIT:
        // A read-only edit box asks with the static message, so a text list gets the same window
        // colours as a box that can be edited.
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, Rgb(frontend::kWindowText));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            // A system brush, which must not be deleted.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_UPDATEUISTATE:
            // Alt shows the accelerators' letters, which the scene holds.
            DefWindowProcW(hwnd_, message, wParam, lParam);
            RepaintScene();
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ApplyDpi(HIWORD(wParam));
            // Only the position is taken from the system's suggestion. The size comes from the
            // table in ApplyDpi, so that the layout fits exactly.
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// ---------------------------------------------------------------- texts

RECT WorkAreaOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // Gives the monitor's area without the taskbar, in screen coordinates; a window that is on no
    // monitor gets the primary one.
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

// Keeps the window's size. In an area from 0 to 1920 a window 400 wide goes to 760; one wider than
// the area sticks out equally on both sides, so 1000 in an area of 800 starts at -100.
void CentreOn(HWND window, const RECT& area) {
    RECT frame;
    GetWindowRect(window, &frame);
    SetWindowPos(window, nullptr,
                 area.left + (area.right - area.left - (frame.right - frame.left)) / 2,
                 area.top + (area.bottom - area.top - (frame.bottom - frame.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Needs no counterpart, as the procedure removes itself when the button is destroyed.
void FollowButtonKeys(HWND button) { SetWindowSubclass(button, ButtonKeysProc, 0, 0); }

UINT PrefixFormat(HWND window) {
    const LRESULT state = SendMessageW(window, WM_QUERYUISTATE, 0, 0);
    // DT_HIDEPREFIX still takes the mark out of the text but draws no underline; with 0 the letter
    // is underlined. Use it only for texts with their accelerator marked, since a plain ampersand
    // would be taken for a mark.
    return (state & UISF_HIDEACCEL) != 0 ? DT_HIDEPREFIX : 0;
}


}  // namespace quillow::win
