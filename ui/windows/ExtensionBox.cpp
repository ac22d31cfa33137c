/*
 * Wraps a Win32 combo box whose rows mirror the entries of list_, row for row, so an index the
 * list returns is also a row of the control. Create fills the rows and subclasses the inner edit
 * field; from then on EditProc sees characters and pastes before the edit does, and TypeCharacter
 * decides whether a character is refused, completed or passed on. Load replaces both list and
 * rows, Left acts on what the list decides about the text, and Store hands the list to the store.
 * Messages go out through report_, which Create must set first.
 */
#include "ExtensionBox.h"

#include <commctrl.h>

#include "Painting.h"
#include "WinText.h"

namespace quillow::win {

bool ExtensionBox::Create(HWND parent, int id, DWORD style, Report report) {
    report_ = std::move(report);
    box_ = CreateWindowExW(
        0, WC_COMBOBOXW, L"", style | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0,
        0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (box_ == nullptr) {
        return false;
    }
    for (const std::string& entry : list_.Entries()) {
        AddItem(Wide(entry));
    }
    if (HWND edit = Edit()) {
        // The subclass keeps a bare pointer to this object, so the object must neither move nor
        // die while the edit field exists.
        SetWindowSubclass(edit, EditProc, 0, reinterpret_cast<DWORD_PTR>(this));
    }
    return true;
}

HWND ExtensionBox::Edit() const {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    return GetComboBoxInfo(box_, &info) ? info.hwndItem : nullptr;
}

void ExtensionBox::Place(const RECT& place, UINT dpi) {
    const int height = place.bottom - place.top;
    const int border = GetSystemMetricsForDpi(SM_CYEDGE, dpi) * 2 + 2;
    // Index -1 means the selection field, not a row. At 96 dpi SM_CYEDGE is 2, so the border is 2
    // * 2 + 2 = 6, and a place 24 high gives a field of 18.
    SendMessageW(box_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - border);
    // A combo box's window height counts the dropped list too, hence the extra 100 scaled units.
    SetWindowPos(box_, nullptr, place.left, place.top, place.right - place.left,
                 height + Scale(100, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring ExtensionBox::Text() const { return WindowText(box_); }

bool ExtensionBox::AddItem(const std::wstring& item, int at) {
    // CB_INSERTSTRING never sorts, unlike CB_ADDSTRING, and takes -1 as the end.
    const LRESULT added = SendMessageW(box_, CB_INSERTSTRING, static_cast<WPARAM>(at),
                                       reinterpret_cast<LPARAM>(item.c_str()));
    if (added == CB_ERR || added == CB_ERRSPACE) {
        report_("Unable to insert a line");
        return false;
    }
    return true;
}

void ExtensionBox::Load(frontend::ExtensionStore& store) {
    // Selecting row 0 puts its text in the edit field, to be read before the reset below clears
    // it.
    SendMessageW(box_, CB_SETCURSEL, 0, 0);
    const std::wstring shown = Text();
    const std::optional<std::string> message = list_.Load(store);
    // The stored list replaces the items; the box keeps showing its text.
    SendMessageW(box_, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : list_.Entries()) {
        // Stopping at the first failure gives one report instead of one for each remaining entry.
        if (!AddItem(Wide(entry))) {
            break;
        }
    }
    SetWindowTextW(box_, shown.c_str());
    if (message) {
        report_(*message);
    }
}

void ExtensionBox::Store(frontend::ExtensionStore& store) const {
    if (const std::optional<std::string> message = list_.Store(store)) {
        report_(*message);
    }
}

void ExtensionBox::Left() {
    // Only when the focus moves to another control of this window.
    HWND window = GetParent(box_);
    HWND to = GetFocus();
    if (to == nullptr || !IsChild(window, to) || to == box_ || IsChild(box_, to)) {
        return;
    }
    const std::wstring text = Text();
    const frontend::ExtensionList::Leave leave = list_.LeaveBox(Narrow(text));
    if (leave.action == frontend::ExtensionList::Leave::Action::Select) {
        SendMessageW(box_, CB_SETCURSEL, leave.index, 0);
    } else if (leave.action == frontend::ExtensionList::Leave::Action::Append) {
        // Above the fixed entry; the box keeps its text, no entry selected.
        AddItem(text, static_cast<int>(leave.index));
    }
}

bool ExtensionBox::TypeCharacter(HWND edit, wchar_t character) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::wstring text = WindowText(edit);
    // The selected characters count separately because the typed one replaces them.
    if (!frontend::AcceptsTypedCharacter(
            frontend::CharacterCount(Narrow(text)),
            frontend::CharacterCount(Narrow(text.substr(start, end - start))))) {
        MessageBeep(MB_OK);
        return true;
    }
    // Completion: the first item that begins with what is typed so far
    // shows whole, its rest highlighted for the next character to replace.
    const std::wstring typed = text.substr(0, start) + character + text.substr(end);
    // Only typing that reaches the end completes. With an entry "mp3" shown and "p3" highlighted,
    // start is 1 and end 3; typing "p" makes "mp", which shows "mp3" again with just "3"
    // highlighted. An insertion further left goes to the edit field as usual.
    if (end == text.size()) {
        if (const auto index = list_.CompletionItem(Narrow(typed))) {
            SendMessageW(box_, CB_SETCURSEL, *index, 0);
            SendMessageW(edit, EM_SETSEL, typed.size(), GetWindowTextLengthW(edit));
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK ExtensionBox::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<ExtensionBox*>(data);
    switch (message) {
        case WM_CHAR:
            // Control characters such as Backspace (0x08) skip the limit and the completion, so
            // deleting does not bring the completed rest back.
            if (wParam >= 0x20 && self->TypeCharacter(edit, static_cast<wchar_t>(wParam))) {
                return 0;
            }
            break;
        case WM_PASTE: {
            // The edit field pastes first, so the limit is checked on the merged text, selection
            // already replaced.
            const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
            const frontend::LimitedText limited =
                frontend::LimitExtensionText(Narrow(WindowText(edit)));
            if (limited.cut) {
                MessageBeep(MB_OK);
                SetWindowTextW(edit, Wide(limited.text).c_str());
                // Setting the text moves the caret to the start; a position past the end puts it
                // after the last character.
                SendMessageW(edit, EM_SETSEL, 0xFFFF, 0xFFFF);
            }
            return result;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(edit, EditProc, 0);
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace quillow::win
