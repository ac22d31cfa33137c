// The parts of the naming rules every system shares.
#include "platform/NamingRules.h"

#include "platform/NameFolding.h"

namespace quillow::platform {

namespace {

// Each character of UTF-8 is one unit, two from U+10000 on (a lead byte
// F0..F4); a byte outside valid UTF-8 cannot be stored there anyway.
std::size_t Utf16Units(std::string_view name) {
    std::size_t units = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

std::size_t NameLength(const NamingRules& rules, std::string_view name) {
    return rules.utf16Length ? Utf16Units(name) : name.size();
}

RenameStatus CheckName(const NamingRules& rules, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos ||
        name.find('/') != std::string_view::npos) {
        return RenameStatus::NameNotAllowed;
    }
    if (NameLength(rules, name) > kMaxNameLength) return RenameStatus::NameTooLong;
    if (rules.windowsCharacters) {
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20) return RenameStatus::NameNotAllowed;
            if (kWindowsRefusedCharacters.find(c) != std::string_view::npos)
                return RenameStatus::NameNotAllowed;
        }
    }
    return RenameStatus::Renamed;
}

std::u32string NameKey(const NamingRules& rules, std::string_view name) {
    if (rules.foldsCase && rules.foldsAsciiOnly) {
        std::u32string key(name.begin(), name.end());
        for (char32_t& c : key) {
            if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
            c &= 0xFF;
        }
        return key;
    }
    if (rules.foldsCase) return FoldedUnits(name);
    return std::u32string(name.begin(), name.end());  // the bytes themselves
}

}  // namespace quillow::platform
