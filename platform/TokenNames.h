#pragma once
// The names a run gives a file or a placeholder for a moment, and the
// random token that ties each of them to the run that made it.
//
// A name with a token is the only kind of name a run ever makes besides
// the new names it is asked for: the name a file stands for, then a mark
// (what the name is for), then the run's token. The journal says what each
// token's run did; a name whose token no journal knows is never touched.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillow::platform {

// Tokens are 8 lowercase hexadecimal digits, random per run.
inline constexpr std::size_t kTokenLength = 8;
std::string NewRunToken();
bool IsToken(std::string_view text);

// A file on its way to a new name ("Песня.mp3.quillow-rename-3f9a2c71"):
// the new name before the mark.
inline constexpr std::string_view kRecoveryMark = ".quillow-rename-";
// A name moved out of the way to be checked before it is removed, or a
// file held there while it is checked: the name it was at before the mark.
inline constexpr std::string_view kAsideMark = ".quillow-aside-";

// The token of a name that ends with one of the marks and a token; empty
// for every other name (a user's "x.quillow-rename" included).
std::string_view TokenOfName(std::string_view name);
// The bare name a token name stands for; empty when it is none.
std::string NameBeforeMark(std::string_view name);

// The recovery name for a rename to `newName` (a bare name) by the run of
// `token`, the stem cut at a character boundary when the whole would exceed
// `maxBytes` (the extension kept).
std::string RecoveryName(const std::string& newName, std::string_view token,
                         std::size_t maxBytes = 255);
// The name `name` is moved aside to, unique within the run by `serial`.
std::string AsideName(const std::string& name, long serial, std::string_view token);

// What a placeholder holding a new name for a moment contains: the run's
// token, so that nobody takes it for a song and no run takes a user's file
// for one.
std::string PlaceholderContent(std::string_view token);

namespace detail {

// A name with `mark` and `token` after `name`, cut (keeping the extension)
// to `maxBytes`.
std::string MarkedName(const std::string& name, std::string_view mark, std::string_view token,
                       std::size_t maxBytes);

// The token of this process's renames made without a run of their own.
const std::string& ProcessToken();

}  // namespace detail

}  // namespace quillow::platform
