#pragma once
// Russian letters to Latin text, by a fixed table of 33 rows.
#include <array>
#include <string>
#include <string_view>

namespace quillow {

inline constexpr int kTransliterationRows = 33;

// The rows' letters as code points, and their replacements.
extern const std::array<char32_t, kTransliterationRows> CyrillicLower;
extern const std::array<char32_t, kTransliterationRows> CyrillicUpper;
extern const std::array<std::string_view, kTransliterationRows> LatinLower;
extern const std::array<std::string_view, kTransliterationRows> LatinUpper;

// Replaces every letter of the table in a UTF-8 text, й, Й, ё and Ё also when
// written decomposed (и, И, е, Е followed by a combining breve or diaeresis);
// every other character, and every byte that is not part of a valid UTF-8
// sequence, stays.
std::string Transliterate(std::string_view text);

}  // namespace quillow
