// File-name pattern matching, the same on every platform: the rules of the
// Windows pattern search without its short-name quirks, over the names as
// each system folds their letter case (posix/ and windows/NameFolding.cpp).
#include "platform/FileSystem.h"
#include "platform/NameFolding.h"
#include "platform/WildcardMatch.h"

namespace quillow::platform {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return FoldedUnits(a) == FoldedUnits(b);
}

namespace detail {

bool MatchesFoldedMask(const std::u32string& name, const std::u32string& mask) {
    return MatchesWildcards(name, mask);
}

}  // namespace detail

bool MatchesMask(std::string_view name, std::string_view mask) {
    return detail::MatchesFoldedMask(FoldedUnits(name), FoldedUnits(mask));
}

}  // namespace quillow::platform
