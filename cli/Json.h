#pragma once
// JSON text for file names, which are bytes and need not be valid UTF-8.
#include <string>
#include <string_view>

namespace quillow::cli {

// A JSON string literal (quotes included) for `bytes`. Valid UTF-8 stays as
// it is (control characters, '"' and '\' escaped); every byte that is not part
// of a valid UTF-8 sequence becomes "\udcXX", XX its value in hex: a lone low
// surrogate, which no valid text holds, so the bytes come back exactly (as
// Python's "surrogateescape" error handler does).
std::string JsonString(std::string_view bytes);

// Length of the valid UTF-8 sequence starting at `text[at]`, 0 when the bytes
// there are not one (overlong forms, surrogates and values above U+10FFFF
// are not valid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

}  // namespace quillow::cli
