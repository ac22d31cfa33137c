// Runs the Windows build of quillow-cli on temporary folders through
// CreateProcessW and compares its output, exit status and the folder's
// names afterwards.
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TagBuilder.h"
#include "support/TempFolder.h"

namespace {

using quillow::test::FsPath;
using quillow::test::TempFolder;

// The status starts at a value that no test expects, so when CreateProcessW fails and Run never
// fills it in, the status check fails instead of passing as 0.
struct Result {
    std::string out;
    std::string err;
    DWORD status = 0xFFFFFFFF;
};

// Standard output and error are text streams here: a line ends in "\r\n".
std::string ReadText(const std::string& path) {
    // Binary mode keeps each "\r\n" as it was written, for the loop below to fold. A file that
    // cannot be opened gives an empty string, not an error.
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a '\r' only when '\n' follows directly: "a\r\r\nb" becomes "a\r\nb", and a '\r' as
        // the very last character stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    return lines;
}

std::wstring Quoted(const std::wstring& arg) {
    // Arguments hold no quotes here; backslashes before the closing quote
    // are doubled so that they do not escape it.
    std::wstring quoted = L"\"" + arg;
    for (auto i = arg.size(); i > 0 && arg[i - 1] == L'\\'; --i) quoted += L'\\';
    return quoted + L"\"";
}

// Two folders are kept apart on purpose: root_ is the program's working directory and holds the
// captured streams and logs, while music_ is what the program renames in. Captures in music_ would
// turn up in Names() and spoil the comparisons.
class CliWindows : public ::testing::Test {
protected:
    // Runs the program to its end and returns what it wrote. The streams go to files rather than
    // pipes, so nothing has to be drained while the program runs. Each call overwrites the same
    // three files, which is why the text is copied into the Result before returning.
    Result Run(const std::vector<std::string>& args) {
        // CreateProcessW gets no separate application name below, so it takes the program from the
        // first token of this line. The quotes keep a path with spaces in one piece.
        std::wstring command = Quoted(FsPath(QUILLOW_CLI).native());
        for (const std::string& arg : args) command += L" " + Quoted(FsPath(arg).native());
        // TRUE makes the handles inheritable. It works only together with the TRUE passed to
        // CreateProcessW; without either one the program could not use them.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const auto open = [&](const std::string& name, DWORD access, DWORD disposition) {
            return ::CreateFileW(FsPath(root_ / name).c_str(), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        };
        // The empty file must exist before the OPEN_EXISTING call. Reading it gives end of file at
        // once, so a program that asks a question cannot hang the test, and its input is not a
        // console.
        std::ofstream(FsPath(root_ / "stdin")).close();
        const HANDLE in = open("stdin", GENERIC_READ, OPEN_EXISTING);
        const HANDLE out = open("stdout", GENERIC_WRITE, CREATE_ALWAYS);
        const HANDLE err = open("stderr", GENERIC_WRITE, CREATE_ALWAYS);
        Result result;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // Without this flag the three handles set below are ignored.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        const std::wstring folder = FsPath(root_.path()).native();
        // CreateProcessW may write into the command line, hence the writable data() and not
        // c_str().
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             folder.c_str(), &startup, &process)) {
            ::WaitForSingleObject(process.hProcess, INFINITE);
            ::GetExitCodeProcess(process.hProcess, &result.status);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
        // The handles are closed on both paths, started or not, and before the files are read
        // back.
        for (HANDLE h : {in, out, err}) ::CloseHandle(h);
        result.out = ReadText(root_ / "stdout");
        result.err = ReadText(root_ / "stderr");
        return result;
    }

    void Make(const std::vector<std::string>& names) {
        // Each file's content is its own first name, so a test can tell after a rename which file
        // now bears a name.
        for (const std::string& name : names) music_.Write(name, name);
    }
    std::vector<std::string> Names() const {
        // The lists expected by the tests follow this order: capitals, then small Latin letters,
        // then Cyrillic.
        const auto names = music_.Names();
        return {names.begin(), names.end()};
    }

    TempFolder root_;
    TempFolder music_;
};

TEST_F(CliWindows, TranslitLeavesHiddenAndSystemFilesAlone) {
    Make({"ветер.mp3", "Юля.MP3", "скрытый.mp3", "системный.mp3", "заметки.txt"});
    // Both files match by extension and have names to transliterate, so the attribute alone keeps
    // them out. The program is expected to pass them by silently, with nothing on standard error
    // and status 0.
    ASSERT_TRUE(
        ::SetFileAttributesW(FsPath(music_ / "скрытый.mp3").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(
        ::SetFileAttributesW(FsPath(music_ / "системный.mp3").c_str(), FILE_ATTRIBUTE_SYSTEM));
    const Result result = Run({"-v", "translit", music_.path()});
    EXPECT_EQ(result.out, "ветер.mp3 -> veter.mp3\nЮля.MP3 -> Yulya.MP3\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Yulya.MP3", "veter.mp3", "заметки.txt",
                                                 "системный.mp3", "скрытый.mp3"}));
}

TEST_F(CliWindows, CollisionIsReportedByReasonAndDryRunSaysTheSame) {
    // Two kinds of collision: Шар and Щар both become Shar.mp3, so the second finds the name taken
    // by the first, while Юг meets a Yug.mp3 that was there from the start.
    Make({"Шар.mp3", "Щар.mp3", "Юг.mp3", "Yug.mp3"});
    const std::string err =
        "quillow-cli: Щар.mp3: имя «Shar.mp3» уже занято\n"
        "quillow-cli: Юг.mp3: имя «Yug.mp3» уже занято\n";
    const Result dry = Run({"--dry-run", "-v", "translit", music_.path()});
    // Checked between the two runs: had the dry run renamed anything, the real run would start
    // from another folder and the comparison would mean nothing.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Yug.mp3", "Шар.mp3", "Щар.mp3", "Юг.mp3"}));
    const Result real = Run({"-v", "translit", music_.path()});
    for (const Result* r : {&dry, &real}) {
        EXPECT_EQ(r->out, "Шар.mp3 -> Shar.mp3\n");
        EXPECT_EQ(r->err, err);
        EXPECT_EQ(r->status, 1u);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"Shar.mp3", "Yug.mp3", "Щар.mp3", "Юг.mp3"}));
    // The content proves that Shar.mp3 is the former Шар.mp3 and was not overwritten by Щар.mp3.
    EXPECT_EQ(music_.Read("Shar.mp3"), "Шар.mp3");
}

TEST_F(CliWindows, FolderWithTrailingBackslashAndMissingFolder) {
    Make({"ёж.mp3"});
    // The closing backslash goes through the doubling in Quoted.
    const Result ok = Run({"-v", "translit", music_.path() + "\\"});
    EXPECT_EQ(ok.out, "ёж.mp3 -> yoj.mp3\n");
    EXPECT_EQ(ok.status, 0u);
    // A folder that is not there gives status 2, apart from the 1 of a run in which some files
    // were refused.
    const Result missing = Run({"translit", music_ / "nosuch"});
    EXPECT_EQ(missing.err, "quillow-cli: " + (music_ / "nosuch") + ": нет такой папки\n");
    EXPECT_EQ(missing.status, 2u);
}

TEST_F(CliWindows, CyrillicFolderNameReachesTheProgramWhole) {
    const std::string folder = music_ / "Музыка";
    ASSERT_TRUE(::CreateDirectoryW(FsPath(folder).c_str(), nullptr));
    std::ofstream(FsPath(folder + "\\песня.mp3")).close();
    const Result result = Run({"-v", "translit", folder});
    EXPECT_EQ(result.out, "песня.mp3 -> pesnya.mp3\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0u);
}

// Windows' own "/?" is --help; a run with nothing to do says so; the
// program carries its version, icon and manifest.
TEST_F(CliWindows, HelpByWindowsSwitchNoMatchAndResources) {
    const Result help = Run({"/?"});
    EXPECT_EQ(help.status, 0u);
    // rfind with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(help.out.rfind("Использование:\n", 0), 0u) << help.out;

    Make({"a.wav"});
    // The extension is given in mixed case to show that the message repeats it as typed. Finding
    // nothing to rename is not an error.
    const Result none = Run({"--ext", "Mp3", "translit", music_.path()});
    EXPECT_EQ(none.err, "quillow-cli: ни один файл не подходит под «*.Mp3»\n");
    EXPECT_EQ(none.status, 0u);

    // Loaded as data, the program's code does not run; only its resources can be looked up.
    const HMODULE program = ::LoadLibraryExW(FsPath(QUILLOW_CLI).c_str(), nullptr,
                                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // This has to stop the test: with a null module FindResourceW would search the test's own
    // executable instead.
    ASSERT_NE(program, nullptr);
    EXPECT_NE(::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16)), nullptr)
        << "version information";
    EXPECT_NE(::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr)
        << "icon";
    EXPECT_NE(::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), nullptr)
        << "manifest";
    ::FreeLibrary(program);
}

// The help speaks Windows: a folder as cmd names it, Windows' own switch,
// no manual page, no signal numbers; a usage error points at the same help.
TEST_F(CliWindows, HelpAndUsageErrorsSpeakWindows) {
    const Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_EQ(Run({"/?"}).out, help.out);
    for (const char* part : {"\"%USERPROFILE%\\Music\"", "quillow-cli /?", "$env:USERPROFILE",
                             "130 — остановлено (Ctrl+C или Ctrl+Break)", "readme.txt"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    for (const char* part : {"man ", "~/", "сигнал", "128"}) {
        EXPECT_EQ(help.out.find(part), std::string::npos) << part;
    }
    // About a screen of 40 lines, as on Linux (the name options take six,
    // undo's --run and --yes two), with the longer examples of cmd.
    EXPECT_LE(std::count(help.out.begin(), help.out.end(), '\n'), 42);
    const Result usage = Run({"--no-such-option"});
    EXPECT_EQ(usage.status, 2u);
    EXPECT_EQ(usage.err, "quillow-cli: неизвестный параметр «--no-such-option»\n"
                         "Подробнее: quillow-cli /?\n");
}

// The console's code page is its own again once the program has ended.
TEST_F(CliWindows, ConsoleCodePageIsRestored) {
    // Zero means that there is no console, and the test is skipped.
    const UINT before = ::GetConsoleOutputCP();
    if (before == 0 || !::SetConsoleOutputCP(866)) GTEST_SKIP() << "no console here";
    Run({"--version"});
    // The program shares this console, so a page it left changed would show here. A failed EXPECT
    // goes on, so the first page is still put back below.
    EXPECT_EQ(::GetConsoleOutputCP(), 866u);
    ::SetConsoleOutputCP(before);
}

// An ID3v2.4 tag with UTF-8 texts, before some audio bytes.
std::string TaggedFile(const std::string& artist, const std::string& title) {
    return tagbytes::ArtistTitleV2(artist, title, 4, '\x03') + std::string(200, 'U');
}

// Windows folds letter case and refuses "?", "*" and the like: the dry run
// says so too, file by file, as the real run then does.
TEST_F(CliWindows, DryRunAndRealRunAgreeOnCaseAndRefusedCharacters) {
    // The new name Shar.mp3 differs from this one only in case, so the collision exists only where
    // case is folded. 02.mp3 and 03.mp3 do the same to each other through their tags.
    music_.Write("shar.mp3", "1");
    music_.Write("Шар.mp3", "2");
    music_.Write("01.mp3", TaggedFile("Who", "What?"));
    music_.Write("02.mp3", TaggedFile("Band", "Song"));
    music_.Write("03.mp3", TaggedFile("BAND", "SONG"));
    for (const char* mode : {"translit", "tags"}) {
        SCOPED_TRACE(mode);
        const Result dry = Run({"-n", "--json", "--tag-version", "2", mode, music_.path()});
        const Result real = Run({"--json", "--tag-version", "2", mode, music_.path()});
        std::string dryOut = dry.out;
        const std::string mark = ", \"dry_run\": true";
        // The mark stands in more than one place, so it is erased until none is found; what
        // remains must equal the real output byte for byte.
        for (std::size_t at; (at = dryOut.find(mark)) != std::string::npos;)
            dryOut.erase(at, mark.size());
        EXPECT_EQ(dryOut, real.out);
        EXPECT_EQ(dry.err, real.err);
        EXPECT_EQ(dry.status, 1u);
        EXPECT_EQ(real.status, 1u);
        EXPECT_NE(real.out.find("уже занято"), std::string::npos);
    }
    // The real run refused 01.mp3 and left its name alone, so a further dry run meets the same
    // refusal.
    const std::string tags = Run({"-n", "--json", "tags", music_.path()}).out;
    EXPECT_NE(tags.find("имя «Who - What?.mp3» недопустимо в этой файловой системе"),
              std::string::npos)
        << tags;
}

// Names Windows would hand to a device, and a ":" from a tag, are refused
// with their own reasons, by the dry run as by the real run; the report
// names the file that keeps its name.
TEST_F(CliWindows, DeviceNamesAndColonsAreRefusedInRunAndDryRunAlike) {
    for (const char* name : {"НУЛ.mp3", "ПРН.mp3", "ЛПТ1.mp3", "ЦОН.mp3", "ЦОМ1.mp3", "НУЛ .mp3"})
        music_.Write(name, name);
    music_.Write("night.mp3", TaggedFile("Сплин", "Время: ночь"));
    // The bytes are a superscript one in UTF-8. The new name begins "com¹.", and its part before
    // the first dot counts as a device just as COM1 does.
    music_.Write("com.mp3", TaggedFile("com\xC2\xB9.", "x"));
    const std::string device =
        ": новое имя в Windows означает устройство (CON, PRN, AUX, NUL, COM, LPT)";
    // Sets compare the messages without regard to their order; a line reported twice would not be
    // noticed.
    std::set<std::string> translitErr;
    for (const char* name : {"НУЛ.mp3", "ПРН.mp3", "ЛПТ1.mp3", "ЦОН.mp3", "ЦОМ1.mp3", "НУЛ .mp3"})
        translitErr.insert("quillow-cli: " + std::string(name) + device);
    const std::set<std::string> tagsErr = {
        "quillow-cli: com.mp3" + device,
        "quillow-cli: night.mp3: имя из тэгов содержит двоеточие, недопустимое в Windows"};
    const auto lines = [](const std::string& text) {
        std::set<std::string> set;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) set.insert(line);
        return set;
    };
    const auto before = Names();
    // "-v" stands in the place of "-n" for the real run. Every new name is refused both times, so
    // one list of names taken beforehand serves all the runs.
    for (const char* dryRun : {"-n", "-v"}) {
        SCOPED_TRACE(dryRun);
        const Result translit =
            Run({dryRun, "--json", "--log", root_ / "run.log", "translit", music_.path()});
        EXPECT_EQ(translit.status, 1u);
        EXPECT_EQ(lines(translit.err), translitErr);
        const Result tags =
            Run({dryRun, "--json", "--log", root_ / "run.log", "tags", music_.path()});
        EXPECT_EQ(tags.status, 1u);
        EXPECT_EQ(lines(tags.err), tagsErr);
        EXPECT_EQ(Names(), before);
    }
    // The log names the file as it is, never a part cut at the ":".
    std::ifstream log(FsPath(root_ / "run.log"), std::ios::binary);
    std::ostringstream text;
    text << log.rdbuf();
    // The tags give "Сплин - Время: ночь.mp3", and a path cut at the colon would leave "
    // ночь.mp3".
    EXPECT_EQ(text.str().find(" ночь.mp3\""), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"old\": \"night.mp3\", \"new\": null"), std::string::npos);
}

// A folder whose path is far beyond 260 characters: listed, renamed in,
// logged and undone.
TEST_F(CliWindows, LongPathIsRenamed) {
    std::string folder = music_.path();
    // Each pass adds 61 characters and creates one level, since CreateDirectoryW makes only the
    // last folder of a path.
    while (folder.size() < 300) {
        folder += "\\" + std::string(60, 'd');
        ASSERT_TRUE(::CreateDirectoryW(FsPath("\\\\?\\" + folder).c_str(), nullptr)) << folder;
    }
    std::ofstream(FsPath("\\\\?\\" + folder + "\\ветер.mp3")) << "wind";
    // The test's own calls need the "\\?\" prefix at this length, but the program is given the
    // plain path and has to cope with it by itself.
    const Result result = Run({"-v", "--log", root_ / "run.log", "translit", folder});
    EXPECT_EQ(result.out, "ветер.mp3 -> veter.mp3\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0u);
    EXPECT_NE(::GetFileAttributesW(FsPath("\\\\?\\" + folder + "\\veter.mp3").c_str()),
              INVALID_FILE_ATTRIBUTES);
    const Result undo = Run({"undo", root_ / "run.log"});
    EXPECT_EQ(undo.err, "");
    EXPECT_EQ(undo.status, 0u);
    EXPECT_NE(::GetFileAttributesW(FsPath("\\\\?\\" + folder + "\\ветер.mp3").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

// Any journaled run taken back by its id from the list; a position is no
// id without a console to ask on.
TEST_F(CliWindows, UndoOfAnyRunByItsId) {
    Make({"ёж.mp3"});
    // Two separate runs: the first renames ёж.mp3, the second only дом.mp3, because yoj.mp3 needs
    // no change.
    ASSERT_EQ(Run({"translit", music_.path()}).status, 0u);
    Make({"дом.mp3"});
    ASSERT_EQ(Run({"translit", music_.path()}).status, 0u);
    const Result list = Run({"--json", "undo", "--list", music_.path()});
    EXPECT_EQ(list.status, 0u);
    EXPECT_EQ(list.err, "");
    std::vector<std::string> ids;
    for (std::size_t at = 0; (at = list.out.find("\"id\": \"", at)) != std::string::npos;) {
        // The text searched for is 7 characters long, so this steps to the id itself, of which 8
        // characters are taken.
        at += 7;
        ids.push_back(list.out.substr(at, 8));
    }
    ASSERT_EQ(ids.size(), 2u) << list.out;
    const Result position = Run({"undo", "--run", "2", music_.path()});
    EXPECT_EQ(position.status, 2u);
    EXPECT_EQ(position.err, "quillow-cli: номер в списке (2) принимается только в терминале; "
                            "укажите код запуска (сейчас это " + ids[1] + ")\n");
    // The newest run is listed first, so ids[1] is the older one. Undoing it brings back ёж.mp3
    // and leaves dom.mp3 from the later run.
    const Result undo = Run({"-v", "undo", "--run", ids[1], music_.path()});
    EXPECT_EQ(undo.out, "yoj.mp3 -> ёж.mp3\n");
    EXPECT_EQ(undo.err, "");
    EXPECT_EQ(undo.status, 0u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"dom.mp3", "ёж.mp3"}));
    const Result table = Run({"undo", "--list", music_.path()});
    // The undo is listed as a run of its own that names the id it took back, and the run it undid
    // is marked as well.
    EXPECT_NE(table.out.find("отменяет " + ids[1]), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("отменён ("), std::string::npos) << table.out;
}

}  // namespace
