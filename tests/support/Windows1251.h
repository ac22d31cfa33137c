#pragma once
// UTF-8 text to windows-1251 bytes, for tag texts as old taggers wrote them.
// ASCII and the Russian letters only: anything else is a mistake in the
// caller's text.
#include <cstdio>
#include <stdexcept>
#include <string>

namespace quillow::test {

inline std::string ToWindows1251(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        if (b0 < 0x80) {
            out += static_cast<char>(b0);
            ++i;
            continue;
        }
        unsigned cp = 0xFFFD;
        if ((b0 & 0xE0u) == 0xC0u && i + 1 < utf8.size()) {
            cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        }
        if (cp >= 0x410 && cp <= 0x44F) {
            out += static_cast<char>(0xC0 + (cp - 0x410));
        } else if (cp == 0x401) {
            out += '\xA8';
        } else if (cp == 0x451) {
            out += '\xB8';
        } else {
            char message[64];
            std::snprintf(message, sizeof message, "no windows-1251 byte for U+%04X", cp);
            throw std::invalid_argument(message);
        }
        i += 2;
    }
    return out;
}

}  // namespace quillow::test
