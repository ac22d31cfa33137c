#pragma once
// Helpers of the platform tests: a temporary folder per test, whole-file
// reads and writes, the raw listing of a folder, the collation locale set
// for one test (POSIX). Paths are the core's UTF-8 text on every platform.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <random>

#include "platform/windows/WideText.h"
#endif

namespace quillow::test {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';

// The file system's path of a UTF-8 (WTF-8) text.
inline std::filesystem::path NativePath(const std::string& path) {
    std::wstring wide;
    if (!platform::detail::ToWide(path, wide)) throw std::runtime_error("not WTF-8: " + path);
    return std::filesystem::path(wide);
}
inline std::string Utf8Path(const std::filesystem::path& path) {
    return platform::detail::FromWide(path.native());
}
#else
inline constexpr char kSeparator = '/';

inline std::filesystem::path NativePath(const std::string& path) { return path; }
inline std::string Utf8Path(const std::filesystem::path& path) { return path.native(); }
#endif

class TempFolder {
public:
    TempFolder() {
#ifdef _WIN32
        // No mkdtemp: a random name, created exclusively.
        std::random_device seed;
        std::mt19937_64 random(seed());
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                base / ("quillow-platform-" + std::to_string(random()));
            if (::CreateDirectoryW(candidate.c_str(), nullptr)) path_ = Utf8Path(candidate);
        }
        if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "quillow-platform-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
#endif
    }
    ~TempFolder() {
        std::error_code ignored;
#ifdef _WIN32
        // Read-only, hidden and system attributes a test set would stop the
        // removal.
        for (auto it = std::filesystem::recursive_directory_iterator(NativePath(path_), ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::filesystem::remove_all(NativePath(path_), ignored);
#else
        // Give back write permission that a test took away, so all goes.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            }
        }
        std::filesystem::remove_all(path_, ignored);
#endif
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + kSeparator + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

inline std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry of the folder, hidden ones included, in byte order.
inline std::set<std::string> AllEntries(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(NativePath(folder), error)) {
        names.insert(Utf8Path(entry.path().filename()));
    }
    return names;
}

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
        for (const auto& [name, value] : saved_) Set(name.c_str(), value ? value->c_str() : nullptr);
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
