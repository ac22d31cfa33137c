/*
 * Converts text between the core's byte strings and QString without losing bytes that are not
 * valid UTF-8. Such bytes travel as lone low surrogates, which toCore turns back into the same
 * bytes; forDisplay's replacement marks cannot be turned back.
 */
#include "CoreText.h"

#include "platform/Utf8.h"

namespace quillow::ui {

namespace {

constexpr char16_t kKeptByteBase = 0xDC00;  // + the byte (0x80..0xFF)

bool IsKeptByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

}  // namespace

QString fromCore(std::string_view text) {
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size();) {
        const platform::Utf8Char one = platform::DecodeUtf8At(text, i);
        if (!one.valid) {
            // Byte 0xE9 becomes 0xDCE9 here, and toCore subtracts the base to get 0xE9 again. Only
            // one byte is skipped, so decoding resumes at the very next one.
            result.append(
                QChar(static_cast<char16_t>(kKeptByteBase + static_cast<unsigned char>(text[i]))));
            ++i;
            continue;
        }
        const char32_t point[1] = {one.code};
        result.append(QString::fromUcs4(point, 1));
        i += one.length;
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
        // The pair is consumed whole, since its low half may fall in the kept-byte range: U+1F480
        // is D83D DC80, and DC80 alone would be written as byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            point = 0xFFFD;  // a lone surrogate that holds no byte has no UTF-8 form
        }
        platform::AppendUtf8(result, point);
    }
    return result;
}

QString forDisplay(const QString& text) {
    QString shown = text;
    for (QChar& c : shown) {
        if (IsKeptByte(c.unicode())) {
            c = QChar(QChar::ReplacementCharacter);
        }
    }
    return shown;
}

}  // namespace quillow::ui
