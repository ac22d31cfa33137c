#pragma once
// The extension box: an editable drop-down list over the front end's
// extension list, its items and then the fixed entry for every audio file.
// Typing completes to the first entry that begins with the typed text, at
// most the list's limit of characters is typed or pasted (a beep refuses
// more), and leaving the box for another control of the window selects the
// entry equal to its text or adds the text to the list.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "frontend/ExtensionList.h"

namespace quillow::win {

class ExtensionBox {
public:
    // Shows a message in the application's error box.
    using Report = std::function<void(const std::string& message)>;

    // The box as a child of `parent`, with the layout's items.
    bool Create(HWND parent, int id, DWORD style, Report report);
    HWND Handle() const { return box_; }
    // The edit field inside the box.
    HWND Edit() const;
    // The edit field takes the place's height; the list drops below it.
    void Place(const RECT& place, UINT dpi);

    // When the window is first shown: the first item selected, then the
    // stored list loaded over the items (the box keeps showing its text).
    void Load(frontend::ExtensionStore& store);
    // When the window closes; a failure is reported, the window closes all the same.
    void Store(frontend::ExtensionStore& store) const;
    // The box lost the focus (CBN_KILLFOCUS); only a move to another
    // control of its window counts.
    void Left();

    std::wstring Text() const;
    const frontend::ExtensionList& List() const { return list_; }

private:
    static LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    // True when the character was taken here (completed or refused).
    bool TypeCharacter(HWND edit, wchar_t character);
    // At the end, or before the entry at `at`.
    bool AddItem(const std::wstring& item, int at = -1);

    HWND box_ = nullptr;
    Report report_;
    frontend::ExtensionList list_;
};

}  // namespace quillow::win
