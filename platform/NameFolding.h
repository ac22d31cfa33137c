#pragma once
// Letter-case folding of file names as the file system compares them: the
// mask match, the rename and the window's list of extensions share it.
#include <string>
#include <string_view>

namespace quillow::platform {

// The units a name is compared by: each code point of valid UTF-8 after
// Unicode simple case folding, and each byte that is not part of a valid
// UTF-8 sequence as a value above the code-point range, so that such a byte
// equals only itself.
std::u32string FoldedUnits(std::string_view text);

// True when the two names differ at most in letter case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

namespace detail {

// MatchesMask on names and masks already folded by FoldedUnits, so that a
// folder scan folds its mask once; internal to platform/.
bool MatchesFoldedMask(const std::u32string& name, const std::u32string& mask);

}  // namespace detail

}  // namespace quillow::platform
