/*
 * Reads and writes one text value under a key of the current user, converting between the
 * registry's wide text and the program's narrow strings. Each call opens the key anew and closes
 * it on return, so no handle is shared between calls. Failures come back as a status, not as an
 * exception of the store's own.
 */
#include "RegistryStore.h"

#include <windows.h>

#include <vector>

#include "WinText.h"

namespace quillow::win {

using frontend::StoredValue;
using frontend::StoreWrite;

RegistryExtensionStore::RegistryExtensionStore(std::wstring key) : key_(std::move(key)) {}

std::wstring RegistryExtensionStore::DefaultKey() { return Wide(frontend::kSettingsKey); }

namespace {

// The key is opened and closed within each use.
class Key {
public:
    // Runs on every return path of Read and Write, the early ones included.
    ~Key() {
        if (handle != nullptr) {
            RegCloseKey(handle);
        }
    }
    HKEY handle = nullptr;
};

}  // namespace

// Asks for type and size first, then for the data. A key that cannot be opened, for whatever
// reason, counts as missing just like an absent value.
StoredValue RegistryExtensionStore::Read() {
    const std::wstring name = Wide(frontend::kExtensionsValueName);
    Key key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &key.handle) != ERROR_SUCCESS) {
        return {StoredValue::Status::Missing, {}};
    }
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.handle, name.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return {StoredValue::Status::Missing, {}};
    }
    // Tested before the type, so an empty value of any type reads as empty text.
    if (size == 0) {
        return {StoredValue::Status::Text, {}};
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        return {StoredValue::Status::InvalidType, {}};
    }
    // Room for a terminating zero the writer may have left out.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    // The last element is kept out of the call and stays zero. For 10 bytes the buffer has 7
    // characters and 12 bytes are offered.
    DWORD got = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    // The value may change between the two queries, so the type is checked again; data that has
    // outgrown the buffer fails here too.
    if (RegQueryValueExW(key.handle, name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {StoredValue::Status::Unreadable, {}};
    }
    // The text ends at its first zero; environment references stay unexpanded.
    const std::wstring_view text(data.data());
    return {StoredValue::Status::Text, Narrow(text)};
}

// Creates the key when it is absent and replaces an earlier value, whatever its type was.
StoreWrite RegistryExtensionStore::Write(const std::string& text) {
    const std::wstring name = Wide(frontend::kExtensionsValueName);
    Key key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key.handle, nullptr) != ERROR_SUCCESS) {
        return StoreWrite::NotOpened;
    }
    const std::wstring data = Wide(text);
    // The registry counts bytes and the terminating zero is included: "mp3" takes (3 + 1) * 2 = 8.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key.handle, name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(data.c_str()), bytes) != ERROR_SUCCESS) {
        return StoreWrite::Failed;
    }
    return StoreWrite::Written;
}

}  // namespace quillow::win
