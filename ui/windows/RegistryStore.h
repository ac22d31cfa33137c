#pragma once
// The extension list kept in the current user's registry.
#include <string>

#include "frontend/ExtensionList.h"

namespace quillow::win {

class RegistryExtensionStore final : public frontend::ExtensionStore {
public:
    // `key` under HKEY_CURRENT_USER; the program's own by default.
    explicit RegistryExtensionStore(std::wstring key = DefaultKey());
    static std::wstring DefaultKey();

    frontend::StoredValue Read() override;
    frontend::StoreWrite Write(const std::string& text) override;

private:
    std::wstring key_;
};

}  // namespace quillow::win
