#pragma once
// Classes of code points that a text shows differently from what it holds,
// for every layer: the engine refuses a new name that holds one, quillow-cli
// escapes them on a terminal. One table for both systems (Windows has no ICU
// here), written from the Unicode Character Database by scripts/unicode-classes.

namespace quillow::platform {

// A character that is not drawn yet changes how the text reads: the format
// characters (general category Cf: the bidirectional marks, embeddings,
// overrides and isolates U+061C, U+200E/F, U+202A..E, U+2066..9, the
// zero-width characters U+200B..D, U+2060, U+FEFF, the soft hyphen, the
// interlinear annotation marks ...), the line and paragraph separators
// U+2028/9, and the whole Tags block U+E0000..U+E007F.
bool IsInvisibleFormat(char32_t code);

// Not a character of the Unicode version the table was written from
// (category Cn, noncharacters among them) or one whose look no standard
// fixes (private use, Co): either may be drawn as anything, or as nothing.
bool IsUnassignedOrPrivateUse(char32_t code);

}  // namespace quillow::platform
