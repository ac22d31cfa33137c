#pragma once
// Names and tag texts as a terminal may be given them.
#include <string>
#include <string_view>

namespace quillow::cli {

// `bytes` with everything a terminal would act on instead of showing made
// visible, in the escapes of a C string: control characters (C0, DEL and,
// in UTF-8, C1), the characters of HiddenFromView (cli/Json.h) and bytes
// that are not part of valid UTF-8 become "\n", "\t", "\033", "\342\200\256"
// and the like, and a backslash is doubled so that the form reads back
// unambiguously (on Windows, where it separates folders and no name holds
// a control character, it stays single). Valid printable UTF-8 stays as it is.
std::string Visible(std::string_view bytes);

// The columns a terminal gives `text`: one per character (a byte that is no
// part of valid UTF-8 counts as one).
std::size_t Columns(std::string_view text);

// Visible(bytes) for a terminal, the bytes unchanged for a pipe or a file.
inline std::string Shown(std::string_view bytes, bool terminal) {
    return terminal ? Visible(bytes) : std::string(bytes);
}

}  // namespace quillow::cli
