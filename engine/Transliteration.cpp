#include "engine/Transliteration.h"

#include <cstdint>
#include <vector>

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

namespace {

// ------------------------------------------------------------ the schemes

// How a letter's Latin text depends on where it stands.
enum class Context {
    None,
    // GOST 7.79-2000 B: ц is "c" before the Latin letters i, e, y, j, "cz"
    // elsewhere.
    BeforeIEYJ,
    // BGN/PCGN: е and ё are "ye" and "yë" at a word's start, after a vowel
    // and after й, ъ or ь; "e" and "ë" elsewhere.
    AfterVowelOrStart,
    // Ukrainian 2010: є and ї are "ye" and "yi" at a word's start, "ie" and
    // "i" elsewhere.
    WordStart,
};

struct SchemeRow {
    char32_t letter;         // small letter
    std::string_view latin;  // its Latin text (the first of two in a context)
    std::string_view other;  // the second, where the context says
    Context context = Context::None;
};

// GOST 7.79-2000 "Rules of transliteration of Cyrillic characters by the
// Latin alphabet", system B (without diacritics), table for Russian.
constexpr SchemeRow kGost[] = {
    {U'а', "a", ""},  {U'б', "b", ""},  {U'в', "v", ""},   {U'г', "g", ""},
    {U'д', "d", ""},  {U'е', "e", ""},  {U'ё', "yo", ""},  {U'ж', "zh", ""},
    {U'з', "z", ""},  {U'и', "i", ""},  {U'й', "j", ""},   {U'к', "k", ""},
    {U'л', "l", ""},  {U'м', "m", ""},  {U'н', "n", ""},   {U'о', "o", ""},
    {U'п', "p", ""},  {U'р', "r", ""},  {U'с', "s", ""},   {U'т', "t", ""},
    {U'у', "u", ""},  {U'ф', "f", ""},  {U'х', "x", ""},   {U'ц', "c", "cz", Context::BeforeIEYJ},
    {U'ч', "ch", ""}, {U'ш', "sh", ""}, {U'щ', "shh", ""}, {U'ъ', "``", ""},
    {U'ы', "y`", ""}, {U'ь', "`", ""},  {U'э', "e`", ""},  {U'ю', "yu", ""},
    {U'я', "ya", ""},
};

// Order No. 320 of the Federal Migration Service of Russia (2012), in force
// for passports since 2013: the Russian table of ICAO Doc 9303, Part 3,
// "Transliteration of multinational characters".
constexpr SchemeRow kPassport[] = {
    {U'а', "a", ""},  {U'б', "b", ""},    {U'в', "v", ""},  {U'г', "g", ""},  {U'д', "d", ""},
    {U'е', "e", ""},  {U'ё', "e", ""},    {U'ж', "zh", ""}, {U'з', "z", ""},  {U'и', "i", ""},
    {U'й', "i", ""},  {U'к', "k", ""},    {U'л', "l", ""},  {U'м', "m", ""},  {U'н', "n", ""},
    {U'о', "o", ""},  {U'п', "p", ""},    {U'р', "r", ""},  {U'с', "s", ""},  {U'т', "t", ""},
    {U'у', "u", ""},  {U'ф', "f", ""},    {U'х', "kh", ""}, {U'ц', "ts", ""}, {U'ч', "ch", ""},
    {U'ш', "sh", ""}, {U'щ', "shch", ""}, {U'ъ', "ie", ""}, {U'ы', "y", ""},  {U'ь', "", ""},
    {U'э', "e", ""},  {U'ю', "iu", ""},   {U'я', "ia", ""},
};

// BGN/PCGN "Romanization of Russian" (1947 system, US Board on Geographic
// Names and UK Permanent Committee on Geographical Names); the optional
// middle dot between letters that could be read together is not written.
constexpr SchemeRow kBgn[] = {
    {U'а', "a", ""},
    {U'б', "b", ""},
    {U'в', "v", ""},
    {U'г', "g", ""},
    {U'д', "d", ""},
    {U'е', "ye", "e", Context::AfterVowelOrStart},
    {U'ё', "y\u00EB", "\u00EB", Context::AfterVowelOrStart},
    {U'ж', "zh", ""},
    {U'з', "z", ""},
    {U'и', "i", ""},
    {U'й', "y", ""},
    {U'к', "k", ""},
    {U'л', "l", ""},
    {U'м', "m", ""},
    {U'н', "n", ""},
    {U'о', "o", ""},
    {U'п', "p", ""},
    {U'р', "r", ""},
    {U'с', "s", ""},
    {U'т', "t", ""},
    {U'у', "u", ""},
    {U'ф', "f", ""},
    {U'х', "kh", ""},
    {U'ц', "ts", ""},
    {U'ч', "ch", ""},
    {U'ш', "sh", ""},
    {U'щ', "shch", ""},
    {U'ъ', "\u02BA", ""},
    {U'ы', "y", ""},
    {U'ь', "\u02B9", ""},
    {U'э', "e", ""},
    {U'ю', "yu", ""},
    {U'я', "ya", ""},
};

// The letters of Ukrainian that Russian lacks, by the national system of
// Resolution No. 55 of the Cabinet of Ministers of Ukraine (27 January
// 2010); and the letter of Belarusian that both lack, ў, by the
// "Instruction on the transliteration of Belarusian geographical names"
// (2007), ŭ, in its ASCII form without the breve.
constexpr SchemeRow kUkrainianBelarusian[] = {
    {U'є', "ye", "ie", Context::WordStart},
    {U'і', "i", ""},
    {U'ї', "yi", "i", Context::WordStart},
    {U'ґ', "g", ""},
    {U'ў', "u", ""},
};

// Capital letter to small letter for the Cyrillic letters of the schemes.
char32_t SmallLetter(char32_t c) {
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x490) return 0x491;
    return c;
}

bool IsCapital(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0x400 && c <= 0x42F) || c == 0x490 ||
           (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

bool IsSmall(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0x430 && c <= 0x45F) || c == 0x491 ||
           (c >= 0xDF && c <= 0xFF && c != 0xF7);
}

bool IsLetter(char32_t c) { return IsCapital(c) || IsSmall(c); }

bool IsVowelOrSign(char32_t small) {
    return std::u32string_view(U"аеёиоуыэюяйъьієї").find(small) != std::u32string_view::npos;
}

// One character of a text: its code point (0 for a byte outside UTF-8) and
// its bytes.
struct Piece {
    char32_t code = 0;
    std::string_view bytes;
};

std::vector<Piece> Pieces(std::string_view text) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < text.size();) {
        const platform::Utf8Char one = platform::DecodeUtf8At(text, i);
        if (!one.valid) {
            pieces.push_back({0, text.substr(i, 1)});
            ++i;
            continue;
        }
        std::size_t length = one.length;
        char32_t code = one.code;
        if (const char32_t composed = ComposedLetter(code, text.substr(i + length));
            composed != 0) {
            code = composed;
            length += 2;
        }
        pieces.push_back({code, text.substr(i, length)});
        i += length;
    }
    return pieces;
}

const SchemeRow* RowOf(Scheme scheme, char32_t small) {
    const auto find = [small](const auto& table) -> const SchemeRow* {
        for (const SchemeRow& row : table) {
            if (row.letter == small) return &row;
        }
        return nullptr;
    };
    for (const SchemeRow& row : kUkrainianBelarusian) {
        if (row.letter == small) return &row;
    }
    switch (scheme) {
        case Scheme::Gost:
            return find(kGost);
        case Scheme::Passport:
            return find(kPassport);
        case Scheme::Bgn:
            return find(kBgn);
        case Scheme::Written:
            break;
    }
    return nullptr;
}

// The Latin text of the letter at `i` without its context: the first form.
std::string_view PlainLatin(Scheme scheme, const std::vector<Piece>& pieces, std::size_t i) {
    const SchemeRow* row = RowOf(scheme, SmallLetter(pieces[i].code));
    return row ? row->latin : pieces[i].bytes;
}

std::string_view LatinAt(Scheme scheme, const std::vector<Piece>& pieces, std::size_t i,
                         const SchemeRow& row) {
    const bool start = i == 0 || !IsLetter(pieces[i - 1].code);
    switch (row.context) {
        case Context::None:
            return row.latin;
        case Context::WordStart:
            return start ? row.latin : row.other;
        case Context::AfterVowelOrStart:
            return start || IsVowelOrSign(SmallLetter(pieces[i - 1].code)) ? row.latin : row.other;
        case Context::BeforeIEYJ: {
            if (i + 1 >= pieces.size() || !IsLetter(pieces[i + 1].code)) return row.other;
            const std::string_view next = PlainLatin(scheme, pieces, i + 1);
            const char first = next.empty() ? '\0' : static_cast<char>(next.front() | 0x20);
            return first == 'i' || first == 'e' || first == 'y' || first == 'j' ? row.latin
                                                                                : row.other;
        }
    }
    return row.latin;
}

// Whether the word around `i` has capitals only (two letters at least).
bool InWordOfCapitals(const std::vector<Piece>& pieces, std::size_t i) {
    std::size_t begin = i;
    while (begin > 0 && IsLetter(pieces[begin - 1].code)) --begin;
    std::size_t end = i + 1;
    while (end < pieces.size() && IsLetter(pieces[end].code)) ++end;
    if (end - begin < 2) return false;
    for (std::size_t k = begin; k < end; ++k) {
        if (IsSmall(pieces[k].code)) return false;
    }
    return true;
}

// `latin` with its first letter, or all of them, in capitals (ASCII and ë).
void AppendCapitalised(std::string& out, std::string_view latin, bool all) {
    bool first = true;
    for (std::size_t k = 0; k < latin.size(); ++k) {
        const char c = latin[k];
        if ((first || all) && c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
            first = false;
        } else if ((first || all) && latin.substr(k, 2) == "\u00EB") {
            out.append("\u00CB");
            ++k;
            first = false;
        } else {
            out.push_back(c);
        }
    }
}

}  // namespace

std::string_view SchemeName(Scheme scheme) {
    switch (scheme) {
        case Scheme::Written:
            return "written";
        case Scheme::Gost:
            return "gost";
        case Scheme::Passport:
            return "passport";
        case Scheme::Bgn:
            return "bgn";
    }
    return "written";
}

std::optional<Scheme> SchemeFromName(std::string_view name) {
    for (const Scheme scheme : {Scheme::Written, Scheme::Gost, Scheme::Passport, Scheme::Bgn}) {
        if (SchemeName(scheme) == name) return scheme;
    }
    return std::nullopt;
}

std::string Transliterate(std::string_view text, Scheme scheme) {
    if (scheme == Scheme::Written) return Transliterate(text);
    const std::vector<Piece> pieces = Pieces(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const char32_t code = pieces[i].code;
        const SchemeRow* row = code == 0 ? nullptr : RowOf(scheme, SmallLetter(code));
        if (row == nullptr) {
            out.append(pieces[i].bytes);
            continue;
        }
        const std::string_view latin = LatinAt(scheme, pieces, i, *row);
        if (IsCapital(code)) {
            AppendCapitalised(out, latin, InWordOfCapitals(pieces, i));
        } else {
            out.append(latin);
        }
    }
    return out;
}

}  // namespace quillow
