#pragma once
// The shell's folder selection dialog as the folder box's browse button
// opens it: centred on the screen, its tree from the drives down, the title
// in its status line at first and then the highlighted folder's path, OK
// only for a folder of the file system.
#include <windows.h>

#include <optional>
#include <string>

namespace quillow::win {

// Modal, owned by `owner`. `lastHighlighted` is pre-selected when it still
// names a folder and follows every move of the highlight. The chosen folder
// as the shell gives it (no trailing backslash but for a drive's root);
// none when the dialog was cancelled.
std::optional<std::wstring> BrowseForFolder(HWND owner, std::wstring& lastHighlighted);

}  // namespace quillow::win
