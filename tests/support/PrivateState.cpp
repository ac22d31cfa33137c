// Every test program keeps its journal and locks in a state folder of its
// own, removed when it ends: no test touches the user's real state.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

struct PrivateState {
    std::filesystem::path folder;
    PrivateState() {
#ifdef _WIN32
        wchar_t base[MAX_PATH + 1];
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
        folder = std::filesystem::path(std::wstring(base, length)) /
                 (L"quillow-state-" + std::to_wstring(::GetCurrentProcessId()));
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        ::SetEnvironmentVariableW(L"LOCALAPPDATA", folder.c_str());
#else
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                              "/quillow-state-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        ::setenv("XDG_STATE_HOME", pattern.c_str(), 1);
#endif
    }
    ~PrivateState() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

const PrivateState privateState;

}  // namespace
