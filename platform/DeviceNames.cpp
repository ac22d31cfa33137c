/*
 * Decides by text alone, on every system, whether a name's part before its first dot is a Windows
 * device.
 */
#include "platform/DeviceNames.h"

namespace quillow::platform {

namespace {

// `upper` must already be in capitals; only ASCII letters of `text` are folded.
bool SameLetters(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

}  // namespace

bool IsDeviceName(std::string_view name) {
    // "COM1 .tar.gz" gives "COM1 ", then "COM1"; a name without a dot is taken whole.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.remove_suffix(1);
    if (stem.size() == 3) {
        for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
            if (SameLetters(stem, device)) return true;
        }
        return false;
    }
    if (stem.size() < 4 || !(SameLetters(stem.substr(0, 3), "COM") ||
                             SameLetters(stem.substr(0, 3), "LPT"))) {
        return false;
    }
    // One byte or a two-byte superscript, so the length is not fixed at 4; "COM10" leaves "10" and
    // matches nothing.
    const std::string_view digit = stem.substr(3);
    if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
    // U+00B9, U+00B2, U+00B3 in UTF-8.
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace quillow::platform
