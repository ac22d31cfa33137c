#pragma once
// JSON text for file names, which are bytes and need not be valid UTF-8.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillow::cli {

// A JSON string literal (quotes included) for `bytes`. Valid UTF-8 stays as
// it is (control characters, '"' and '\' escaped); every byte that is not part
// of a valid UTF-8 sequence becomes "\udcXX", XX its value in hex: a lone low
// surrogate, which no valid text holds, so the bytes come back exactly (as
// Python's "surrogateescape" error handler does).
// `forTerminal`: the characters of HiddenFromView are written as "\uXXXX"
// too (the same text once read back).
std::string JsonString(std::string_view bytes, bool forTerminal = false);

// Characters a terminal acts on or hides instead of showing them, or that
// make a name read as another: the C1 controls, the format characters,
// U+2028/9 and the tag characters (platform::IsInvisibleFormat), and the
// code points unassigned or for private use.
bool HiddenFromView(char32_t cp);

// The members of one flat JSON object (one line of --json or --log): each
// string decoded back to its bytes (a lone "\udcXX" is the byte XX), null
// as no value, true and false as those words, a whole number as its digits. Nothing when the line is not
// such an object.
std::optional<std::map<std::string, std::optional<std::string>>> ParseFlatObject(
    std::string_view line);

}  // namespace quillow::cli
