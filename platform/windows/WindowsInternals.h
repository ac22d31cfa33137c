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

}  // namespace quillow::platform::detail
