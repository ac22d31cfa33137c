// quillow-cli: the renaming of the desktop program, from a terminal.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/Utf8.h"
#else
#include <csignal>
#include <unistd.h>
#endif

#include "cli/FolderEntries.h"
#include "cli/Options.h"
#include "cli/TerminalText.h"
#include "cli/TerminalView.h"
#include "cli/Undo.h"
#include "engine/Engine.h"
#include "engine/FolderAccess.h"
#include "engine/Paths.h"
#include "engine/SimulatedFolder.h"
#include "frontend/OutcomeText.h"
#include "platform/FileStamp.h"
#include "platform/FolderIdentity.h"
#include "platform/FileSystem.h"
#include "platform/FolderLock.h"
#include "platform/Journal.h"
#include "platform/NamingRules.h"

using namespace quillow;
using cli::Shown;

namespace {

constexpr int kExitRenameFailed = 1;
constexpr int kExitUsage = 2;
// Another run holds the folder: nothing was done, a later try may work.
constexpr int kExitFolderBusy = 3;

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

// The arguments as UTF-8: on Windows argv is in the ANSI code page, which
// cannot hold every name, so the wide command line is read instead.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return args;
    for (int i = 1; i < count; ++i) args.push_back(platform::FromUtf16(wide[i]));
    ::LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

void Fail(const std::string& message) {
    const std::string line = "quillow-cli: " + Shown(message, IsTerminal(stderr)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// The signal that asked the run to stop, 0 while none did.
std::atomic<int> stopSignal{0};

#ifdef _WIN32
// The console's code pages as the program found them: everything it writes
// and reads is UTF-8 meanwhile, and the console gets its own back however
// the program ends.
UINT consoleOutputPage = 0;
UINT consoleInputPage = 0;

void RestoreConsolePages() {
    if (consoleOutputPage != 0) ::SetConsoleOutputCP(consoleOutputPage);
    if (consoleInputPage != 0) ::SetConsoleCP(consoleInputPage);
}

void UseUtf8Console() {
    consoleOutputPage = ::GetConsoleOutputCP();
    consoleInputPage = ::GetConsoleCP();
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    std::atexit(RestoreConsolePages);
}

// The console obeys escape sequences (virtual-terminal processing is on, or
// could be turned on).
bool ConsoleTakesEscapes(std::FILE* stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    return ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Started from Explorer: the console is the program's own (it closes with
// the program) and both standard input and output are that console.
bool ConsoleIsOwnOnly() {
    DWORD mode = 0;
    if (!::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) ||
        !::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        return false;
    }
    DWORD processes[2] = {};
    return ::GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKey() {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    ::FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!::ReadConsoleInputW(input, &record, 1, &read) || read == 0) return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}
#endif

#ifndef _WIN32
void OnStopSignal(int signal) {
    int none = 0;
    if (!stopSignal.compare_exchange_strong(none, signal)) {
        // Asked again: the user no longer waits for the file in hand.
        std::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Writes and renames in progress go on; the run looks at the flag
    // between files, and the tag question's wait is ended by poll.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
#else
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        RestoreConsolePages();
        return FALSE;
    }
    int none = 0;
    // Handled: the run stops after the file in hand; a second press ends it.
    if (stopSignal.compare_exchange_strong(none, 2)) return TRUE;
    RestoreConsolePages();
    return FALSE;
}

void CatchStopSignals() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
#endif

// 128 + the signal's number, as a shell reports a program it ended.
int StopExitStatus() { return 128 + stopSignal.load(); }

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    // A reader of the report that goes away (| head) must not cut the run
    // short halfway through the folder.
    std::signal(SIGPIPE, SIG_IGN);
#else
    UseUtf8Console();
#endif
    std::vector<std::string> args = Arguments(argc, argv);
#ifdef _WIN32
    if (args.empty() && ConsoleIsOwnOnly()) {
        std::fputs("quillow-cli — программа для командной строки. Откройте командную строку "
                   "и введите: quillow-cli --help\nНажмите любую клавишу…\n",
                   stdout);
        std::fflush(stdout);
        WaitForKey();
        return kExitUsage;
    }
    // Windows' own way of asking for help.
    for (std::string& arg : args) {
        if (arg == "/?") arg = "--help";
    }
#endif
    cli::Options options;
    const std::string usageError = cli::ParseOptions(args, options);
    if (!usageError.empty()) {
        Fail(usageError);
#ifdef _WIN32
        std::fputs("Подробнее: quillow-cli /?\n", stderr);
#else
        std::fputs("Подробнее: quillow-cli --help\n", stderr);
#endif
        return kExitUsage;
    }
    if (options.help) {
        const std::string help = cli::HelpText();
        std::fwrite(help.data(), 1, help.size(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs("quillow-cli " QUILLOW_VERSION "\n", stdout);
        return 0;
    }

    cli::Streams streams;
    streams.inIsTerminal = IsTerminal(stdin);
    streams.outIsTerminal = IsTerminal(stdout);
    streams.errIsTerminal = IsTerminal(stderr);
    streams.questionIsTerminal = streams.errIsTerminal;
#ifdef _WIN32
    streams.errTakesEscapes = streams.errIsTerminal && ConsoleTakesEscapes(stderr);
#endif

    std::FILE* log = nullptr;
    // Appended to: a log of earlier runs is never lost to a new one.
    const auto openLog = [&]() {
        if (options.logFile.empty()) return true;
#ifdef _WIN32
        log = ::_wfopen(cli::PathFromBytes(options.logFile).c_str(), L"ab");
#else
        log = std::fopen(options.logFile.c_str(), "ab");
#endif
        if (log == nullptr) {
            Fail(options.logFile + ": журнал невозможно открыть для записи");
            return false;
        }
        streams.log = log;
        return true;
    };
    // A log that could not be written in full makes the run a failure.
    const auto closeLog = [&]() {
        if (log == nullptr || (std::ferror(log) != 0) + (std::fclose(log) != 0) == 0) return true;
        Fail(options.logFile + ": журнал записан не полностью");
        return false;
    };

    // One run per folder: 0 once this process holds `folder`, else the exit
    // status (another run holds it, or the wait for it was stopped).
    const auto holdFolder = [&](platform::FolderLock& lock, const std::string& folder) {
        const auto result = options.wait
                                ? lock.Wait(folder, [] { return stopSignal.load() != 0; })
                                : lock.TryLock(folder);
        if (stopSignal.load() != 0) return StopExitStatus();
        if (result == platform::FolderLock::Result::Busy) {
            Fail(frontend::Say(frontend::Said::FolderBusy));
            return kExitFolderBusy;
        }
        // Gone or moved while waiting: a run now would not be on the folder asked for.
        if (result == platform::FolderLock::Result::Gone) {
            Fail(folder + ": " + frontend::Say(frontend::Said::FolderGoneWhileWaiting));
            return kExitUsage;
        }
        return 0;
    };

    if (options.command == cli::Command::Undo) {
        if (!openLog()) return kExitUsage;
#ifndef _WIN32
        // The undo's questions go where the answer is typed.
        std::FILE* terminal = nullptr;
        if (streams.inIsTerminal && !streams.errIsTerminal) {
            terminal = std::fopen("/dev/tty", "w");
            if (terminal != nullptr) {
                streams.question = terminal;
                streams.questionIsTerminal = true;
            }
        }
#endif
        CatchStopSignals();
        // The undo holds every folder it renames in, as a run holds its
        // one; taken in their sorted order, so that two undos never wait
        // for each other. The dry run changes nothing and needs no lock.
        std::vector<std::unique_ptr<platform::FolderLock>> locks;
        cli::UndoSession session{
            options, streams,
            [&](std::vector<std::string> folders) {
                if (options.dryRun) return 0;
                for (std::string& folder : folders) {
                    std::string canonical = platform::CanonicalFolder(folder);
                    if (!canonical.empty()) folder = std::move(canonical);
                }
                std::sort(folders.begin(), folders.end());
                folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
                for (const std::string& folder : folders) {
                    locks.push_back(std::make_unique<platform::FolderLock>());
                    if (const int status = holdFolder(*locks.back(), folder)) return status;
                }
                return 0;
            },
            [] { return stopSignal.load() != 0; }};
        const int status = cli::Undo(session);
#ifndef _WIN32
        if (terminal != nullptr) std::fclose(terminal);
#endif
        const bool logged = closeLog();
        if (stopSignal.load() != 0) return StopExitStatus();
        return status == 0 && !logged ? kExitRenameFailed : status;
    }

    if (!platform::IsDirectory(options.folder)) {
        std::error_code ignored;
        Fail(options.folder + (std::filesystem::exists(cli::PathFromBytes(options.folder), ignored)
                                   ? ": это не папка"
                                   : ": нет такой папки"));
        return kExitUsage;
    }
    // Only the dry run needs every entry's name; a real run only has to know
    // that the folder can be read, and its count and list read it anyway.
    std::vector<std::string> entries;
    if (!(options.dryRun ? cli::ReadFolderEntries(options.folder, entries)
                         : cli::CanReadFolder(options.folder))) {
        Fail(options.folder + ": папку невозможно прочитать");
        return kExitUsage;
    }
    std::string folderText = options.folder;
    StripTrailingSeparator(folderText);

    if (!openLog()) return kExitUsage;

    cli::TagVersionChoice tagVersion = options.tagVersion;
    if (tagVersion == cli::TagVersionChoice::Default) {
        tagVersion =
            streams.inIsTerminal ? cli::TagVersionChoice::Ask : cli::TagVersionChoice::Always2;
    }
#ifndef _WIN32
    std::FILE* terminal = nullptr;
    if (tagVersion == cli::TagVersionChoice::Ask && streams.inIsTerminal &&
        !streams.errIsTerminal) {
        terminal = std::fopen("/dev/tty", "w");
        if (terminal != nullptr) {
            streams.question = terminal;
            streams.questionIsTerminal = true;
        }
    }
#endif
    CatchStopSignals();
    // One run per folder; the dry run changes nothing and needs no lock.
    platform::FolderLock lock;
    if (!options.dryRun) {
        if (const int status = holdFolder(lock, folderText)) return status;
    }
    // The folder as its links lead: "FOLDER/link/.." is where the link points.
    std::string canonical = platform::CanonicalFolder(folderText);
    if (canonical.empty()) canonical = cli::AbsoluteFolder(options.folder);
    cli::TerminalView view(options, tagVersion, streams, canonical);
    view.SetStopCheck([] { return stopSignal.load() != 0; });

    DiskFolderAccess disk;
    // The log's record of each rename is written from the journal's own
    // announcement of it.
    disk.Journal().SetObserver([&view](const platform::JournalStep& step) { view.Announced(step); });
    // The dry run refuses what the folder's file system would refuse.
    const platform::NamingRules rules =
        options.dryRun ? platform::FolderNamingRules(folderText, entries) : platform::NamingRules{};
    view.SetRulesAssumed(rules.assumed);
    SimulatedFolder simulated(std::move(entries), rules);
    FolderAccess& folder = options.dryRun ? static_cast<FolderAccess&>(simulated) : disk;

    Engine engine(view, folder);
    engine.RunBatch(folderText,
                    options.audio ? FileSelection::AudioFiles()
                                  : FileSelection::ByExtension(options.extension),
                    options.mode, options.names);
    const bool interrupted = stopSignal.load() != 0;
    view.Finish(interrupted);
#ifndef _WIN32
    if (terminal != nullptr) std::fclose(terminal);
#endif
    if (!closeLog() && !interrupted) return kExitRenameFailed;
    if (interrupted) return StopExitStatus();
    return view.Failures() > 0 || view.FolderFailed() ? kExitRenameFailed : 0;
}
