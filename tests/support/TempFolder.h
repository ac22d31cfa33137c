#pragma once
// A fresh folder under the system's temporary folder, removed with all its
// contents when the test ends, and whole-file reads and writes by path.
// Paths and names are the core's UTF-8 text on every platform.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include <cstdlib>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <random>

#include "platform/Utf8.h"
#else
#include <unistd.h>
#endif

namespace quillow::test {

#ifdef _WIN32
// The file system's path of a UTF-8 (WTF-8) text (std::filesystem would read
// a narrow text in the ANSI code page).
inline std::filesystem::path FsPath(const std::string& utf8) {
    std::wstring wide;
    if (!platform::ToUtf16(utf8, wide)) throw std::runtime_error("not WTF-8: " + utf8);
    return std::filesystem::path(wide);
}
inline std::string Utf8Of(const std::filesystem::path& path) {
    return platform::FromUtf16(path.native());
}
#else
inline std::filesystem::path FsPath(const std::string& bytes) { return bytes; }
inline std::string Utf8Of(const std::filesystem::path& path) { return path.native(); }
#endif

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

inline std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry of the folder, hidden ones included, in byte order.
inline std::set<std::string> AllEntries(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder), error)) {
        names.insert(Utf8Of(entry.path().filename()));
    }
    return names;
}

// Every entry of `folder` with what it holds ("?" for what cannot be read
// as a file).
inline std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : AllEntries(folder)) {
        contents[name] = ReadFile(folder + "/" + name).value_or("?");
    }
    return contents;
}

class TempFolder {
public:
    TempFolder() {
#ifdef _WIN32
        // No mkdtemp: a random name, created exclusively.
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   ("quillow-test-" + std::to_string(random()));
            if (::CreateDirectoryW(candidate.c_str(), nullptr)) path_ = Utf8Of(candidate);
        }
        if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillow-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
#endif
    }
    ~TempFolder() {
#ifdef _WIN32
        // Through the long-path form, with the system's own calls: a test
        // may nest folders beyond 260 characters, which the standard
        // library's removal cannot reach.
        std::wstring root;
        if (platform::ToUtf16("\\\\?\\" + path_, root)) RemoveTree(root);
#else
        std::error_code ignored;
        const std::filesystem::path root = FsPath(path_);
        // Give back write permission that a test took away, so all goes.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            }
        }
        std::filesystem::remove_all(root, ignored);
#endif
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

#ifdef _WIN32
    static constexpr char kSeparator = '\\';
#else
    static constexpr char kSeparator = '/';
#endif

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + kSeparator + name; }

    void Write(const std::string& name, const std::string& bytes = {}) const {
        WriteFile(*this / name, bytes);
    }
    // Every entry's name, as bytes.
    std::set<std::string> Names() const { return AllEntries(path_); }
    std::string Read(const std::string& name) const { return ReadFile(*this / name).value_or(""); }

private:
#ifdef _WIN32
    // Removes `path` and everything in it; read-only, hidden and system
    // attributes a test set would stop the removal, so they go first.
    static void RemoveTree(const std::wstring& path) {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        WIN32_FIND_DATAW entry{};
        const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = path + L"\\" + name;
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                    (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                    RemoveTree(child);
                } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                    ::RemoveDirectoryW(child.c_str());  // a link, not what it points at
                } else {
                    ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                    ::DeleteFileW(child.c_str());
                }
            } while (::FindNextFileW(find, &entry));
            ::FindClose(find);
        }
        ::RemoveDirectoryW(path.c_str());
    }
#endif
    std::string path_;
};

}  // namespace quillow::test
