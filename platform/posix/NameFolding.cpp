// Letter case of file names on POSIX systems: Unicode simple case folding
// through ICU.
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/NameFolding.h"

namespace quillow::platform {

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

}  // namespace quillow::platform
