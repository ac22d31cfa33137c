/*
 * Builds an edit control that has an owner-drawn browse button as its own child, and turns dropped
 * items into folder paths. CreateFolderEdit subclasses both windows and hangs one FolderEditState
 * on the edit, reached as subclass data by FolderEditProc and as a window property by
 * PlaceFolderEdit. Since the button's parent is the edit, its WM_COMMAND and WM_DRAWITEM arrive
 * there; the first is passed up to the edit's parent, the second is painted on the spot. The box
 * has no size or glyph until PlaceFolderEdit runs.
 */
#include "FolderEdit.h"

#include <commctrl.h>
#include <shellapi.h>

#include "LayoutWindow.h"
#include "Painting.h"
#include "WinText.h"
#include "frontend/Pictures.h"
#include "platform/FileSystem.h"

namespace quillow::win {

namespace {

// What a box keeps beside its window: its button's id and the glyph for
// the current dpi.
constexpr wchar_t kStateProperty[] = L"QuillowFolderEdit";

// Allocated in CreateFolderEdit and deleted, together with its glyph, at WM_NCDESTROY of the edit.
struct FolderEditState {
    int browseId = 0;
    UINT dpi = 96;
    HBITMAP glyph = nullptr;
};

// Sends the parent the same message that FolderEditProc forwards for a real click, so the parent
// needs one handler for both.
void PressBrowse(HWND edit, const FolderEditState& state) {
    HWND button = GetDlgItem(edit, state.browseId);
    SendMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(state.browseId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void DrawBrowseButton(const DRAWITEMSTRUCT& item, const FolderEditState& state) {
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    DrawFrameControl(item.hDC, const_cast<RECT*>(&item.rcItem), DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    const int size = Scale(16, state.dpi);
    // Centred, and one pixel further right and down while pressed: on a button from 0 to 20 a 16
    // pixel glyph starts at 2, pressed at 3.
    const int left = (item.rcItem.left + item.rcItem.right - size) / 2 + (pressed ? 1 : 0);
    const int top = (item.rcItem.top + item.rcItem.bottom - size) / 2 + (pressed ? 1 : 0);
    HDC glyph = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(glyph, state.glyph);
    // The constant alpha of 255 leaves the glyph's own per-pixel alpha in charge.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(item.hDC, left, top, size, size, glyph, 0, 0, size, size, blend);
    // PlaceFolderEdit deletes this bitmap at the next placing, which needs it out of the device
    // context.
    SelectObject(glyph, old);
    DeleteDC(glyph);
    // The focus shows unless the system hides it until the keyboard is used.
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -Scale(3, state.dpi), -Scale(3, state.dpi));
        DrawFocusRect(item.hDC, &focus);
    }
}

LRESULT CALLBACK BrowseButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE:
            // Without this flag the dialog manager would act on Tab itself and the WM_KEYDOWN case
            // below would not see it.
            return DefSubclassProc(button, message, wParam, lParam) | DLGC_WANTTAB;
        case WM_KEYDOWN:
            if (wParam == VK_TAB) {
                // Back to its box, or on to the control after the box.
                HWND edit = GetParent(button);
                SetFocus(GetKeyState(VK_SHIFT) < 0
                             ? edit
                             : GetNextDlgTabItem(GetParent(edit), edit, FALSE));
                return 0;
            }
            break;
        case WM_CHAR:
            // TranslateMessage still makes a character of the Tab handled above; it ends here.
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

LRESULT CALLBACK FolderEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR data) {
    auto* state = reinterpret_cast<FolderEditState*>(data);
    switch (message) {
        case WM_COMMAND:
            // The button lives inside the box; its owner hears it.
            return SendMessageW(GetParent(edit), message, wParam, lParam);
        case WM_DRAWITEM:
            DrawBrowseButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *state);
            return TRUE;
        case WM_KEYDOWN:
            if (wParam == 'O' && GetKeyState(VK_CONTROL) < 0) {
                PressBrowse(edit, *state);
                return 0;
            }
            // Shift+Tab is left to the dialog manager, which goes back to the control before the
            // box.
            if (wParam == VK_TAB && GetKeyState(VK_SHIFT) >= 0) {
                SetFocus(GetDlgItem(edit, state->browseId));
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
            // lParam is null when the question is about the control in general and not about one
            // key.
            const auto* asked = reinterpret_cast<const MSG*>(lParam);
            if (asked != nullptr && asked->message == WM_KEYDOWN && asked->wParam == VK_TAB &&
                GetKeyState(VK_SHIFT) >= 0) {
                code |= DLGC_WANTTAB;
            }
            return code;
        }
        case WM_NCDESTROY:
            // The button, a child, is destroyed before its parent gets this last message, so no
            // drawing needs the state once it is freed.
            RemoveWindowSubclass(edit, FolderEditProc, 0);
            RemovePropW(edit, kStateProperty);
            if (state->glyph != nullptr) {
                DeleteObject(state->glyph);
            }
            delete state;
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

HWND CreateFolderEdit(HWND parent, int id, int browseId, const std::wstring& browseName,
                      DWORD style) {
    auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    HWND edit = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_EDITW, L"", style | WS_TABSTOP | ES_AUTOHSCROLL | ES_NOHIDESEL, 0, 0,
        0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (edit == nullptr) {
        return nullptr;
    }
    HWND browse =
        CreateWindowExW(0, WC_BUTTONW, browseName.c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                        0, 0, 0, 0, edit,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(browseId)), instance, nullptr);
    FollowButtonKeys(browse);
    // Added after ButtonKeysProc, so this procedure sees the button's messages first.
    SetWindowSubclass(browse, BrowseButtonProc, 0, 0);
    auto* state = new FolderEditState{browseId};
    SetPropW(edit, kStateProperty, state);
    SetWindowSubclass(edit, FolderEditProc, 0, reinterpret_cast<DWORD_PTR>(state));
    return edit;
}

void PlaceFolderEdit(HWND edit, const RECT& place, UINT dpi) {
    auto* state = static_cast<FolderEditState*>(GetPropW(edit, kStateProperty));
    if (state == nullptr) {
        return;
    }
    SetWindowPos(edit, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT inside;
    GetClientRect(edit, &inside);
    // A square as high as the box's client area: in 200 by 20 pixels it sits at x 180, and the
    // text stops 21 pixels short of the right edge.
    const int button = inside.bottom - inside.top;
    SetWindowPos(GetDlgItem(edit, state->browseId), nullptr, inside.right - button, 0, button,
                 button, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, button + 1));
    // The glyph drawn for this dpi, not scaled up.
    if (state->glyph != nullptr) {
        DeleteObject(state->glyph);
    }
    state->dpi = dpi;
    state->glyph = MakeBitmap(frontend::FolderGlyph(Scale(16, dpi)));
    InvalidateRect(GetDlgItem(edit, state->browseId), nullptr, FALSE);
}

std::optional<std::wstring> DroppedFolder(HDROP drop) {
    // With a null buffer the call returns the length without the terminator; the count from the
    // second call then cuts the terminator off again.
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
    DragFinish(drop);
    if (path.empty()) {
        return std::nullopt;
    }
    // A dropped file stands for its folder.
    if (!platform::IsDirectory(Narrow(path))) {
        const std::size_t cut = path.find_last_of(L"\\/");
        if (cut == std::wstring::npos) {
            return std::nullopt;
        }
        // A drive's root keeps its backslash: C:\a.txt is cut at 2 and gives C:\, while
        // C:\docs\a.txt is cut at 7 and gives C:\docs.
        path.resize(cut == 2 && path[1] == L':' ? 3 : cut);
    }
    return path;
}

}  // namespace quillow::win
