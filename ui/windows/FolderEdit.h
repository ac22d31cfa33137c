#pragma once
// The folder box: an edit box with a browse button (the folder glyph) at
// its right end. Tab goes from the box to its button and on; Ctrl+O in
// the box presses the button; entering the box with Tab does not select
// its text, and the selection stays visible without the focus.
#include <windows.h>

#include <optional>
#include <string>

namespace quillow::win {

// The box as a child of `parent`, its button a child of the box with the id
// `browseId` and the window text `browseName` (what assistive tools call
// it; the button shows the glyph); a press of the button or Ctrl+O reaches
// `parent` as WM_COMMAND BN_CLICKED of `browseId`.
HWND CreateFolderEdit(HWND parent, int id, int browseId, const std::wstring& browseName,
                      DWORD style);

// Puts the box at `place` (client pixels of its parent), the button inside
// its right end and its glyph drawn for `dpi`.
void PlaceFolderEdit(HWND edit, const RECT& place, UINT dpi);

// The folder a drop names: the first dropped folder, or the folder of a
// dropped file. Finishes the drop.
std::optional<std::wstring> DroppedFolder(HDROP drop);

}  // namespace quillow::win
