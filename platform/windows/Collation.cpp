// Order of the listed names on Windows: the user's locale with letter case
// ignored, made total by the UTF-16 code units of the names.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/FileSystem.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsInternals.h"

namespace quillow::platform {

namespace detail {

namespace {

// The same flags as CompareStringEx would take; a sort key compares as
// CompareStringEx does, and comparing keys is a strict order whatever the
// strings, which std::sort needs.
constexpr DWORD kSortFlags = LINGUISTIC_IGNORECASE;

std::string SortKey(const wchar_t* locale, const std::wstring& text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    const int length = static_cast<int>(text.size());
    const int size = ::LCMapStringEx(locale, LCMAP_SORTKEY | kSortFlags, text.data(), length,
                                     nullptr, 0, nullptr, nullptr, 0);
    if (size <= 0) return {};
    std::string key(static_cast<std::size_t>(size), '\0');
    // LCMAP_SORTKEY writes bytes into the wide-character output buffer.
    if (::LCMapStringEx(locale, LCMAP_SORTKEY | kSortFlags, text.data(), length,
                        reinterpret_cast<LPWSTR>(key.data()), size, nullptr, nullptr, 0) != size) {
        return {};
    }
    return key;
}

// A name that is not WTF-8 (it cannot come from a listing) is collated with
// U+FFFD in place of each ill-formed byte; its bytes break the tie.
std::wstring CollationText(const std::string& name) {
    std::wstring wide;
    if (ToUtf16(name, wide)) return wide;
    wide.clear();
    for (char32_t c : DecodeForMatch(name)) {
        AppendUtf16(wide, c > 0x10FFFF || c == 0 ? char32_t{0xFFFD} : c);
    }
    return wide;
}

bool CodeUnitsLess(const std::wstring& a, const std::wstring& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
            return static_cast<std::uint16_t>(x) < static_cast<std::uint16_t>(y);
        });
}

}  // namespace

void SortFolderNamesIn(std::vector<std::string>& names, const std::wstring& localeName) {
    const wchar_t* locale = localeName.empty() ? LOCALE_NAME_USER_DEFAULT : localeName.c_str();
    struct Entry {
        std::string key;
        std::wstring wide;
        std::string name;
    };
    std::vector<Entry> entries;
    entries.reserve(names.size());
    for (std::string& name : names) {
        std::wstring wide = CollationText(name);
        std::string key = SortKey(locale, wide);
        entries.push_back({std::move(key), std::move(wide), std::move(name)});
    }
    // std::string compares as unsigned bytes, as sort keys need.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (const int c = a.key.compare(b.key); c != 0) return c < 0;
        if (a.wide != b.wide) return CodeUnitsLess(a.wide, b.wide);
        return a.name < b.name;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) names[i] = std::move(entries[i].name);
}

}  // namespace detail

std::string CollationLocaleName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    if (length <= 1) return {};
    return FromUtf16(std::wstring_view(name, static_cast<std::size_t>(length - 1)));
}

void SortFolderNames(std::vector<std::string>& names) { detail::SortFolderNamesIn(names, {}); }

}  // namespace quillow::platform
