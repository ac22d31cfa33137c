#pragma once
// Decoders for the text encodings found in ID3 tags. All results are UTF-8.
// None of them stops at a zero character: a U+0000 inside the input stays in
// the output, so the caller decides where a text ends.
#include <string>
#include <string_view>

namespace quillow::tags {

// Windows code page 1251, the code page of the files this program serves.
// Every byte maps to one character (0x98, unassigned, to U+0098 as the
// system's own conversion does).
std::string DecodeWindows1251(std::string_view bytes);

// Latin-1 as Western Windows programs write it, windows-1252: ISO 8859-1
// with letters and signs in 0x80..0x9F ("œ", "€", "’"); the five bytes
// there that code page leaves unassigned map to U+0081.. as the system's
// own conversion does.
std::string DecodeLatin1(std::string_view bytes);

// How an 8-bit text (an ID3v1 field, an ID3v2 frame marked ISO-8859-1, a
// RIFF or AIFF text that is no UTF-8) is read.
enum class Charset {
    // Latin-1 when the text is plainly Latin-1, else windows-1251 (see
    // IsPlainlyLatin1).
    Auto,
    Windows1251,
    Latin1,
};

// The rule of Charset::Auto, on one field up to its first zero byte. The
// bytes that are letters in windows-1251 (0xC0..0xFF, Ё, ё, the Ukrainian
// and Belarusian letters and the other Cyrillic letters above 0x7F) are
// what the two code pages read differently: Cyrillic there, Western
// letters ("ö", "é", "ß", "Ø") in Latin-1. The text is plainly Latin-1 when
// it holds such a byte and each of them stands alone, next to an ASCII
// letter: between two ("Björk", "Motörhead") or at a word's edge ("Café",
// "Émilie"). Any two of them side by side are Cyrillic ("Кино", "МакSим",
// "Би-2"), and so is one with no ASCII letter beside it (the one-letter
// words "Я", "и", "в"). The other bytes above 0x7F (dashes, quotes, "№",
// "«»") decide nothing.
bool IsPlainlyLatin1(std::string_view bytes);

// An 8-bit text by `charset`.
std::string DecodeEightBit(std::string_view bytes, Charset charset);

enum class ByteOrder { LittleEndian, BigEndian };

// UTF-16 in the given byte order, no byte-order mark expected (a U+FEFF is
// kept as a character). Unpaired surrogates become U+FFFD; an odd last byte
// (half a code unit) is dropped.
std::string DecodeUtf16(std::string_view bytes, ByteOrder order);

// UTF-16 that may begin with a byte-order mark: FF FE little-endian,
// FE FF big-endian; without a mark little-endian. The mark is not output.
std::string DecodeUtf16WithBom(std::string_view bytes);

// UTF-8 as it stands, each maximal ill-formed part replaced by U+FFFD.
std::string DecodeUtf8(std::string_view bytes);

// A text cut at a fixed number of bytes without its last character when
// that was cut short: a UTF-8 sequence begun and not finished, or in UTF-16
// an odd last byte and a high surrogate without its pair.
std::string_view DropCutCharacterUtf8(std::string_view bytes);
std::string_view DropCutCharacterUtf16(std::string_view bytes, ByteOrder order);

// The part of a decoded tag text that can enter a name: up to its first zero
// character (where a second value begins), then without the characters
// U+0000..U+0020 at the end, and at the front (when `front`) without them and
// without byte-order marks (U+FEFF), which are never part of a name.
std::string_view FirstValueTrimmed(std::string_view text, bool front);

// Removes the characters U+0000..U+0020 from the front and/or the end of a
// UTF-8 text (each of them is one byte in UTF-8).
std::string_view TrimControlAndSpace(std::string_view text, bool front, bool back);

}  // namespace quillow::tags
