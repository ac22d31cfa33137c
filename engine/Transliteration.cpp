#include "engine/Transliteration.h"

#include <cstdint>

#include "platform/Utf8.h"

namespace quillow {

// Rows 24 to 27 hold ч, щ, ш, ц in that order; щ shares "sh" with ш.
const std::array<char32_t, kTransliterationRows> CyrillicLower = {
    U'а', U'б', U'в', U'г', U'д', U'е', U'ё', U'ж', U'з', U'и', U'й',
    U'к', U'л', U'м', U'н', U'о', U'п', U'р', U'с', U'т', U'у', U'ф',
    U'х', U'ч', U'щ', U'ш', U'ц', U'ъ', U'ы', U'ь', U'э', U'ю', U'я'};
const std::array<char32_t, kTransliterationRows> CyrillicUpper = {
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ё', U'Ж', U'З', U'И', U'Й',
    U'К', U'Л', U'М', U'Н', U'О', U'П', U'Р', U'С', U'Т', U'У', U'Ф',
    U'Х', U'Ч', U'Щ', U'Ш', U'Ц', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я'};
const std::array<std::string_view, kTransliterationRows> LatinLower = {
    "a", "b", "v", "g", "d", "e",  "yo", "j",  "z",  "i", "y", "k", "l", "m", "n",  "o", "p",
    "r", "s", "t", "u", "f", "kh", "ch", "sh", "sh", "c", "",  "i", "'", "e", "yu", "ya"};
const std::array<std::string_view, kTransliterationRows> LatinUpper = {
    "A", "B", "V", "G", "D", "E",  "Yo", "J",  "Z",  "I", "Y", "K", "L", "M", "N",  "O", "P",
    "R", "S", "T", "U", "F", "Kh", "Ch", "Sh", "Sh", "C", "",  "I", "'", "E", "Yu", "Ya"};

namespace {

// The table by code point: every letter of the table lies in the Cyrillic
// block U+0400..U+045F, so one look-up replaces the search of the rows.
constexpr char32_t kBlockStart = 0x400;
constexpr std::size_t kBlockSize = 0x60;

struct Replacement {
    bool letter = false;
    std::string_view latin;
};

const std::array<Replacement, kBlockSize>& ReplacementByCodePoint() {
    static const std::array<Replacement, kBlockSize> table = [] {
        std::array<Replacement, kBlockSize> t{};
        // Filled from the last row to the first, lower before upper, so that
        // a letter standing in two rows would keep its first one, as a search
        // of the rows in order finds it.
        const auto put = [&t](char32_t letter, std::string_view latin) {
            // All rows lie in the block; the tests hold every row to its text.
            if (letter >= kBlockStart && letter - kBlockStart < kBlockSize) {
                t[letter - kBlockStart] = {true, latin};
            }
        };
        for (int row = kTransliterationRows - 1; row >= 0; --row) {
            put(CyrillicUpper[row], LatinUpper[row]);
            put(CyrillicLower[row], LatinLower[row]);
        }
        return t;
    }();
    return table;
}

// U+0306 combining breve and U+0308 combining diaeresis, in UTF-8.
constexpr std::string_view kBreve = "\xCC\x86";
constexpr std::string_view kDiaeresis = "\xCC\x88";

// The letter that `base` followed by the start of `rest` spells, when that
// is й, Й, ё or Ё written decomposed; 0 otherwise.
char32_t ComposedLetter(char32_t base, std::string_view rest) {
    if (rest.substr(0, 2) == kBreve) {
        if (base == U'и') return U'й';
        if (base == U'И') return U'Й';
    } else if (rest.substr(0, 2) == kDiaeresis) {
        if (base == U'е') return U'ё';
        if (base == U'Е') return U'Ё';
    }
    return 0;
}

}  // namespace

std::string Transliterate(std::string_view text) {
    const auto& table = ReplacementByCodePoint();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<std::uint8_t>(text[i]) < 0x80) {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        const platform::Utf8Char one = platform::DecodeUtf8At(text, i);
        if (!one.valid) {
            // Not UTF-8 here: keep the byte so a name in another encoding survives.
            out.push_back(text[i]);
            ++i;
            continue;
        }
        char32_t cp = one.code;
        std::size_t len = one.length;
        // Names written decomposed (as macOS stores them) spell й as и and a
        // combining breve, ё as е and a combining diaeresis: the pair is the letter.
        if (const char32_t composed = ComposedLetter(cp, text.substr(i + len)); composed != 0) {
            cp = composed;
            len += 2;
        }
        if (cp >= kBlockStart && cp - kBlockStart < kBlockSize && table[cp - kBlockStart].letter) {
            out.append(table[cp - kBlockStart].latin);
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

}  // namespace quillow
