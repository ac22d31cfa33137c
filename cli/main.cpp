// quillow-cli: the renaming of the desktop program, from a terminal.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/windows/WideText.h"
#else
#include <csignal>
#include <unistd.h>
#endif

#include "cli/Options.h"
#include "cli/RecordingFolder.h"
#include "cli/TerminalView.h"
#include "engine/Engine.h"
#include "engine/FolderAccess.h"
#include "engine/Paths.h"
#include "engine/SimulatedFolder.h"
#include "platform/FileSystem.h"
#include "tags/ID3v1.h"
#include "tags/ID3v2.h"

using namespace quillow;

namespace {

constexpr int kExitRenameFailed = 1;
constexpr int kExitUsage = 2;

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

std::filesystem::path PathFromBytes(const std::string& bytes) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
#else
    return std::filesystem::path(bytes);
#endif
}

std::string NameBytes(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
#else
    return path.filename().native();
#endif
}

// Names of every entry of the folder, of any kind; false when the folder
// cannot be read.
bool ReadFolderEntries(const std::string& folder, std::vector<std::string>& names) {
    std::error_code error;
    std::filesystem::directory_iterator entry(PathFromBytes(folder), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        names.push_back(NameBytes(entry->path()));
    }
    return !error;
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
    for (int i = 1; i < count; ++i) args.push_back(platform::detail::FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

void Fail(const std::string& message) {
    const std::string line = "quillow-cli: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    // A reader of the report that goes away (| head) must not cut the run
    // short halfway through the folder.
    std::signal(SIGPIPE, SIG_IGN);
#else
    // Everything the program writes and reads is UTF-8.
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
#endif
    const std::vector<std::string> args = Arguments(argc, argv);
    cli::Options options;
    const std::string usageError = cli::ParseOptions(args, options);
    if (!usageError.empty()) {
        Fail(usageError);
        std::fputs("Подробнее: quillow-cli --help\n", stderr);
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

    if (!platform::IsDirectory(options.folder)) {
        Fail(options.folder + ": нет такой папки");
        return kExitUsage;
    }
    std::vector<std::string> entries;
    if (!ReadFolderEntries(options.folder, entries)) {
        Fail(options.folder + ": папку невозможно прочитать");
        return kExitUsage;
    }
    std::string folderText = options.folder;
    StripTrailingSeparator(folderText);

    cli::Streams streams;
    streams.inIsTerminal = IsTerminal(stdin);
    streams.errIsTerminal = IsTerminal(stderr);
    cli::TagVersionChoice tagVersion = options.tagVersion;
    if (tagVersion == cli::TagVersionChoice::Default) {
        tagVersion = streams.inIsTerminal ? cli::TagVersionChoice::Ask
                                          : cli::TagVersionChoice::Always2;
    }
#ifndef _WIN32
    std::FILE* terminal = nullptr;
    if (tagVersion == cli::TagVersionChoice::Ask && streams.inIsTerminal && !streams.errIsTerminal) {
        terminal = std::fopen("/dev/tty", "w");
        if (terminal != nullptr) streams.question = terminal;
    }
#endif
    cli::TerminalView view(options, tagVersion, streams);

    DiskFolderAccess disk;
    SimulatedFolder simulated(std::move(entries));
    FolderAccess& folder = options.dryRun ? static_cast<FolderAccess&>(simulated) : disk;
    const auto lastError = [&]() { return options.dryRun ? simulated.LastError() : errno; };
    cli::RecordingFolder recording(folder, lastError,
                                   [&view](const cli::RenameRecord& record) { view.OnRename(record); });

    TID3v1 id3v1;
    TID3v2 id3v2;
    Engine engine(view, recording, id3v1, id3v2);
    engine.RunBatch(folderText, options.extension, options.mode);
    view.Finish();
#ifndef _WIN32
    if (terminal != nullptr) std::fclose(terminal);
#endif
    return view.Failures() > 0 ? kExitRenameFailed : 0;
}
