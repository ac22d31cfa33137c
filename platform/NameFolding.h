#pragma once
// Letter-case folding of file names shared by the mask match and the rename;
// internal to platform/.
#include <string>
#include <string_view>

namespace quillow::platform::detail {

// The units a name is compared by: each code point of valid UTF-8 after
// Unicode simple case folding, and each byte that is not part of a valid
// UTF-8 sequence as a value above the code-point range, so that such a byte
// equals only itself.
std::u32string FoldedUnits(std::string_view text);

// MatchesMask on names and masks already folded by FoldedUnits, so that a
// folder scan folds its mask once.
bool MatchesFoldedMask(const std::u32string& name, const std::u32string& mask);

// True when the two names differ at most in letter case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quillow::platform::detail
