#include "ExplorerVerb.h"

#include <array>

namespace quillow::win {

namespace {

// Folders, and drives, whose menu Explorer builds apart from folders'.
constexpr std::array<const wchar_t*, 2> kObjectKinds = {L"Directory", L"Drive"};
constexpr wchar_t kVerbKey[] = L"shell\\Quillow";
constexpr wchar_t kCommandKey[] = L"shell\\Quillow\\command";
constexpr wchar_t kIconValue[] = L"Icon";

std::wstring KeyOf(const ExplorerVerbPlace& place, const wchar_t* kind, const wchar_t* below) {
    std::wstring key = place.classes + L"\\" + kind;
    if (below != nullptr) key += std::wstring(L"\\") + below;
    return key;
}

LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Creates `path` (and the keys above it) and sets its values.
LONG WriteKey(const ExplorerVerbPlace& place, const std::wstring& path,
              const std::initializer_list<std::pair<const wchar_t*, std::wstring>>& values) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(place.root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    for (const auto& [name, text] : values) {
        status = SetText(key, name, text);
        if (status != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    return status;
}

// Deletes the values `names` of `path`, then the key itself when nothing is
// left in it. A key or value that is not there is no failure.
LONG RemoveFromKey(const ExplorerVerbPlace& place, const std::wstring& path,
                   const std::initializer_list<const wchar_t*>& names, bool& found) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(place.root, path.c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    for (const wchar_t* name : names) {
        const LONG deleted = RegDeleteValueW(key, name);
        if (deleted == ERROR_SUCCESS) {
            found = true;
        } else if (deleted != ERROR_FILE_NOT_FOUND) {
            status = deleted;
        }
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    const LONG queried = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr,
                                          nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || queried != ERROR_SUCCESS || subkeys != 0 || values != 0) {
        return status;
    }
    const LONG removed = RegDeleteKeyW(place.root, path.c_str());
    return removed == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : removed;
}

}  // namespace

std::wstring ExplorerVerbCommand(const std::wstring& program) {
    // "%1" quoted, since a folder's name may hold spaces; for a drive
    // Explorer passes "E:\", whose backslash the program keeps.
    return L"\"" + program + L"\" \"%1\"";
}

LONG RegisterExplorerVerb(const std::wstring& program, const ExplorerVerbPlace& place) {
    for (const wchar_t* kind : kObjectKinds) {
        LONG status = WriteKey(place, KeyOf(place, kind, kVerbKey),
                               {{nullptr, kExplorerVerbCaption}, {kIconValue, program + L",0"}});
        if (status == ERROR_SUCCESS) {
            status = WriteKey(place, KeyOf(place, kind, kCommandKey),
                              {{nullptr, ExplorerVerbCommand(program)}});
        }
        if (status != ERROR_SUCCESS) return status;
    }
    return ERROR_SUCCESS;
}

LONG UnregisterExplorerVerb(bool& found, const ExplorerVerbPlace& place) {
    found = false;
    LONG result = ERROR_SUCCESS;
    const auto keep = [&result](LONG status) {
        if (result == ERROR_SUCCESS) result = status;
    };
    for (const wchar_t* kind : kObjectKinds) {
        keep(RemoveFromKey(place, KeyOf(place, kind, kCommandKey), {nullptr}, found));
        keep(RemoveFromKey(place, KeyOf(place, kind, kVerbKey), {nullptr, kIconValue}, found));
        // The keys above, only when left empty (register may have made them).
        bool none = false;
        keep(RemoveFromKey(place, KeyOf(place, kind, L"shell"), {}, none));
        keep(RemoveFromKey(place, KeyOf(place, kind, nullptr), {}, none));
    }
    return result;
}

}  // namespace quillow::win
