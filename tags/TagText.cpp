/*
 * Turns a value's raw bytes into a finished UTF-8 text in a fixed order: drop a character cut
 * short, decode, then end at the first zero and trim.
 */
#include "tags/TagText.h"

namespace quillow::tags {

std::string TextFromUtf8(std::string_view raw, bool cut) {
    if (cut) raw = DropCutCharacterUtf8(raw);
    // The trimmed view points into the decoded temporary, so it is copied within the same
    // expression.
    return std::string(FirstValueTrimmed(DecodeUtf8(raw), true));
}

std::string TextFromUtf16(std::string_view raw, ByteOrder order, bool cut) {
    if (cut) raw = DropCutCharacterUtf16(raw, order);
    return std::string(FirstValueTrimmed(DecodeUtf16(raw, order), true));
}

std::string TextFromUtf8OrEightBit(std::string_view raw, bool cut, Charset charset) {
    const std::string_view whole = cut ? DropCutCharacterUtf8(raw) : raw;
    // Valid UTF-8 decodes to itself.
    const std::string asUtf8 = DecodeUtf8(whole);
    if (asUtf8 == whole) return std::string(FirstValueTrimmed(asUtf8, true));
    // Decodes `raw`, not `whole`: in an 8-bit code page no byte is half a character.
    return std::string(FirstValueTrimmed(DecodeEightBit(raw, charset), true));
}

}  // namespace quillow::tags
