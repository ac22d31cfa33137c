/*
 * Makes names fit to print on a terminal and counts the columns they take. Visible walks the bytes
 * once, copying printable characters and replacing the rest with C escapes, and shares its list of
 * hidden characters with the JSON writer through HiddenFromView. Columns works on any text and
 * does no escaping itself.
 */
#include "cli/TerminalText.h"

#include "cli/Json.h"
#include "platform/Utf8.h"

namespace quillow::cli {

namespace {

// Writes three digits even for small values, so a digit that follows in the name cannot be read as
// part of the escape: byte 0x1b and then "7" give \0337.
void AppendOctal(std::string& out, unsigned char c) {
    out += '\\';
    out += static_cast<char>('0' + (c >> 6));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    out += static_cast<char>('0' + (c & 7));
}

}  // namespace

std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        // Every byte but a UTF-8 continuation byte begins a character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    }
    return columns;
}

std::string Visible(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            const platform::Utf8Char one = platform::DecodeUtf8At(bytes, i);
            // Zero stands for an invalid sequence from here on, so the decoder's own length is
            // used only for a valid one.
            const std::size_t length = one.valid ? one.length : 0;
            // The C1 controls (CSI among them) act; reordering and invisible
            // characters make a name read as another.
            if (length == 0 || HiddenFromView(one.code)) {
                // A hidden character is escaped whole, byte by byte: U+200B gives \342\200\213. An
                // invalid sequence gives up one byte, and decoding tries again at the next.
                const std::size_t count = length == 0 ? 1 : length;
                for (std::size_t k = 0; k < count; ++k)
                    AppendOctal(out, static_cast<unsigned char>(bytes[i + k]));
                i += count;
            } else {
                out.append(bytes.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '\\':
#ifdef _WIN32
                // The folder separator; no Windows name holds a control
                // character, so a single one reads back unambiguously.
                out += '\\';
#else
                // Without the doubling, a name holding a backslash and an n would look the same as
                // one holding a line break.
                out += "\\\\";
#endif
                break;
            case '\a':
                out += "\\a";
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
            case '\v':
                out += "\\v";
                break;
            default:
                // DEL lies above the printable range and needs its own test; it becomes \177.
                if (c < 0x20 || c == 0x7F) {
                    AppendOctal(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    return out;
}

}  // namespace quillow::cli
