#pragma once
// The verb «Переименовать аудиофайлы с Quillow» in Explorer's context menu of
// folders and drives, on request only (quillow.exe --register), for the
// current user alone: no administrator, nothing outside the user's own
// classes. It starts `quillow.exe "%1"` where the program lies.
#include <windows.h>

#include <string>

namespace quillow::win {

// The verb's caption in the menu.
inline constexpr wchar_t kExplorerVerbCaption[] = L"Переименовать аудиофайлы с Quillow";

// Where the verbs are written: the user's classes ("Software\Classes" of
// the current user's hive); a test names a key of its own.
struct ExplorerVerbPlace {
    HKEY root = HKEY_CURRENT_USER;
    std::wstring classes = L"Software\\Classes";
};

// The command the verb runs for `program`, the full path of quillow.exe.
std::wstring ExplorerVerbCommand(const std::wstring& program);

// Writes the verb under Directory\shell and Drive\shell: its caption, its
// icon (the program's) and its command. ERROR_SUCCESS or the system's error.
LONG RegisterExplorerVerb(const std::wstring& program, const ExplorerVerbPlace& place = {});

// Removes exactly what RegisterExplorerVerb writes, and each key of it (or
// above it, up to the classes) that is left empty. `found`: whether any of
// it was there. ERROR_SUCCESS or the system's error.
LONG UnregisterExplorerVerb(bool& found, const ExplorerVerbPlace& place = {});

}  // namespace quillow::win
