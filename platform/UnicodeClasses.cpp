/*
 * Sorts code points into two classes by binary search in sorted tables of ranges, with a few
 * values settled by direct comparison.
 */
#include "platform/UnicodeClasses.h"

#include <algorithm>
#include <iterator>

namespace quillow::platform {

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "platform/UnicodeClasses.inc"

// The runs must be sorted and must not overlap, or the binary search misses. Both ends count: with
// 5..7 and 10..12, code 9 lands on 10..12 and fails.
template <std::size_t N>
bool InRanges(const CodeRange (&ranges)[N], char32_t code) {
    // The first run that does not end before `code`.
    const CodeRange* run = std::lower_bound(
        std::begin(ranges), std::end(ranges), code,
        [](const CodeRange& range, char32_t value) { return range.last < value; });
    return run != std::end(ranges) && run->first <= code;
}

constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;
constexpr char32_t kTagsFirst = 0xE0000;
constexpr char32_t kTagsLast = 0xE007F;

}  // namespace

bool IsInvisibleFormat(char32_t code) {
    return code == kLineSeparator || code == kParagraphSeparator ||
           (code >= kTagsFirst && code <= kTagsLast) || InRanges(kFormatRanges, code);
}

bool IsUnassignedOrPrivateUse(char32_t code) {
    // Values past the last code point are taken without a lookup.
    return code > 0x10FFFF || InRanges(kUnassignedOrPrivateRanges, code);
}

}  // namespace quillow::platform
