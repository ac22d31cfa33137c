#pragma once
// Why a new name was not attempted: the file keeps its old name.

namespace quillow {

enum class NameRefusal {
    Separator,         // a folder separator: the file would leave its folder
    ControlCharacter,  // U+0001..U+001F or U+007F: refused by Windows, harmful in scripts
    Hidden,            // begins with "." where that hides the file
};

}  // namespace quillow
