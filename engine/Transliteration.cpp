#include "engine/Transliteration.h"

#include <cstdint>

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
    "a", "b", "v", "g", "d", "e", "yo", "j", "z", "i", "y",
    "k", "l", "m", "n", "o", "p", "r", "s", "t", "u", "f",
    "kh", "ch", "sh", "sh", "c", "", "i", "'", "e", "yu", "ya"};
const std::array<std::string_view, kTransliterationRows> LatinUpper = {
    "A", "B", "V", "G", "D", "E", "Yo", "J", "Z", "I", "Y",
    "K", "L", "M", "N", "O", "P", "R", "S", "T", "U", "F",
    "Kh", "Ch", "Sh", "Sh", "C", "", "I", "'", "E", "Yu", "Ya"};

namespace {

// Decodes one well-formed UTF-8 sequence at text[i]; returns its length, or 0
// when the bytes there are not a valid sequence (overlong, surrogate, cut).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t b0 = byte(i);
    std::size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const std::uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::string Transliterate(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            // Not UTF-8 here: keep the byte so a name in another encoding survives.
            out.push_back(text[i]);
            ++i;
            continue;
        }
        bool replaced = false;
        for (int row = 0; row < kTransliterationRows && !replaced; ++row) {
            if (cp == CyrillicLower[row]) {
                out.append(LatinLower[row]);
                replaced = true;
            } else if (cp == CyrillicUpper[row]) {
                out.append(LatinUpper[row]);
                replaced = true;
            }
        }
        if (!replaced) out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace quillow
