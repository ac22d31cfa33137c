#pragma once
// Paths and mask-match units for the Windows API; internal to platform/.
// The text itself crosses through ToUtf16 and FromUtf16 (platform/Utf8.h):
// names are carried as WTF-8, so every name a listing gives back can be
// addressed again.
#include <string>
#include <string_view>

#include "platform/Utf8.h"

namespace quillow::platform::detail {

// A path for the wide file API: ToUtf16, and then a path of 248 characters
// or more (the limit of a folder's path) is made absolute and given the
// "\\?\" prefix ("\\?\UNC\" for "\\server\share"), which the API takes up
// to 32,767 characters on every Windows version.
bool ToWidePath(std::string_view path, std::wstring& wide);

// The code points of a text as the mask match compares them: WTF-8
// sequences give their code points (lone surrogates included), and each
// byte of an ill-formed sequence a value above the code-point range, so it
// equals only itself.
std::u32string DecodeForMatch(std::string_view text);

}  // namespace quillow::platform::detail
