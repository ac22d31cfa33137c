/*
 * Applies a layout table to existing child windows and gives owner-drawn buttons their keyboard
 * behaviour. The two Follow functions attach subclass procedures that report a key press to the
 * parent as the same WM_COMMAND a click sends, so the owner handles both in one place. Tab stops
 * are first set from the table by ApplyTabOrder and later moved by SetPairTabStop when the
 * selection changes. The children must exist before any of this is called.
 */
#include "LayoutWindow.h"

#include <commctrl.h>

#include "WinText.h"

namespace quillow::win {

void ApplyTabOrder(HWND window, const frontend::WindowLayout& layout, IdOfRole idOf) {
    HWND previous = nullptr;
    for (const frontend::Control* control : layout.TabOrder()) {
        HWND child = GetDlgItem(window, idOf(control->role));
        if (child == nullptr) {
            // A role without a window is skipped and `previous` stays put, so the chain continues
            // from the last real child.
            continue;
        }
        LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        // A checked radio button and any control that is no radio button get the stop; an
        // unchecked radio button loses it, so Tab enters the pair at its selection.
        const bool stop = control->kind != frontend::ControlKind::Radio || control->checked;
        style = stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        SetWindowLongPtrW(child, GWL_STYLE, style);
        // Inserting each child behind the previous one rebuilds the z-order front to back in table
        // order; the first goes to the top.
        SetWindowPos(child, previous == nullptr ? HWND_TOP : previous, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = child;
    }
}

namespace {

LRESULT CALLBACK RadioPairProc(HWND radio, UINT message, WPARAM wParam, LPARAM lParam,
                               UINT_PTR, DWORD_PTR partnerId) {
    switch (message) {
        case WM_GETDLGCODE:
            // Without this flag the dialog manager would use the arrow keys itself and WM_KEYDOWN
            // below would not see them.
            return DefSubclassProc(radio, message, wParam, lParam) | DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT) {
                HWND owner = GetParent(radio);
                const int id = static_cast<int>(partnerId);
                HWND partner = GetDlgItem(owner, id);
                if (partner != nullptr && IsWindowEnabled(partner)) {
                    SetFocus(partner);
                    SendMessageW(owner, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(partner));
                }
                // The arrow is used up even when the partner is missing or disabled, so the focus
                // stays where it is.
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

LRESULT CALLBACK ButtonKeysProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE: {
            // lParam points to a message only when the dialog manager asks about a particular key;
            // for a general query it is null.
            const auto* asked = reinterpret_cast<const MSG*>(lParam);
            const LRESULT code = DefSubclassProc(button, message, wParam, lParam);
            if (asked != nullptr && asked->message == WM_KEYDOWN && asked->wParam == VK_RETURN) {
                return code | DLGC_WANTMESSAGE;
            }
            return code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // Bit 30 is set when the key was already down, so holding Enter gives one press
                // and not a stream of them.
                if ((lParam & (1 << 30)) == 0 && IsWindowEnabled(button)) {
                    SendMessageW(GetParent(button), WM_COMMAND,
                                 MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(button));
                }
                return 0;
            }
            break;
        case WM_CHAR:
            // Enter arrives a second time as a character; it is dropped because the key press has
            // already been handled.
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

}  // namespace

void FollowRadioPairRule(HWND radio, int partnerId) {
    SetWindowSubclass(radio, RadioPairProc, 0, static_cast<DWORD_PTR>(partnerId));
}

void FollowButtonKeys(HWND button) { SetWindowSubclass(button, ButtonKeysProc, 0, 0); }

void SetPairTabStop(HWND selected, HWND other) {
    for (HWND button : {selected, other}) {
        LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
        style = button == selected ? (style | WS_TABSTOP)
                                   : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        SetWindowLongPtrW(button, GWL_STYLE, style);
        // A style change does not redraw a button, so both are invalidated to let the selection
        // mark move.
        InvalidateRect(button, nullptr, FALSE);
    }
}

const frontend::Control* FindAccelerator(const frontend::WindowLayout& layout,
                                         wchar_t character) {
    // CharUpperW converts a terminated string in place, hence the one-letter string instead of a
    // bare character.
    wchar_t typed[2] = {character, L'\0'};
    CharUpperW(typed);
    for (const frontend::Control* control : layout.Accelerators()) {
        std::wstring letter = Wide(control->accelerator);
        CharUpperW(letter.data());
        if (letter.size() == 1 && letter[0] == typed[0]) {
            return control;
        }
    }
    return nullptr;
}

std::wstring MarkedWide(const frontend::Control& control) {
    return Wide(frontend::MarkedText(control));
}

UINT PrefixFormat(HWND window) {
    const LRESULT state = SendMessageW(window, WM_QUERYUISTATE, 0, 0);
    return (state & UISF_HIDEACCEL) != 0 ? DT_HIDEPREFIX : 0;
}

RECT WorkAreaOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

void CentreOn(HWND window, const RECT& area) {
    RECT frame;
    GetWindowRect(window, &frame);
    // The offset is half the free space: a 400 pixel frame in an area from 0 to 1920 starts at
    // 760. Adding area.left keeps this right on a monitor left of the primary one, where -1920 to
    // 0 gives -1160.
    SetWindowPos(window, nullptr,
                 area.left + (area.right - area.left - (frame.right - frame.left)) / 2,
                 area.top + (area.bottom - area.top - (frame.bottom - frame.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace quillow::win
