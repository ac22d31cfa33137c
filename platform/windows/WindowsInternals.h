#pragma once
// Pieces of the Windows implementation that the tests drive directly; not
// part of the platform interface.
#include <string>
#include <vector>

namespace quillow::platform::detail {

// Whether an entry with these attributes is listed: not a directory, not a
// volume label, neither hidden nor system. Read-only and archive entries
// are listed.
bool IsListedAttributes(unsigned long attributes);

// SortFolderNames under the named Windows locale ("ru-RU"); an empty name
// stands for the user's default locale.
void SortFolderNamesIn(std::vector<std::string>& names, const std::wstring& localeName);

// The flags of every move of a file within its folder: neither
// MOVEFILE_COPY_ALLOWED (MoveFileW implies it, and a name Windows maps to
// a device turns the move into a copy to the device and a delete) nor
// MOVEFILE_REPLACE_EXISTING. MOVEFILE_WRITE_THROUGH is left out: it
// concerns only a move made as a copy, which these never are.
inline constexpr unsigned long kMoveFlags = 0;

// The call every move goes through, MoveFileExW by default; tests put a
// recorder in its place. Returns nonzero on success, as MoveFileExW does.
extern int (*moveFileCall)(const wchar_t* from, const wchar_t* to, unsigned long flags);

// Moves `from` to `to` with kMoveFlags through moveFileCall.
bool MoveEntry(const std::wstring& from, const std::wstring& to);

}  // namespace quillow::platform::detail
