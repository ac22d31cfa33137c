#pragma once
// A fresh folder under the system's temporary folder, removed with all its
// contents when the test ends. Paths and names are the core's UTF-8 text.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include <random>

#include "platform/windows/WideText.h"
#else
#include <unistd.h>
#endif

namespace quillow::test {

#ifdef _WIN32
// The file system's path of a UTF-8 text (std::filesystem would read a
// narrow text in the ANSI code page).
inline std::filesystem::path FsPath(const std::string& utf8) {
    std::wstring wide;
    if (!platform::detail::ToWide(utf8, wide)) std::abort();
    return std::filesystem::path(wide);
}
inline std::string Utf8Of(const std::filesystem::path& path) {
    return platform::detail::FromWide(path.native());
}
#else
inline std::filesystem::path FsPath(const std::string& bytes) { return bytes; }
inline std::string Utf8Of(const std::filesystem::path& path) { return path.native(); }
#endif

class TempFolder {
public:
    TempFolder() {
#ifdef _WIN32
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   ("quillow-test-" + std::to_string(random()));
            if (::CreateDirectoryW(candidate.c_str(), nullptr)) path_ = Utf8Of(candidate);
        }
        if (path_.empty()) std::abort();
#else
        std::string templ = (std::filesystem::temp_directory_path() / "quillow-test-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) std::abort();
        path_ = templ;
#endif
    }
    ~TempFolder() {
        std::error_code ec;
#ifdef _WIN32
        // Attributes a test set (read-only, hidden, system) would stop the removal.
        for (auto it = std::filesystem::recursive_directory_iterator(FsPath(path_), ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
#else
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
#endif
        std::filesystem::remove_all(FsPath(path_), ec);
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
        std::ofstream(FsPath(*this / name), std::ios::binary) << bytes;
    }
    // Every entry's name, as bytes.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(FsPath(path_)))
            names.insert(Utf8Of(e.path().filename()));
        return names;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(FsPath(*this / name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string path_;
};

}  // namespace quillow::test
