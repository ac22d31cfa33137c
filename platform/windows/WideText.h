#pragma once
// The core's UTF-8 text and the UTF-16 of the Windows API; internal to
// platform/. Names are carried as WTF-8: a lone surrogate that NTFS allows in
// a name is written as its three-byte form, so every name a listing gives
// back can be addressed again.
#include <string>
#include <string_view>

namespace quillow::platform::detail {

// WTF-8 (which includes UTF-8) to UTF-16. False for any other bytes, for a
// zero byte, and for a surrogate pair written as two three-byte forms (WTF-8
// writes a pair as its four-byte code point), so one text has one spelling.
bool ToWide(std::string_view text, std::wstring& wide);

// A path for the wide file API: ToWide, and then a path of 248 characters
// or more (the limit of a folder's path) is made absolute and given the
// "\\?\" prefix ("\\?\UNC\" for "\\server\share"), which the API takes up
// to 32,767 characters on every Windows version.
bool ToWidePath(std::string_view path, std::wstring& wide);

// UTF-16, lone surrogates included, to WTF-8. Never fails.
std::string FromWide(std::wstring_view wide);

// The code points of a text as the mask match compares them: WTF-8
// sequences give their code points (lone surrogates included), and each
// byte of an ill-formed sequence a value above the code-point range, so it
// equals only itself.
std::u32string DecodeForMatch(std::string_view text);

}  // namespace quillow::platform::detail
