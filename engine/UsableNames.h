#pragma once
// The repairs that make a usable name of one the naming rules would refuse,
// each chosen by the user (NameOptions): characters replaced, a name cut to
// fit, a number for a name another file holds.
#include <string>
#include <string_view>

#include "platform/NamingRules.h"

namespace quillow {

// A new name in its parts, so that it can be cut or numbered where its
// parts allow: the first part (a tag's artist, or the whole name before the
// extension), " - " and the second part (a tag's title) when the name has
// two, then the number, then the extension with its dot.
struct NameParts {
    std::string first;
    std::string second;
    bool twoParts = false;
    std::string number;  // " (2)", " (3)" ... or empty
    std::string dotExtension;

    std::string Joined() const;
};

// `text` with "-" for every character a name must not hold on the folder's
// file system (`rules`) or on this system: "/" everywhere, and on Windows
// and on FAT, exFAT and NTFS also "\" and each of platform::
// kWindowsRefusedCharacters. `replaced` is set when one was.
std::string ReplaceRefused(std::string_view text, const platform::NamingRules& rules,
                           bool& replaced);

// The name of `parts`, cut to platform::kMaxNameLength as the folder's file
// system counts it (`rules`) when `shorten` is set and it is longer: the
// second part first, the first part only where the second cannot take the
// whole cut (both then keep about half), each at a whole character and
// without a space or a combining mark left at the cut; " - " kept while both
// parts keep a character, the number and the extension always. `shortened`
// is set when the name was cut. A name whose extension and number alone are
// too long stays as it is (and fails).
std::string ComposeName(const NameParts& parts, const platform::NamingRules& rules, bool shorten,
                        bool& shortened);

// " (n)" for the n-th name of a file whose first choice is taken (n >= 2).
std::string NumberSuffix(int n);

// How far " (n)" counts before a file keeps its name as taken.
inline constexpr int kMaxNumber = 9999;

}  // namespace quillow
