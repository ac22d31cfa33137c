#pragma once
// Helpers of the platform tests beyond the temporary folder: the collation
// locale set for one test (POSIX).
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempFolder.h"

namespace quillow::test {

#ifndef _WIN32
// Sets the collation variables for the life of the object and restores them.
class LocaleSetting {
public:
    LocaleSetting(const char* lcAll, const char* lcCollate, const char* lang) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        Set("LC_ALL", lcAll);
        Set("LC_COLLATE", lcCollate);
        Set("LANG", lang);
    }
    explicit LocaleSetting(const char* lcAll) : LocaleSetting(lcAll, nullptr, nullptr) {}
    ~LocaleSetting() {
        for (const auto& [name, value] : saved_)
            Set(name.c_str(), value ? value->c_str() : nullptr);
    }
    LocaleSetting(const LocaleSetting&) = delete;
    LocaleSetting& operator=(const LocaleSetting&) = delete;

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_COLLATE", "LANG"};
    static void Set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
#endif

}  // namespace quillow::test
