#include "engine/UsableNames.h"

#include <vector>

#include "platform/DeviceNames.h"
#include "platform/Utf8.h"

namespace quillow {
namespace {

constexpr std::string_view kBetweenParts = " - ";

bool IsCombiningMark(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

// Where each character of `text` begins (a byte outside valid UTF-8 is a
// character of its own, as the file system stores it), and the end.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        const platform::Utf8Char c = platform::DecodeUtf8At(text, i);
        i += c.valid ? c.length : 1;
    }
    starts.push_back(text.size());
    return starts;
}

// The longest start of `text` of at most `units` that ends at a whole
// character, not before a combining mark, and not with a space.
std::string_view CutTo(std::string_view text, std::size_t units,
                       const platform::NamingRules& rules) {
    if (platform::NameLength(rules, text) <= units) return text;
    const std::vector<std::size_t> starts = CharacterStarts(text);
    std::size_t kept = 0;  // characters kept
    while (kept + 1 < starts.size() &&
           platform::NameLength(rules, text.substr(0, starts[kept + 1])) <= units) {
        ++kept;
    }
    // A mark belongs to the letter before it: both go.
    while (kept > 0 && starts[kept] < text.size()) {
        const platform::Utf8Char next = platform::DecodeUtf8At(text, starts[kept]);
        if (!next.valid || !IsCombiningMark(next.code)) break;
        --kept;
    }
    std::string_view cut = text.substr(0, starts[kept]);
    while (!cut.empty() && cut.back() == ' ') cut.remove_suffix(1);
    return cut;
}

}  // namespace

std::string NameParts::Joined() const {
    std::string name = first;
    if (twoParts) name.append(kBetweenParts).append(second);
    return name.append(number).append(dotExtension);
}

std::string ReplaceRefused(std::string_view text, const platform::NamingRules& rules,
                           bool& replaced) {
    const bool windowsRules = rules.windowsCharacters || platform::DeviceNamesReserved();
    std::string out(text);
    for (char& c : out) {
        const bool refused =
            c == '/' ||
            (windowsRules && platform::kWindowsRefusedCharacters.find(c) != std::string_view::npos);
        if (refused) {
            c = '-';
            replaced = true;
        }
    }
    return out;
}

std::string ComposeName(const NameParts& parts, const platform::NamingRules& rules, bool shorten,
                        bool& shortened) {
    const std::string whole = parts.Joined();
    const std::size_t limit = platform::kMaxNameLength;
    if (!shorten || platform::NameLength(rules, whole) <= limit) return whole;
    const std::size_t fixed = platform::NameLength(rules, parts.number + parts.dotExtension);
    if (fixed >= limit) return whole;
    const std::size_t budget = limit - fixed;
    NameParts cut = parts;
    const std::size_t between = kBetweenParts.size();
    if (!parts.twoParts) {
        cut.first = std::string(CutTo(parts.first, budget, rules));
    } else if (platform::NameLength(rules, parts.first) + between < budget) {
        // The title gives way first.
        cut.second = std::string(CutTo(
            parts.second, budget - between - platform::NameLength(rules, parts.first), rules));
    } else if (budget > between + 1) {
        // Each part keeps about half.
        cut.first = std::string(CutTo(parts.first, (budget - between) / 2, rules));
        cut.second = std::string(
            CutTo(parts.second, budget - between - platform::NameLength(rules, cut.first), rules));
    } else {
        cut.first = std::string(
            CutTo(parts.first + std::string(kBetweenParts) + parts.second, budget, rules));
        cut.second.clear();
        cut.twoParts = false;
    }
    if (cut.twoParts && (cut.first.empty() || cut.second.empty())) {
        // A part cut to nothing takes its " - " with it.
        cut.first = cut.first.empty() ? cut.second : cut.first;
        cut.second.clear();
        cut.twoParts = false;
    }
    shortened = true;
    return cut.Joined();
}

std::string NumberSuffix(int n) { return " (" + std::to_string(n) + ")"; }

}  // namespace quillow
