// quillow.exe as Windows starts it: the command line taken whole, the
// options answered in a box (the Explorer verb written and removed, help,
// version), the version information of both programs. The programs run as
// processes of their own; their windows are read across processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "ExplorerVerb.h"
#include "MainWindow.h"
#include "support/TempFolder.h"

namespace {

namespace win = quillow::win;
using quillow::test::FsPath;
using quillow::test::TempFolder;

// A control's text, also in another process (where GetWindowText gives only
// captions).
std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1,
                      L'\0');
    text.resize(static_cast<std::size_t>(SendMessageW(
        window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A visible top-level window of process `id` that `wanted` accepts.
template <class Wanted>
HWND WindowOf(DWORD id, Wanted wanted) {
    struct Search {
        DWORD id;
        Wanted* wanted;
        HWND found;
    } search{id, &wanted, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.id && IsWindowVisible(window) && (*s.wanted)(window)) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts of a message box's static controls.
std::wstring BoxText(HWND box) {
    std::wstring all;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
            if (ClassOf(child) == L"Static") *reinterpret_cast<std::wstring*>(data) += TextOf(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

class Program {
public:
    explicit Program(const std::wstring& commandLine) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        std::wstring line = commandLine;
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_) != FALSE;
    }
    ~Program() {
        if (!started_) return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 99);
            WaitForSingleObject(process_.hProcess, 5000);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return started_; }
    // Waits (up to 20 s) for a window of the program that `wanted` accepts.
    template <class Wanted>
    HWND Await(Wanted wanted) const {
        for (int i = 0; i < 400 && started_; ++i) {
            if (HWND window = WindowOf(process_.dwProcessId, wanted)) return window;
            if (WaitForSingleObject(process_.hProcess, 50) != WAIT_TIMEOUT) break;
        }
        return nullptr;
    }
    // The text of the message box the program shows, which is then answered.
    std::wstring AnswerBox() const {
        HWND box = Await([](HWND window) { return ClassOf(window) == L"#32770"; });
        if (box == nullptr) return L"(no box)";
        const std::wstring text = BoxText(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return text;
    }
    // The exit status, once the program has ended (up to 20 s).
    DWORD ExitStatus() const {
        DWORD status = 0xFFFFFFFF;
        if (started_ && WaitForSingleObject(process_.hProcess, 20000) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process_.hProcess, &status);
        }
        return status;
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// The full path, as the program itself names it ("Z:\\..." under Wine).
std::wstring FullPath(const char* path) {
    const std::wstring given = FsPath(path).native();
    std::wstring full(GetFullPathNameW(given.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                 nullptr));
    return full;
}

const std::wstring kProgram = FullPath(QUILLOW_EXE);

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// The text of a value, or "(none)".
std::wstring ValueOf(HKEY root, const std::wstring& key, const wchar_t* name) {
    wchar_t data[1024] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) {
        return L"(none)";
    }
    const LONG status =
        RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::wstring(data) : L"(none)";
}

bool KeyExists(HKEY root, const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

void SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}

// The folder box of quillow.exe's main window, once the window is there.
HWND AwaitFolderBox(const Program& program) {
    HWND window =
        program.Await([](HWND w) { return GetDlgItem(w, win::kFolderEdit) != nullptr; });
    return window == nullptr ? nullptr : GetDlgItem(window, win::kFolderEdit);
}

}  // namespace

// ---------------------------------------------------------------- the verb

// Written in a key of the test's own: what --register writes, and what
// --unregister takes away again, which is that and nothing else.
TEST(ExplorerVerb, UnregisterRemovesExactlyWhatRegisterWrote) {
    const std::wstring base = L"Software\\Brantmere\\QuillowTest\\ExplorerVerb";
    RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
    const win::ExplorerVerbPlace place{HKEY_CURRENT_USER, base + L"\\Classes"};
    const std::wstring program = L"C:\\Program Files\\Quillow\\quillow.exe";
    const std::wstring command = L"\"C:\\Program Files\\Quillow\\quillow.exe\" \"%1\"";
    for (const bool othersThere : {false, true}) {
        SCOPED_TRACE(othersThere ? "beside other verbs" : "in empty classes");
        if (othersThere) {
            SetValue(HKEY_CURRENT_USER, place.classes + L"\\Directory\\shell\\other\\command", nullptr,
                     L"other.exe \"%1\"");
            SetValue(HKEY_CURRENT_USER, place.classes + L"\\Drive", L"kept", L"yes");
        }
        ASSERT_EQ(win::RegisterExplorerVerb(program, place), ERROR_SUCCESS);
        for (const wchar_t* kind : {L"\\Directory", L"\\Drive"}) {
            const std::wstring verb = place.classes + kind + L"\\shell\\Quillow";
            EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, verb, nullptr), win::kExplorerVerbCaption);
            EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, verb, L"Icon"), program + L",0");
            EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, verb + L"\\command", nullptr), command);
        }
        // Written again (the program moved): the same keys, the new place.
        ASSERT_EQ(win::RegisterExplorerVerb(L"D:\\quillow.exe", place), ERROR_SUCCESS);
        EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, place.classes + L"\\Drive\\shell\\Quillow\\command",
                          nullptr),
                  L"\"D:\\quillow.exe\" \"%1\"");

        bool found = false;
        ASSERT_EQ(win::UnregisterExplorerVerb(found, place), ERROR_SUCCESS);
        EXPECT_TRUE(found);
        for (const wchar_t* kind : {L"\\Directory", L"\\Drive"}) {
            EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, place.classes + kind + L"\\shell\\Quillow"));
        }
        if (othersThere) {
            EXPECT_EQ(ValueOf(HKEY_CURRENT_USER,
                              place.classes + L"\\Directory\\shell\\other\\command", nullptr),
                      L"other.exe \"%1\"");
            EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, place.classes + L"\\Drive", L"kept"), L"yes");
            EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, place.classes + L"\\Drive\\shell"));
        } else {
            // The keys register made on the way are gone too.
            EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, place.classes + L"\\Directory"));
            EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, place.classes + L"\\Drive"));
        }
        ASSERT_EQ(win::UnregisterExplorerVerb(found, place), ERROR_SUCCESS);
        EXPECT_FALSE(found);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
}

// The real thing, in the test prefix's own user classes: quillow.exe
// --register answers in a box, the verb's command starts the window with
// the folder or drive it is given, --unregister takes it all away again.
TEST(QuillowExe, RegisteredVerbStartsTheWindowWithTheFolder) {
    const std::wstring verb = L"Software\\Classes\\Directory\\shell\\Quillow";
    const std::wstring driveVerb = L"Software\\Classes\\Drive\\shell\\Quillow";
    {
        Program registering(Quoted(kProgram) + L" --register");
        ASSERT_TRUE(registering.Started());
        const std::wstring said = registering.AnswerBox();
        EXPECT_NE(said.find(L"добавлена команда «Переименовать аудиофайлы с Quillow»"),
                  std::wstring::npos);
        EXPECT_NE(said.find(kProgram), std::wstring::npos);
        EXPECT_EQ(registering.ExitStatus(), 0u);
    }
    const std::wstring command = ValueOf(HKEY_CURRENT_USER, verb + L"\\command", nullptr);
    EXPECT_EQ(command, Quoted(kProgram) + L" \"%1\"");
    EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, driveVerb + L"\\command", nullptr), command);
    EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, verb, nullptr), win::kExplorerVerbCaption);

    // What Explorer runs: the command with %1 the folder, or the drive "C:\".
    TempFolder temp;
    const std::wstring folder = FsPath(temp / "Музыка два").native();
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (const std::wstring& given : {folder, std::wstring(L"C:\\")}) {
        std::wstring line = command;
        line.replace(line.find(L"%1"), 2, given);
        Program started(line);
        HWND box = AwaitFolderBox(started);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(TextOf(box), given);
    }

    {
        Program unregistering(Quoted(kProgram) + L" --unregister");
        EXPECT_NE(unregistering.AnswerBox().find(L"убрана из меню Проводника"), std::wstring::npos);
        EXPECT_EQ(unregistering.ExitStatus(), 0u);
    }
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, verb));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, driveVerb));
    {
        Program again(Quoted(kProgram) + L" --unregister");
        EXPECT_NE(again.AnswerBox().find(L"убирать нечего"), std::wstring::npos);
        EXPECT_EQ(again.ExitStatus(), 0u);
    }
}

// ---------------------------------------------------------------- the command line

// The folder as the command line gives it: quoted with a trailing backslash,
// unquoted with spaces. The start button follows, as for a typed folder.
TEST(QuillowExe, CommandLineFillsTheFolderBoxWhole) {
    TempFolder temp;
    const std::wstring folder = FsPath(temp / "Музыка два").native();
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(FsPath(temp / "Музыка").c_str(), nullptr));
    const struct {
        std::wstring tail;
        std::wstring shown;
    } rows[] = {
        {Quoted(folder + L"\\"), folder + L"\\"},
        {folder, folder},  // not the other folder "Музыка"
        {L"  " + Quoted(folder) + L"  ", folder},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(quillow::test::Utf8Of(row.tail));
        Program started(Quoted(kProgram) + L" " + row.tail);
        HWND box = AwaitFolderBox(started);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(TextOf(box), row.shown);
        HWND start = GetDlgItem(GetParent(box), win::kStartButton);
        for (int i = 0; i < 100 && !IsWindowEnabled(start); ++i) Sleep(20);
        EXPECT_TRUE(IsWindowEnabled(start));
    }
}

TEST(QuillowExe, HelpAndVersionAnswerInABox) {
    {
        Program help(Quoted(kProgram) + L" --help");
        const std::wstring said = help.AnswerBox();
        for (const wchar_t* part : {L"quillow.exe [ПАПКА]", L"--register", L"--unregister"}) {
            EXPECT_NE(said.find(part), std::wstring::npos) << quillow::test::Utf8Of(part);
        }
        EXPECT_EQ(help.ExitStatus(), 0u);
    }
    Program version(Quoted(kProgram) + L" -V");
    EXPECT_EQ(version.AnswerBox(), L"Quillow " QUILLOW_WIDE_VERSION);
    EXPECT_EQ(version.ExitStatus(), 0u);
}

// ---------------------------------------------------------------- session end

// The end of the session as Wine's own brings it (wineboot --end-session:
// WM_QUERYENDSESSION, WM_ENDSESSION, then the process is ended at once):
// the list is in the registry although the window never closed, also when
// the session ends during a run, whose folder keeps every file.
TEST(QuillowExe, SessionEndKeepsTheListAlsoDuringARun) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring wineboot = std::wstring(system) + L"\\wineboot.exe";
    if (GetFileAttributesW(wineboot.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no wineboot: not under Wine";
    }
    const std::wstring key = L"Software\\Brantmere\\Quillow\\1.1";
    const std::wstring before = ValueOf(HKEY_CURRENT_USER, key, L"Extensions");
    constexpr int kFiles = 3000;
    for (const bool duringRun : {false, true}) {
        SCOPED_TRACE(duringRun ? "during a run" : "idle");
        TempFolder temp;
        for (int i = 0; duringRun && i < kFiles; ++i) {
            wchar_t name[32];
            swprintf(name, 32, L"ветер%04d.mp3", i);
            const std::wstring path = FsPath(temp.path()).native() + L"\\" + name;
            CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        }
        SetValue(HKEY_CURRENT_USER, key, L"Extensions", L"ape\r\n");
        Program program(Quoted(kProgram) + L" " + Quoted(FsPath(temp.path()).native()));
        HWND box = AwaitFolderBox(program);
        ASSERT_NE(box, nullptr);
        if (duringRun) {
            HWND start = GetDlgItem(GetParent(box), win::kStartButton);
            for (int i = 0; i < 100 && !IsWindowEnabled(start); ++i) Sleep(20);
            PostMessageW(start, BM_CLICK, 0, 0);
            // Under way: a file has its new name.
            const std::wstring first = FsPath(temp.path()).native() + L"\\veter0000.mp3";
            for (int i = 0; i < 1000 && GetFileAttributesW(first.c_str()) == INVALID_FILE_ATTRIBUTES;
                 ++i) {
                Sleep(5);
            }
        }
        Program ending(Quoted(wineboot) + L" --end-session");
        EXPECT_EQ(ending.ExitStatus(), 0u);
        EXPECT_EQ(program.ExitStatus(), 0u);  // ended by the session's end, not closed
        EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, key, L"Extensions"),
                  L"ape\r\nmp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\n");
        if (duringRun) {
            // Every file under its old name or its new one; the run was cut short.
            int renamed = 0;
            for (int i = 0; i < kFiles; ++i) {
                wchar_t name[32];
                swprintf(name, 32, L"%04d.mp3", i);
                const std::wstring folder = FsPath(temp.path()).native() + L"\\";
                const bool oldName =
                    GetFileAttributesW((folder + L"ветер" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
                const bool newName =
                    GetFileAttributesW((folder + L"veter" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
                EXPECT_NE(oldName, newName) << i;
                renamed += newName ? 1 : 0;
            }
            EXPECT_GT(renamed, 0);
            EXPECT_LT(renamed, kFiles);
            std::printf("[ session end ] %d of %d files renamed when the session ended\n", renamed,
                        kFiles);
        }
    }
    if (before == L"(none)") {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &opened) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(opened, L"Extensions");
            RegCloseKey(opened);
        }
    } else {
        SetValue(HKEY_CURRENT_USER, key, L"Extensions", before);
    }
}

// ---------------------------------------------------------------- properties

// What the file's properties show: the maker's notice, and descriptions in
// Russian in the Russian block.
TEST(VersionInformation, BothProgramsCarryTheNoticeAndRussianDescriptions) {
    for (const std::wstring& program : {kProgram, FullPath(QUILLOW_CLI_EXE)}) {
        SCOPED_TRACE(quillow::test::Utf8Of(program));
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
        ASSERT_GT(size, 0u);
        std::vector<char> data(size);
        ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, data.data()));
        const auto value = [&](const wchar_t* name) {
            void* text = nullptr;
            UINT length = 0;
            const std::wstring path = std::wstring(L"\\StringFileInfo\\041904B0\\") + name;
            if (!VerQueryValueW(data.data(), path.c_str(), &text, &length) || length == 0) {
                return std::wstring(L"(none)");
            }
            return std::wstring(static_cast<const wchar_t*>(text));
        };
        EXPECT_EQ(value(L"LegalCopyright"), L"© 2026 Brantmere");
        EXPECT_NE(value(L"FileDescription").find(L"переименование аудиофайлов"), std::wstring::npos)
            << quillow::test::Utf8Of(value(L"FileDescription"));
        EXPECT_EQ(value(L"CompanyName"), L"Brantmere");
    }
}
