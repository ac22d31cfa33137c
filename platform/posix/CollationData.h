#pragma once
#include <string>

namespace quillow::platform::detail {

// Makes ICU take its collation data for the locales our users sort in (the
// root order, which English and the C locale use, Russian, Ukrainian,
// Belarusian) from the cut built into the program, before the system's whole
// data (about 30 MB, of which a cold start otherwise reads a third); every
// other locale still comes from the system's data. In a program that links
// ICU statically the cut is ICU's only built-in data: for a locale outside it
// the system's shared data is added, where the system has it (else that
// locale sorts in the root order). Call before the first collator of
// `localeName` (as CollationLocaleName gives it) is opened; without a cut (a
// build without icupkg) it does nothing.
void UseBuiltInCollationData(const std::string& localeName);

}  // namespace quillow::platform::detail
