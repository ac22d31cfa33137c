#pragma once
// Where the Qt window keeps the extension list: the value "Extensions" in
// the group "1.1" of the settings of "Brantmere"/"Quillow" (on Windows the
// registry value HKCU\Software\Brantmere\Quillow\1.1\Extensions, elsewhere
// the configuration file Qt keeps for the user).
#include "frontend/ExtensionList.h"

namespace quillow::ui {

class SettingsExtensionStore final : public frontend::ExtensionStore {
public:
    // A syntax error elsewhere in the file does not hide a value Qt could
    // still read; a value that is there but unreadable reads as Unreadable.
    frontend::StoredValue Read() override;
    frontend::StoreWrite Write(const std::string& text) override;
};

}  // namespace quillow::ui
