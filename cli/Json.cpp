#include "cli/Json.h"

#include "platform/UnicodeClasses.h"
#include "platform/Utf8.h"

namespace quillow::cli {

namespace {

void AppendHexByte(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
}

// "\\uXXXX"; past U+FFFF as its two surrogates, as JSON writes them.
void AppendUnit(std::string& out, char32_t code) {
    std::u16string units;
    platform::AppendUtf16(units, code);
    for (const char16_t unit : units) {
        out += "\\u";
        AppendHexByte(out, static_cast<unsigned char>(unit >> 8));
        AppendHexByte(out, static_cast<unsigned char>(unit & 0xFF));
    }
}

}  // namespace

bool HiddenFromView(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) ||  // C1 controls
           platform::IsInvisibleFormat(cp) || platform::IsUnassignedOrPrivateUse(cp);
}

std::string JsonString(std::string_view bytes, bool forTerminal) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            const platform::Utf8Char one = platform::DecodeUtf8At(bytes, i);
            if (!one.valid) {
                out += "\\udc";
                AppendHexByte(out, c);
                ++i;
            } else if (forTerminal && HiddenFromView(one.code)) {
                AppendUnit(out, one.code);
                i += one.length;
            } else {
                out.append(bytes.substr(i, one.length));
                i += one.length;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    AppendHexByte(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

namespace {

// May leave `at` equal to the text's size, so callers compare the two before they index the text
// again.
void SkipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
}

// Does not move `at`: the caller steps over the four digits itself once this succeeds. On failure
// `value` may hold the digits read so far.
bool ReadHex4(std::string_view text, std::size_t at, unsigned& value) {
    if (at + 4 > text.size()) return false;
    value = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const char c = text[k];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= c - '0';
        else if (c >= 'a' && c <= 'f')
            value |= c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value |= c - 'A' + 10;
        else
            return false;
    }
    return true;
}

// A string literal starting at text[at] == '"'; `at` ends past its closing quote.
bool ReadString(std::string_view text, std::size_t& at, std::string& out) {
    out.clear();
    ++at;
    while (at < text.size()) {
        const char c = text[at++];
        if (c == '"') return true;
        // The cast matters where char is signed: without it each byte from 0x80 up would be
        // negative, count as a control character and make every non-ASCII name fail.
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at >= text.size()) return false;
        const char e = text[at++];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned unit = 0;
                if (!ReadHex4(text, at, unit)) return false;
                at += 4;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    unsigned low = 0;
                    if (at + 6 <= text.size() && text[at] == '\\' && text[at + 1] == 'u' &&
                        ReadHex4(text, at + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
                        at += 6;
                        platform::AppendUtf8(out, platform::FromSurrogates(unit, low));
                        break;
                    }
                    return false;
                }
                if (unit >= 0xDC80 && unit <= 0xDCFF) {
                    // 0xDCFF - 0xDC00 is 0xFF. The range starts at dc80 because a byte below 0x80
                    // is plain ASCII, which JsonString never writes this way; the other lone low
                    // surrogates are refused below.
                    out += static_cast<char>(unit - 0xDC00);  // a byte of a name that is not UTF-8
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return false;
                } else {
                    platform::AppendUtf8(out, unit);
                }
                break;
            }
            default:
                return false;
        }
    }
    return false;
}

}  // namespace

std::optional<std::map<std::string, std::optional<std::string>>> ParseFlatObject(
    std::string_view line) {
    std::map<std::string, std::optional<std::string>> members;
    std::size_t at = 0;
    SkipSpace(line, at);
    if (at >= line.size() || line[at++] != '{') return std::nullopt;
    SkipSpace(line, at);
    // An empty object is a success with an empty map, which the caller can tell from the nothing
    // returned for a bad line.
    if (at < line.size() && line[at] == '}') {
        ++at;
    } else {
        for (;;) {
            SkipSpace(line, at);
            std::string key;
            if (at >= line.size() || line[at] != '"' || !ReadString(line, at, key))
                return std::nullopt;
            SkipSpace(line, at);
            if (at >= line.size() || line[at++] != ':') return std::nullopt;
            SkipSpace(line, at);
            if (at >= line.size()) return std::nullopt;
            std::optional<std::string> value;
            if (line[at] == '"') {
                std::string text;
                if (!ReadString(line, at, text)) return std::nullopt;
                value = std::move(text);
            } else if (line[at] == '-' || (line[at] >= '0' && line[at] <= '9')) {
                // Whole numbers only, as their digits.
                std::string digits(1, line[at++]);
                while (at < line.size() && line[at] >= '0' && line[at] <= '9') digits += line[at++];
                // A minus sign needs a digit after it. For "1.5" the digits stop at the point, and
                // the test for a comma or a brace below then refuses the line.
                if (digits == "-") return std::nullopt;
                value = std::move(digits);
            } else {
                bool matched = false;
                for (const std::string_view word : {"null", "true", "false"}) {
                    if (line.substr(at, word.size()) == word) {
                        // For null the key is still stored, with no value, so it differs from a
                        // key that is absent. Only the start of the word is compared: "nullx"
                        // matches here and fails at the x below.
                        if (word != "null") value = std::string(word);
                        at += word.size();
                        matched = true;
                        break;
                    }
                }
                if (!matched) return std::nullopt;
            }
            // When a key is repeated, its last value wins.
            members[key] = std::move(value);
            SkipSpace(line, at);
            if (at >= line.size()) return std::nullopt;
            // After a comma the loop demands another quoted key, so a comma before the closing
            // brace makes the line invalid.
            if (line[at] == ',') {
                ++at;
                continue;
            }
            if (line[at++] != '}') return std::nullopt;
            break;
        }
    }
    SkipSpace(line, at);
    if (at != line.size()) return std::nullopt;
    return members;
}

}  // namespace quillow::cli
