#pragma once
// The characters that make a name read as another, one row per class, for
// the tests of the refusal (engine), the table (platform) and the terminal's
// escapes (quillow-cli): each class is checked as a refusal and as output.
#include <string>

#include "platform/Utf8.h"

namespace quillow::test {

struct CharacterClass {
    const char* what;
    char32_t code;
    bool refused;  // a name from tags holding it is refused
    bool escaped;  // written escaped on a terminal
};

inline constexpr CharacterClass kCharacterClasses[] = {
    // The bidirectional controls.
    {"Arabic letter mark", 0x061C, true, true},
    {"left-to-right mark", 0x200E, true, true},
    {"right-to-left mark", 0x200F, true, true},
    {"left-to-right embedding", 0x202A, true, true},
    {"right-to-left embedding", 0x202B, true, true},
    {"pop directional formatting", 0x202C, true, true},
    {"left-to-right override", 0x202D, true, true},
    {"right-to-left override", 0x202E, true, true},
    {"left-to-right isolate", 0x2066, true, true},
    {"right-to-left isolate", 0x2067, true, true},
    {"first strong isolate", 0x2068, true, true},
    {"pop directional isolate", 0x2069, true, true},
    // Zero-width and other format characters (category Cf).
    {"zero width space", 0x200B, true, true},
    {"zero width non-joiner", 0x200C, true, true},
    {"zero width joiner", 0x200D, true, true},
    {"word joiner", 0x2060, true, true},
    {"invisible times", 0x2062, true, true},
    {"zero width no-break space (a mark inside a text)", 0xFEFF, true, true},
    {"soft hyphen", 0x00AD, true, true},
    {"Mongolian vowel separator", 0x180E, true, true},
    {"Arabic number sign", 0x0600, true, true},
    {"interlinear annotation anchor", 0xFFF9, true, true},
    {"interlinear annotation terminator", 0xFFFB, true, true},
    {"musical symbol begin beam (past U+FFFF)", 0x1D173, true, true},
    // The line and paragraph separators.
    {"line separator", 0x2028, true, true},
    {"paragraph separator", 0x2029, true, true},
    // The tag characters.
    {"language tag", 0xE0001, true, true},
    {"tag Latin capital letter A", 0xE0041, true, true},
    {"cancel tag", 0xE007F, true, true},
    {"unassigned in the Tags block", 0xE0002, true, true},
    // Unassigned and private use: escaped on a terminal, a name may hold them.
    {"unassigned in Greek", 0x0378, false, true},
    {"unassigned between the isolates and the deprecated format characters", 0x2065, false,
     true},
    {"noncharacter", 0xFDD0, false, true},
    {"noncharacter at the end of a plane", 0x10FFFF, false, true},
    {"private use", 0xE000, false, true},
    {"private use, the last of the BMP's", 0xF8FF, false, true},
    {"private use in plane 15", 0xF0000, false, true},
    {"private use in plane 16", 0x10FFFD, false, true},
    // Near them and shown as they are.
    {"no-break space", 0x00A0, false, false},
    {"narrow no-break space", 0x202F, false, false},
    {"hyphen", 0x2010, false, false},
    {"Arabic letter alef", 0x0627, false, false},
    {"Hebrew letter alef", 0x05D0, false, false},
    {"combining acute accent", 0x0301, false, false},
    {"variation selector 16 (emoji)", 0xFE0F, false, false},
    {"replacement character", 0xFFFD, false, false},
    {"emoji", 0x1F3B8, false, false},
    {"past the Tags block: a variation selector", 0xE0100, false, false},
};

inline std::string Utf8Of(char32_t code) {
    std::string text;
    platform::AppendUtf8(text, code);
    return text;
}

}  // namespace quillow::test
