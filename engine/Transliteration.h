#pragma once
// Russian letters to Latin text: by the written table of 33 rows, or by a
// standard scheme the user chooses, which also takes the Ukrainian and
// Belarusian letters.
#include <array>
#include <optional>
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

enum class Scheme {
    Written,   // the table above; Ukrainian and Belarusian letters stay
    Gost,      // GOST 7.79-2000, system B (ASCII)
    Passport,  // Russian passports since 2013 (ICAO Doc 9303)
    Bgn,       // BGN/PCGN 1947
};

// "written", "gost", "passport", "bgn".
std::string_view SchemeName(Scheme scheme);
std::optional<Scheme> SchemeFromName(std::string_view name);

// Transliterate by `scheme`. Besides the written table, each scheme takes
// the Russian alphabet by its own table, and the letters that only
// Ukrainian has (є, і, ї, ґ) by the Ukrainian national system of 2010 and
// the one only Belarusian has (ў) by the Belarusian national system of 2007
// in its ASCII form; a letter both have with Russian follows the scheme's
// Russian table. A capital whose Latin text has several letters is written
// all in capitals within a word of capitals ("ЩУКА": "SHCHUKA"), else with
// only its first letter capital ("Щука": "Shchuka"). Decomposed й and ё,
// other characters and bytes outside UTF-8 as in Transliterate.
std::string Transliterate(std::string_view text, Scheme scheme);

}  // namespace quillow
