/*
 * Converts text between UTF-8 bytes and QString without losing bytes that are not valid UTF-8.
 * fromCore decodes one sequence at a time through DecodeOne and stores a byte that fails as a
 * surrogate of its own; toCore recognises those surrogates by their range and writes the bytes
 * back. The two must agree on kKeptByteBase and on what counts as valid, or a file name would
 * change on the way.
 */
#include "CoreText.h"

namespace quillow::ui {

namespace {

constexpr char16_t kKeptByteBase = 0xDC00;  // + the byte (0x80..0xFF)

bool IsKeptByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// Code point of the valid UTF-8 sequence at text[i] and its length; length
// 0 when the byte there begins none.
std::size_t DecodeOne(std::string_view text, std::size_t i, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // The lead byte gives the length and the first bits; minimum is the smallest code point that
    // needs that length.
    std::size_t length = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, point = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, point = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, point = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3Fu);
    }
    // Overlong forms fail here: C0 80 decodes to 0, below 0x80. Encoded surrogates must fail too:
    // ED B2 80 would give U+DC80, which toCore would write back as the single byte 80.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

QString fromCore(std::string_view text) {
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size();) {
        char32_t point = 0;
        const std::size_t length = DecodeOne(text, i, point);
        if (length == 0) {
            // Only a byte from 0x80 up can fail, so the sum stays within U+DC80..U+DCFF. One byte
            // is consumed and decoding resumes at the next: E9 41 becomes U+DCE9 and "A".
            result.append(
                QChar(static_cast<char16_t>(kKeptByteBase + static_cast<unsigned char>(text[i]))));
            ++i;
            continue;
        }
        // A code point above U+FFFF becomes two units here, which toCore joins again.
        const char32_t one[1] = {point};
        result.append(QString::fromUcs4(one, 1));
        i += length;
    }
    return result;
}

std::string toCore(const QString& text) {
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (IsKeptByte(unit)) {
            result += static_cast<char>(unit - kKeptByteBase);
            continue;
        }
        char32_t point = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
            // Skips the low half, which may itself lie in the kept-byte range: U+1F480 is D83D
            // DC80, and its second unit must not be read as the byte 80.
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            point = 0xFFFD;  // a lone surrogate that holds no byte has no UTF-8 form
        }
        if (point < 0x80) {
            result += static_cast<char>(point);
        } else if (point < 0x800) {
            // For U+0416 the bytes are C0 | 10 = D0 and 80 | 16 = 96, all in hex.
            result += static_cast<char>(0xC0 | (point >> 6));
            result += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            result += static_cast<char>(0xE0 | (point >> 12));
            result += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (point >> 18));
            result += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return result;
}

QString forDisplay(const QString& text) {
    // Works on a copy. The original byte cannot be recovered from the result, so paths must be
    // taken from the unchanged text.
    QString shown = text;
    for (QChar& c : shown) {
        if (IsKeptByte(c.unicode())) {
            c = QChar(QChar::ReplacementCharacter);
        }
    }
    return shown;
}

}  // namespace quillow::ui
