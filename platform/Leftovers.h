#pragma once
// Pieces shared by the systems' renames and recoveries; not part of the
// platform interface.
#include <string>
#include <string_view>
#include <vector>

namespace quillow::platform::detail {

// The token of this process's renames made without a journal.
const std::string& ProcessToken();

// Whether the regular file at `path` holds exactly the placeholder text of
// one of `tokens`; empty files and unreadable ones are not.
bool HoldsMarkOf(const std::string& path, const std::vector<std::string>& tokens);

// A name with `mark` and `token` after `name`, cut (keeping the extension)
// to `maxBytes`.
std::string MarkedName(const std::string& name, std::string_view mark, std::string_view token,
                       std::size_t maxBytes);

}  // namespace quillow::platform::detail
