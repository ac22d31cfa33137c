// File-name pattern matching, the same on every platform: the rules of the
// Windows pattern search without its short-name quirks.
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/FileSystem.h"
#include "platform/NameFolding.h"
#include "platform/WildcardMatch.h"

namespace quillow::platform {
namespace detail {

namespace {
constexpr char32_t kRawByteBase = 0x110000;
}

std::u32string FoldedUnits(std::string_view text) {
    std::u32string units;
    units.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A UTF-8 sequence is at most 4 bytes; decoding a window keeps the
        // offsets within int32_t whatever the length of the text.
        const std::size_t left = text.size() - pos;
        const std::int32_t window = left < 4 ? static_cast<std::int32_t>(left) : 4;
        std::int32_t used = 0;
        UChar32 c = 0;
        U8_NEXT(bytes + pos, used, window, c);
        if (c < 0) {
            for (std::int32_t k = 0; k < used; ++k) {
                units.push_back(kRawByteBase + bytes[pos + static_cast<std::size_t>(k)]);
            }
        } else {
            units.push_back(static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
        }
        pos += static_cast<std::size_t>(used);
    }
    return units;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return FoldedUnits(a) == FoldedUnits(b);
}

bool MatchesFoldedMask(const std::u32string& name, const std::u32string& mask) {
    return MatchesWildcards(name, mask);
}

}  // namespace detail

bool MatchesMask(std::string_view name, std::string_view mask) {
    return detail::MatchesFoldedMask(detail::FoldedUnits(name), detail::FoldedUnits(mask));
}

}  // namespace quillow::platform
