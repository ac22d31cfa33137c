// Runs quillow-cli on temporary folders and compares its standard output,
// standard error, exit status and the folder's names afterwards, exactly.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Json.h"
#include "engine/Undo.h"
#include "frontend/OutcomeText.h"
#include "support/TagBytes.h"
#include "platform/FileSystem.h"
#include "platform/FolderLock.h"
#include "platform/Journal.h"
#include "platform/StateFolder.h"
#include "platform/TokenNames.h"
#include "support/JournalFiles.h"
#include "support/TempFolder.h"
#include "support/Windows1251.h"

namespace fs = std::filesystem;

namespace {

// --- Tag bytes ----------------------------------------------------------

using quillow::test::ToWindows1251;

// The 128-byte ID3v1 record; texts given in UTF-8, stored in windows-1251.
std::string Id3v1(const std::string& artist, const std::string& title) {
    return tagbytes::ArtistTitleV1(ToWindows1251(artist), ToWindows1251(title));
}

// An ID3v2.3 tag with a TPE1 and a TIT2 frame in windows-1251.
std::string Id3v2(const std::string& artist, const std::string& title) {
    return tagbytes::ArtistTitleV2(ToWindows1251(artist), ToWindows1251(title));
}

const std::string kAudio = std::string(200, '\x55');

// --- Running the program -------------------------------------------------

struct Result {
    std::string out;
    std::string err;
    int status = -1;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(root_ / "music"); }

    // A name ending in "/" makes a subfolder.
    void MakeFiles(const std::vector<std::pair<std::string, std::string>>& files,
                   const fs::path& folder) {
        for (const auto& [name, bytes] : files) {
            if (!name.empty() && name.back() == '/') {
                fs::create_directory(folder / name.substr(0, name.size() - 1));
            } else {
                WriteFile(folder / name, bytes);
            }
        }
    }

    // Names in the folder, by their bytes; subfolders end in "/".
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the program in the test's folder with standard input from
    // `input`; standard error goes to `errFd` when it is given (a terminal).
    Result Run(const std::vector<std::string>& args, const std::string& input = "",
               const char* errTerminal = nullptr, bool outToTerminal = false,
               bool inFromTerminal = false) {
        WriteFile(root_ / "stdin", input);
        std::string program = QUILLOW_CLI;
        if (runAsNobody_) {
            // The build folder may be closed to other users (a checkout in a
            // private temporary folder): nobody runs a copy in the test's own.
            const fs::path copy = root_ / "quillow-cli";
            fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
            fs::permissions(copy, fs::perms(0755));
            program = copy.string();
            // A state folder nobody may write, as a user's own is: the run is
            // recorded as any other.
            const fs::path state = root_ / "nobody-state";
            fs::create_directories(state);
            if (::chown(state.c_str(), 65534, 65534) != 0) return {};
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(workFolder_.empty() ? root_.c_str() : workFolder_.c_str()) != 0) {
                ::_exit(127);
            }
            const int in = inFromTerminal ? ::open(errTerminal, O_RDWR)
                                          : ::open((root_ / "stdin").c_str(), O_RDONLY);
            const int out = outToTerminal ? ::open(errTerminal, O_RDWR)
                                          : ::open((root_ / "stdout").c_str(),
                                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = errTerminal ? ::open(errTerminal, O_RDWR)
                                        : ::open((root_ / "stderr").c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0) ::_exit(127);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            // The list order follows the user's collation: the tables assume
            // the root order (Latin before Cyrillic).
            ::setenv("LC_ALL", "C.UTF-8", 1);
            if (runAsNobody_) ::setenv("XDG_STATE_HOME", (root_ / "nobody-state").c_str(), 1);
            if (runAsNobody_ && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                                 ::setuid(65534) != 0)) {
                ::_exit(126);
            }
            std::vector<char*> argv;
            argv.push_back(program.data());
            std::vector<std::string> copies = args;
            for (std::string& arg : copies) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        Result result;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (!outToTerminal) result.out = ReadAll(root_ / "stdout");
        if (!errTerminal) result.err = ReadAll(root_ / "stderr");
        return result;
    }

    // Runs with standard error (and standard output too, unless
    // `outToFile`) on a pseudo-terminal; the exit status and what the
    // terminal received.
    // `typed`: standard input is the terminal too, and `input` is typed on it.
    std::pair<int, std::string> OnTerminal(const std::vector<std::string>& args,
                                           const std::string& input = "", bool typed = false) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        const std::string terminal = ::ptsname(master);
        if (typed) {
            // Kept by the terminal until the program reads it (and echoed).
            EXPECT_EQ(::write(master, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        }
        const Result result = Run(args, typed ? "" : input, terminal.c_str(), true, typed);
        std::string shown;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
        ::close(master);
        return {result.status, shown};
    }

    quillow::test::TempFolder folder_;
    fs::path root_ = folder_.path();
    bool runAsNobody_ = false;  // the program runs as the user nobody (the test as root)
    fs::path workFolder_;       // where the program runs; the test's folder when empty
};

// --- Golden cases --------------------------------------------------------

struct Golden {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // in the folder "music"
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> after;  // names in "music" afterwards
};

const std::string kUsageHint = "Подробнее: quillow-cli --help\n";

std::string Question(const std::string& file, const std::string& artist1, const std::string& title1,
                     const std::string& artist2, const std::string& title2) {
    return file + "\n" +
           "У данного MP3-файла включены ID3-тэги 1-й и 2-й версий.\n"
           "Выберите версию ID3-тэгов для переименования данного файла.\n"
           "  1) ID3-тэги, версия 1.x:\n"
           "       Исполнитель: " +
           artist1 + "\n" + "       Название:    " + title1 + "\n" +
           "  2) ID3-тэги, версия 2.x:\n"
           "       Исполнитель: " +
           artist2 + "\n" + "       Название:    " + title2 + "\n";
}
const std::string kPrompt = "Версия (1 или 2, Enter — 2): ";

const std::vector<std::pair<std::string, std::string>> kCollision = {
    {"Шар.mp3", "1"}, {"Щар.mp3", "2"}, {"Юг.mp3", "3"}, {"Yug.mp3", "4"}};
const std::string kCollisionOut = "Шар.mp3 -> Shar.mp3\n";
const std::string kCollisionErr =
    "quillow-cli: Щар.mp3: имя «Shar.mp3» уже занято\n"
    "quillow-cli: Юг.mp3: имя «Yug.mp3» уже занято\n";

// A RIFF WAVE file with a LIST-INFO list and an id3 chunk that differ.
std::string WaveChunk(const std::string& id, const std::string& body) {
    const auto size = static_cast<std::uint32_t>(body.size());
    return id + std::string{static_cast<char>(size), static_cast<char>(size >> 8),
                            static_cast<char>(size >> 16), static_cast<char>(size >> 24)} +
           body + (size % 2 ? std::string(1, '\0') : std::string());
}
const std::string kWaveTwoTags = [] {
    const std::string chunks =
        WaveChunk("fmt ", std::string(16, '\0')) +
        WaveChunk("LIST", "INFO" + WaveChunk("INAM", std::string("Info Song", 10)) +
                              WaveChunk("IART", std::string("Info Band", 10))) +
        WaveChunk("data", std::string(100, '\0')) + WaveChunk("id3 ", Id3v2("Id3 Band", "Id3 Song"));
    return WaveChunk("RIFF", "WAVE" + chunks);
}();

// Both tags, differing in the title's letter case only.
const std::string kTwoTags = Id3v2("Ария", "song") + kAudio + Id3v1("Ария", "Song");
const std::string kLongName = Id3v2(std::string(200, 'a'), std::string(100, 'b')) + kAudio;

const Golden kGolden[] = {
    {"TranslitRenamesMatchingFilesOnly",
     {{"ветер.mp3", "x"},
      {"Song 01.mp3", "x"},
      {"Юля.MP3", "x"},
      {"заметки.txt", "x"},
      {"Ёж.mp3/", ""}},
     {"-v", "translit", "music"},
     "",
     "ветер.mp3 -> veter.mp3\nЮля.MP3 -> Yulya.MP3\n",
     "",
     0,
     {"Song 01.mp3", "Yulya.MP3", "veter.mp3", "Ёж.mp3/", "заметки.txt"}},
    {"TranslitCollisionFailsTheSecondAndGoesOn",
     kCollision,
     {"--verbose", "translit", "music"},
     "",
     kCollisionOut,
     kCollisionErr,
     1,
     {"Shar.mp3", "Yug.mp3", "Щар.mp3", "Юг.mp3"}},
    {"DryRunPredictsTheCollisionAndChangesNothing",
     kCollision,
     {"-n", "-v", "translit", "music"},
     "",
     kCollisionOut,
     kCollisionErr,
     1,
     {"Yug.mp3", "Шар.mp3", "Щар.mp3", "Юг.mp3"}},
    {"SubfolderHoldingTheNewNameIsNeverReplaced",
     {{"Дом.mp3", "x"}, {"Dom.mp3/", ""}},
     {"-v", "translit", "music"},
     "",
     "",
     "quillow-cli: Дом.mp3: имя «Dom.mp3» уже занято\n",
     1,
     {"Dom.mp3/", "Дом.mp3"}},
    {"DryRunKnowsSubfoldersToo",
     {{"Дом.mp3", "x"}, {"Dom.mp3/", ""}},
     {"--dry-run", "-v", "translit", "music"},
     "",
     "",
     "quillow-cli: Дом.mp3: имя «Dom.mp3» уже занято\n",
     1,
     {"Dom.mp3/", "Дом.mp3"}},
    {"JsonReportsEveryFileAndEscapesBytesLosslessly",
     {{"Shar.mp3", "x"}, {"Шар.mp3", "x"}, {"ф\xFF.mp3", "x"}, {"Tom \"hi\"\t.mp3", "x"}},
     {"--json", "translit", "music"},
     "",
     "{\"old\": \"Shar.mp3\", \"new\": \"Shar.mp3\", \"status\": \"unchanged\", \"error\": null}\n"
     "{\"old\": \"Tom \\\"hi\\\"\\t.mp3\", \"new\": \"Tom \\\"hi\\\"\\t.mp3\", \"status\": "
     "\"unchanged\", \"error\": null}\n"
     "{\"old\": \"ф\\udcff.mp3\", \"new\": \"f\\udcff.mp3\", \"status\": \"renamed\", \"error\": "
     "null}\n"
     "{\"old\": \"Шар.mp3\", \"new\": \"Shar.mp3\", \"status\": \"failed\", \"error\": \"имя "
     "«Shar.mp3» уже занято\"}\n",
     "quillow-cli: Шар.mp3: имя «Shar.mp3» уже занято\n",
     1,
     {"Shar.mp3", "Tom \"hi\"\t.mp3", "f\xFF.mp3", "Шар.mp3"}},
    {"TagsNameFilesFromEitherTagWithTheRunsExtension",
     {{"01.mp3", kAudio + Id3v1("Ветер", "Песня")},
      {"02.mp3", Id3v2("Band", "Song") + kAudio},
      {"03.mp3", kAudio}},
     {"--ext", "MP3", "-v", "tags", "music"},
     "",
     "01.mp3 -> Ветер - Песня.MP3\n02.mp3 -> Band - Song.MP3\n",
     "",
     0,
     {"03.mp3", "Band - Song.MP3", "Ветер - Песня.MP3"}},
    {"TagVersionOptionAnswersTheQuestion",
     {{"a.mp3", kTwoTags}},
     {"--tag-version", "1", "-v", "tags", "music"},
     "",
     "a.mp3 -> Ария - Song.mp3\n",
     "",
     0,
     {"Ария - Song.mp3"}},
    {"WithoutATerminalTheAnswerIsVersion2",
     {{"a.mp3", kTwoTags}},
     {"-v", "tags", "music"},
     "",
     "a.mp3 -> Ария - song.mp3\n",
     "",
     0,
     {"Ария - song.mp3"}},
    {"ScriptedAnswersOnStandardInput",
     {{"a.mp3", kTwoTags}, {"b.mp3", kTwoTags}, {"c.mp3", kTwoTags}},
     {"--tag-version=ask", "-v", "tags", "music"},
     "x\n1\n\n",
     "a.mp3 -> Ария - Song.mp3\nb.mp3 -> Ария - song.mp3\n",
     Question("a.mp3", "Ария", "Song", "Ария", "song") + kPrompt + "x\nОтветьте 1 или 2.\n" +
         kPrompt + "1\n" + Question("b.mp3", "Ария", "Song", "Ария", "song") + kPrompt + "\n" +
         Question("c.mp3", "Ария", "Song", "Ария", "song") + kPrompt + "\n" +
         "quillow-cli: c.mp3: имя «Ария - song.mp3» уже занято\n",
     1,
     {"c.mp3", "Ария - Song.mp3", "Ария - song.mp3"}},
    {"WaveQuestionNamesItsTwoTags",
     {{"w.wav", kWaveTwoTags}},
     {"--tag-version=ask", "--ext", "wav", "--json", "tags", "music"},
     "1\n",
     "{\"old\": \"w.wav\", \"new\": \"Info Band - Info Song.wav\", \"status\": \"renamed\", "
     "\"error\": null, \"tag\": \"riff-info\"}\n",
     "w.wav\n"
     "У данного файла есть два тэга с разными данными.\n"
     "Выберите тэг для переименования данного файла.\n"
     "  1) RIFF INFO:\n"
     "       Исполнитель: Info Band\n"
     "       Название:    Info Song\n"
     "  2) ID3-тэги, версия 2.x:\n"
     "       Исполнитель: Id3 Band\n"
     "       Название:    Id3 Song\n" +
         kPrompt + "1\n",
     0,
     {"Info Band - Info Song.wav"}},
    {"NameTooLongFails",
     {{"long.mp3", kLongName}, {"ok.mp3", Id3v2("A", "B")}},
     {"-v", "tags", "music"},
     "",
     "ok.mp3 -> A - B.mp3\n",
     "quillow-cli: long.mp3: новое имя слишком длинное (307 байт)\n",
     1,
     {"A - B.mp3", "long.mp3"}},
    {"DryRunPredictsNameTooLong",
     {{"long.mp3", kLongName}, {"ok.mp3", Id3v2("A", "B")}},
     {"-nv", "tags", "music"},
     "",
     "ok.mp3 -> A - B.mp3\n",
     "quillow-cli: long.mp3: новое имя слишком длинное (307 байт)\n",
     1,
     {"long.mp3", "ok.mp3"}},
    {"SlashInATagIsRefused",
     {{"x.mp3", Id3v2("AC/DC", "T.N.T.") + kAudio}},
     {"--json", "tags", "music"},
     "",
     "{\"old\": \"x.mp3\", \"new\": null, \"status\": \"failed\", \"error\": \"имя из тэгов "
     "содержит разделитель папок\", \"tag\": \"id3v2\"}\n",
     "quillow-cli: x.mp3: имя из тэгов содержит разделитель папок\n",
     1,
     {"x.mp3"}},
    // The name options: each repair noted in the JSON record.
    {"NameOptionsRepairTheNames",
     {{"1.mp3", Id3v2("AC/DC", "T.N.T.") + kAudio},
      {"2.mp3", kLongName},
      {"3.mp3", Id3v2("", "Интро") + kAudio},
      {"4.mp3", Id3v2("Сплин", "Романс") + kAudio},
      {"5.mp3", Id3v2("Сплин", "Романс") + kAudio}},
     {"--json", "--replace", "--shorten", "--number", "--skip-empty", "tags", "music"},
     "",
     "{\"old\": \"1.mp3\", \"new\": \"AC-DC - T.N.T..mp3\", \"status\": \"renamed\", "
     "\"error\": null, \"tag\": \"id3v2\", \"changes\": [\"replace\"]}\n"
     "{\"old\": \"2.mp3\", \"new\": \"" +
         std::string(200, 'a') + " - " + std::string(48, 'b') +
         ".mp3\", \"status\": \"renamed\", \"error\": null, \"tag\": \"id3v2\", "
         "\"changes\": [\"shorten\"]}\n"
         "{\"old\": \"3.mp3\", \"new\": \"Интро.mp3\", \"status\": \"renamed\", \"error\": "
         "null, \"tag\": \"id3v2\", \"changes\": [\"skip-empty\"]}\n"
         "{\"old\": \"4.mp3\", \"new\": \"Сплин - Романс.mp3\", \"status\": \"renamed\", "
         "\"error\": null, \"tag\": \"id3v2\"}\n"
         "{\"old\": \"5.mp3\", \"new\": \"Сплин - Романс (2).mp3\", \"status\": \"renamed\", "
         "\"error\": null, \"tag\": \"id3v2\", \"changes\": [\"number\"]}\n",
     "",
     0,
     {"AC-DC - T.N.T..mp3", std::string(200, 'a') + " - " + std::string(48, 'b') + ".mp3",
      "Интро.mp3", "Сплин - Романс (2).mp3", "Сплин - Романс.mp3"}},
    // 8-bit texts: Latin-1 when plainly so, windows-1251 otherwise, or as
    // --charset says.
    {"CharsetAutoReadsBothCodePages",
     {{"1.mp3", kAudio + tagbytes::ArtistTitleV1("Bj\xF6rk", "J\xF3ga")},
      {"2.mp3", kAudio + Id3v1("Кино", "Звезда")}},
     {"-v", "tags", "music"},
     "",
     "1.mp3 -> Björk - Jóga.mp3\n2.mp3 -> Кино - Звезда.mp3\n",
     "",
     0,
     {"Björk - Jóga.mp3", "Кино - Звезда.mp3"}},
    {"CharsetCp1251IsTheWrittenReading",
     {{"1.mp3", kAudio + tagbytes::ArtistTitleV1("Bj\xF6rk", "J\xF3ga")}},
     {"-v", "--charset", "cp1251", "tags", "music"},
     "",
     "1.mp3 -> Bjцrk - Jуga.mp3\n",
     "",
     0,
     {"Bjцrk - Jуga.mp3"}},
    {"CharsetLatin1ReadsEveryTextSo",
     {{"2.mp3", kAudio + Id3v1("Кино", "Звезда")}},
     {"-v", "--charset=latin1", "tags", "music"},
     "",
     "2.mp3 -> Êèíî - Çâåçäà.mp3\n",
     "",
     0,
     {"Êèíî - Çâåçäà.mp3"}},
    {"SchemePassport",
     {{"Щука.mp3", "1"}, {"Щука.MP3", "2"}, {"Юлия.mp3", "3"}},
     {"-v", "--scheme", "passport", "--ext", "*", "translit", "music"},
     "",
     "Щука.MP3 -> Shchuka.MP3\nЩука.mp3 -> Shchuka.mp3\nЮлия.mp3 -> Iuliia.mp3\n",
     "",
     0,
     {"Iuliia.mp3", "Shchuka.MP3", "Shchuka.mp3"}},
    {"BadScheme",
     {{"ветер.mp3", "x"}},
     {"--scheme", "iso9", "translit", "music"},
     "",
     "",
     "quillow-cli: недопустимое значение --scheme «iso9»: нужно written, gost, passport или "
     "bgn\n" +
         kUsageHint,
     2,
     {"ветер.mp3"}},
    {"BadCharset",
     {{"ветер.mp3", "x"}},
     {"--charset", "koi8-r", "tags", "music"},
     "",
     "",
     "quillow-cli: недопустимое значение --charset «koi8-r»: нужно auto, cp1251 или latin1\n" +
         kUsageHint,
     2,
     {"ветер.mp3"}},
    {"ControlCharacterOrLeadingDotInATagIsRefused",
     {{"x.mp3", Id3v2("Tab\tBand", "T") + kAudio}, {"y.mp3", Id3v2(".Band", "T") + kAudio}},
     {"tags", "music"},
     "",
     "",
     "quillow-cli: x.mp3: имя из тэгов содержит управляющий символ\n"
     "quillow-cli: y.mp3: новое имя начинается с точки: файл стал бы скрытым\n",
     1,
     {"x.mp3", "y.mp3"}},
    {"InvisibleCharacterInATagIsRefused",
     {{"x.mp3", tagbytes::ArtistTitleV2("Ария", "Ангел\u202E3pm.exe", 4, '\x03') + kAudio},
      {"y.mp3", tagbytes::ArtistTitleV2("Ария\U000E0041", "Ангел", 4, '\x03') + kAudio}},
     {"tags", "music"},
     "",
     "",
     "quillow-cli: x.mp3: имя из тэгов содержит невидимый символ или знак направления текста\n"
     "quillow-cli: y.mp3: имя из тэгов содержит невидимый символ или знак направления текста\n",
     1,
     {"x.mp3", "y.mp3"}},
    {"TransliterationThatWouldHideTheFileIsRefused",
     {{"Ъ.mp3", "x"}},
     {"translit", "music"},
     "",
     "",
     "quillow-cli: Ъ.mp3: новое имя начинается с точки: файл стал бы скрытым\n",
     1,
     {"Ъ.mp3"}},
    {"NoMatchingFileIsNoError",
     {{"a.wav", "x"}},
     {"-v", "--ext", "MP3", "translit", "music"},
     "",
     "",
     "quillow-cli: ни один файл не подходит под «*.MP3»\n",
     0,
     {"a.wav"}},
    // Audio by its content, under any name or none; nothing else is touched.
    {"AudioTakesEveryAudioFileAndNothingElse",
     {{"ветер.mp3", "fLaC" + kAudio},
      {"ночь", std::string("\xFF\xFB\x90\x64") + kAudio},
      {"гроза.opus", "OggS" + kAudio},
      {"обложка.jpg", std::string("\xFF\xD8\xFF\xE0") + kAudio},
      {"альбом.m3u", "#EXTM3U\nветер.mp3\n"},
      {"альбом.cue", "FILE \"ветер.mp3\" WAVE\n"}},
     {"-v", "--audio", "translit", "music"},
     "",
     "ветер.mp3 -> veter.mp3\nгроза.opus -> groza.opus\nночь -> noch'\n",
     "",
     0,
     {"groza.opus", "noch'", "veter.mp3", "альбом.cue", "альбом.m3u", "обложка.jpg"}},
    {"NoAudioFileIsNoError",
     {{"ветер.txt", "x"}},
     {"--audio", "translit", "music"},
     "",
     "",
     "quillow-cli: в папке нет аудиофайлов\n",
     0,
     {"ветер.txt"}},
    {"AudioAndExtTogether",
     {{"ветер.mp3", "x"}},
     {"--audio", "--ext", "mp3", "translit", "music"},
     "",
     "",
     "quillow-cli: --ext и --audio не указываются вместе\n" + kUsageHint,
     2,
     {"ветер.mp3"}},
    {"MissingFolder",
     {{"ветер.mp3", "x"}},
     {"translit", "nosuch"},
     "",
     "",
     "quillow-cli: nosuch: нет такой папки\n",
     2,
     {"ветер.mp3"}},
    {"NoArguments",
     {},
     {},
     "",
     "",
     "quillow-cli: не указан режим: translit, tags или undo\n" + kUsageHint,
     2,
     {}},
    {"UnknownMode",
     {{"ветер.mp3", "x"}},
     {"rename", "music"},
     "",
     "",
     "quillow-cli: неизвестный режим «rename»: нужен translit, tags или undo\n" + kUsageHint,
     2,
     {"ветер.mp3"}},
    {"BadTagVersion",
     {{"ветер.mp3", "x"}},
     {"--tag-version", "3", "tags", "music"},
     "",
     "",
     "quillow-cli: недопустимое значение --tag-version «3»: нужно ask, 1 или 2\n" + kUsageHint,
     2,
     {"ветер.mp3"}},
    {"MissingFolderArgument",
     {},
     {"tags"},
     "",
     "",
     "quillow-cli: не указана папка\n" + kUsageHint,
     2,
     {}},
    {"ExtraArgument",
     {},
     {"tags", "music", "more"},
     "",
     "",
     "quillow-cli: лишний аргумент «more»\n" + kUsageHint,
     2,
     {}},
    {"DashNameNeedsDoubleDash",
     {},
     {"translit", "-music"},
     "",
     "",
     "quillow-cli: неизвестный параметр «-m»\n" + kUsageHint,
     2,
     {}},
    {"Version", {}, {"--version"}, "", "quillow-cli 1.1\n", "", 0, {}},
    {"ShortVersion", {}, {"-V"}, "", "quillow-cli 1.1\n", "", 0, {}},
    {"ExtensionWithItsDot",
     {{"ёж.mp3", "x"}, {"ёж.txt", "x"}},
     {"--ext", ".mp3", "-v", "translit", "music"},
     "",
     "ёж.mp3 -> yoj.mp3\n",
     "",
     0,
     {"yoj.mp3", "ёж.txt"}},
    {"EmptyExtension",
     {{"ёж.mp3", "x"}},
     {"--ext=", "translit", "music"},
     "",
     "",
     "quillow-cli: пустое расширение --ext\n" + kUsageHint,
     2,
     {"ёж.mp3"}},
    {"LoneDotExtension",
     {{"ёж.mp3", "x"}},
     {"--ext", ".", "translit", "music"},
     "",
     "",
     "quillow-cli: пустое расширение --ext\n" + kUsageHint,
     2,
     {"ёж.mp3"}},
    {"FileGivenAsFolder",
     {{"ёж.mp3", "x"}},
     {"translit", "music/ёж.mp3"},
     "",
     "",
     "quillow-cli: music/ёж.mp3: это не папка\n",
     2,
     {"ёж.mp3"}},
    {"DryRunWithoutVerboseSaysHowMany",
     kCollision,
     {"-n", "translit", "music"},
     "",
     "",
     kCollisionErr + "Пробный прогон, ничего не изменено. Было бы переименовано: 1, без изменений: "
                     "1, с ошибкой: 2\n",
     1,
     {"Yug.mp3", "Шар.mp3", "Щар.mp3", "Юг.mp3"}},
    {"JsonOfADryRunSaysSo",
     {{"ёж.mp3", "x"}},
     {"-n", "--json", "translit", "music"},
     "",
     "{\"old\": \"ёж.mp3\", \"new\": \"yoj.mp3\", \"status\": \"renamed\", \"error\": null, "
     "\"dry_run\": true}\n",
     "",
     0,
     {"ёж.mp3"}},
    // Off a terminal the bytes are written as they are (escapes: see the
    // terminal tests below).
    {"ControlCharactersGoRawToAPipe",
     {{"я\x1b]0;x\a.mp3", "x"}},
     {"-v", "translit", "music"},
     "",
     "я\x1b]0;x\a.mp3 -> ya\x1b]0;x\a.mp3\n",
     "",
     0,
     {"ya\x1b]0;x\a.mp3"}},
    // Without a log: the journal's last run of the current or given folder.
    {"UndoOfTheCurrentFolderWithoutRuns",
     {},
     {"undo"},
     "",
     "",
     "quillow-cli: в журнале Quillow нет переименований в этой папке\n",
     2,
     {}},
    {"UndoOfAFolderWithoutRuns",
     {{"ёж.mp3", "x"}},
     {"undo", "music"},
     "",
     "",
     "quillow-cli: music: в журнале Quillow нет переименований в этой папке\n",
     2,
     {"ёж.mp3"}},
    {"UndoOfAMissingLog",
     {},
     {"undo", "nosuch.log"},
     "",
     "",
     "quillow-cli: nosuch.log: журнал невозможно прочитать\n",
     2,
     {}},
};

void PrintTo(const Golden& golden, std::ostream* out) { *out << golden.name; }

class GoldenTest : public CliTest, public ::testing::WithParamInterface<Golden> {};

TEST_P(GoldenTest, OutputErrorsStatusAndFolder) {
    const Golden& golden = GetParam();
    MakeFiles(golden.files, root_ / "music");
    const Result result = Run(golden.args, golden.input);
    EXPECT_EQ(result.out, golden.out);
    EXPECT_EQ(result.err, golden.err);
    EXPECT_EQ(result.status, golden.status);
    EXPECT_EQ(Names(root_ / "music"), golden.after);
}

INSTANTIATE_TEST_SUITE_P(Cli, GoldenTest, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<Golden>& param) {
                             return std::string(param.param.name);
                         });

// --- Cases that do not fit the table ---------------------------------------

TEST_F(CliTest, FolderNamedLikeAnOptionAfterDoubleDash) {
    fs::create_directory(root_ / "-music");
    MakeFiles({{"ёж.mp3", "x"}}, root_ / "-music");
    const Result result = Run({"-v", "translit", "--", "-music"});
    EXPECT_EQ(result.out, "ёж.mp3 -> yoj.mp3\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(Names(root_ / "-music"), std::vector<std::string>{"yoj.mp3"});
}

// A lock held through another opening stands for another run on the folder.
TEST_F(CliTest, ASecondRunOnTheFolderExits3OrWaits) {
    using quillow::platform::FolderLock;
    MakeFiles({{"ёж.mp3", "x"}}, root_ / "music");
    FolderLock other;
    ASSERT_EQ(other.TryLock((root_ / "music").string()), FolderLock::Result::Held);
    Result result = Run({"translit", "music"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "quillow-cli: папка занята другим запуском Quillow\n");
    EXPECT_EQ(Names(root_ / "music"), std::vector<std::string>{"ёж.mp3"});
    // The dry run changes nothing and does not wait.
    EXPECT_EQ(Run({"-n", "translit", "music"}).status, 0);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Release();
    });
    result = Run({"--wait", "translit", "music"});
    release.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Names(root_ / "music"), std::vector<std::string>{"yoj.mp3"});
}

// An undo holds each folder it renames in as a run does; its dry run does not.
TEST_F(CliTest, AnUndoWhileAnotherRunHoldsTheFolderExits3OrWaits) {
    using quillow::platform::FolderLock;
    MakeFiles({{"ёж.mp3", "x"}}, root_ / "music");
    ASSERT_EQ(Run({"--log", "run.log", "translit", "music"}).status, 0);
    FolderLock other;
    ASSERT_EQ(other.TryLock((root_ / "music").string()), FolderLock::Result::Held);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"undo", "run.log"}, std::vector<std::string>{"undo", "music"}}) {
        SCOPED_TRACE(args[1]);
        const Result result = Run(args);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "quillow-cli: папка занята другим запуском Quillow\n");
        EXPECT_EQ(Names(root_ / "music"), std::vector<std::string>{"yoj.mp3"});
        const Result dry = Run({"-n", "-v", args[0], args[1]});
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(dry.out, "yoj.mp3 -> ёж.mp3\n");
    }
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Release();
    });
    const Result result = Run({"--wait", "undo", "run.log"});
    release.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Names(root_ / "music"), std::vector<std::string>{"ёж.mp3"});
}

// Without a log the undo takes back the last run the journal records for
// the folder, and only that run; once its names are back it says so.
TEST_F(CliTest, UndoWithoutALogTakesBackTheFoldersLastRun) {
    MakeFiles({{"ветер.mp3", "wind"}, {"Шар.mp3", "ball"}}, root_ / "music");
    ASSERT_EQ(Run({"translit", "music"}).status, 0);
    MakeFiles({{"ёж.mp3", "hedgehog"}, {"дом.mp3", "house"}}, root_ / "music");
    ASSERT_EQ(Run({"translit", "music"}).status, 0);
    const std::vector<std::string> renamed = {"Shar.mp3", "dom.mp3", "veter.mp3", "yoj.mp3"};
    ASSERT_EQ(Names(root_ / "music"), renamed);
    {
        // A later run that only put a leftover right renamed nothing of its own.
        using quillow::platform::JournalStep;
        quillow::platform::RunJournal recovering;
        ASSERT_TRUE(recovering.Open((root_ / "music").string()));
        const std::string leftover = "q.mp3.quillow-rename-0123abcd";
        recovering.Done(
            recovering.Announce({JournalStep::Kind::Rename, leftover, leftover, "q.mp3", {1, 0}}));
    }

    const Result dry = Run({"-n", "-v", "undo", "music"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(Names(root_ / "music"), renamed);
    workFolder_ = root_ / "music";
    const Result undo = Run({"-v", "--log", "../undo.log", "undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.err, "");
    // Newest first, as the run renamed them.
    EXPECT_EQ(undo.out, "yoj.mp3 -> ёж.mp3\ndom.mp3 -> дом.mp3\n");
    EXPECT_EQ(dry.out, undo.out);
    EXPECT_EQ(Names(root_ / "music"),
              (std::vector<std::string>{"Shar.mp3", "veter.mp3", "дом.mp3", "ёж.mp3"}));

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"undo"}, std::vector<std::string>{"-n", "undo", "."}}) {
        const Result again = Run(args);
        EXPECT_EQ(again.status, 0);
        // (The dry run adds its summary.)
        EXPECT_EQ(again.err.rfind("quillow-cli: нечего отменять: прежние имена последнего "
                                  "запуска в этой папке уже возвращены\n",
                                  0),
                  0u)
            << again.err;
        EXPECT_EQ(again.out, "");
    }
    // The undo's own log takes the undo back.
    workFolder_.clear();
    EXPECT_EQ(Run({"undo", "undo.log"}).status, 0);
    EXPECT_EQ(Names(root_ / "music"), renamed);
}

// --help is a summary that fits a screen (of 40 lines), with examples; the
// manual page holds the rest.
TEST_F(CliTest, HelpIsAShortSummaryWithExamples) {
    const Result result = Run({"--help", "tags"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Использование:\n", 0), 0u);
    EXPECT_LE(std::count(result.out.begin(), result.out.end(), '\n'), 40);
    for (const char* part : {"--dry-run", "--json", "--tag-version ask|1|2", "Примеры:",
                             "quillow-cli -n translit", "Код завершения", "--wait",
                             "3 — папка занята другим запуском", "man quillow-cli"}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
    const std::string manual = ReadAll(QUILLOW_SOURCE_DIR "/cli/quillow-cli.1");
    for (const char* part : {"udcXX", "surrogateescape", "SIGHUP"}) {
        EXPECT_NE(manual.find(part), std::string::npos) << part;
    }
}

// A folder that refuses every rename stops the run at its first file with
// one line for the folder; a file that refuses alone does not.
TEST_F(CliTest, FolderThatRefusesEveryRenameStopsAtTheFirstFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the program as nobody, which needs root";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"а.mp3", "1"}, {"б.mp3", "2"}, {"в.mp3", "3"}};
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const struct {
        const char* label;
        fs::perms mode;
        std::string err;
    } cases[] = {
        {"folder not writable", fs::perms(0555),
         "quillow-cli: " + (root_ / "music").string() +
             ": нет прав на запись в папку, переименование остановлено\n"},
        // Sticky: each file belongs to root, so each rename fails by itself.
        {"sticky folder of another user's files", fs::perms(01777),
         "quillow-cli: а.mp3: нет прав на переименование\n"
         "quillow-cli: б.mp3: нет прав на переименование\n"
         "quillow-cli: в.mp3: нет прав на переименование\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(root_ / "music");
        fs::create_directory(root_ / "music");
        MakeFiles(files, root_ / "music");
        fs::permissions(root_ / "music", c.mode);
        runAsNobody_ = true;
        const Result result = Run({"translit", "music"});
        runAsNobody_ = false;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(Names(root_ / "music"), (std::vector<std::string>{"а.mp3", "б.mp3", "в.mp3"}));
        fs::permissions(root_ / "music", fs::perms::owner_all);
    }
}

// A folder on a read-only mount: one line for the folder, the run ends.
TEST_F(CliTest, ReadOnlyMountStopsAtTheFirstFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    fs::create_directory(root_ / "source");
    fs::create_directory(root_ / "music");
    MakeFiles({{"а.mp3", "1"}, {"б.mp3", "2"}}, root_ / "source");
    const std::string source = (root_ / "source").string();
    const std::string music = (root_ / "music").string();
    if (::system(("mount --bind '" + source + "' '" + music + "' && mount -o remount,ro,bind '" +
                  music + "'")
                     .c_str()) != 0) {
        ::system(("umount '" + music + "' 2>/dev/null").c_str());
        GTEST_SKIP() << "no read-only bind mount here";
    }
    const Result result = Run({"translit", "music"});
    ::system(("umount '" + music + "'").c_str());
    EXPECT_EQ(result.err, "quillow-cli: " + music +
                              ": файловая система доступна только для чтения, переименование "
                              "остановлено\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Names(root_ / "source"), (std::vector<std::string>{"а.mp3", "б.mp3"}));
}

// The options a text names: each word that begins with "-" at the start of
// an option's entry ("  -n, --dry-run" in the help, ".BR \-n ", " \-\-dry\-run"
// in the manual page after .TP), and every "-x"/"--xyz" word of a completion.
std::set<std::string> OptionWords(const std::string& text, bool everywhere) {
    std::set<std::string> words;
    std::istringstream in(text);
    bool entry = everywhere;
    for (std::string line; std::getline(in, line);) {
        std::string plain;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-')
                continue;  // troff's \-
            plain += line[i];
        }
        const bool helpEntry = plain.rfind("  -", 0) == 0;
        const bool manEntry = entry && (plain.rfind(".B", 0) == 0);
        if (!everywhere) entry = plain == ".TP";
        if (!helpEntry && !manEntry && !everywhere) continue;
        std::string word;
        for (std::size_t i = 0; i <= plain.size(); ++i) {
            const char c = i < plain.size() ? plain[i] : ' ';
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
                word += c;
                continue;
            }
            if (word.size() >= 2 && word[0] == '-' && (word.size() == 2 || word[1] == '-'))
                words.insert(word);
            word.clear();
        }
    }
    return words;
}

// --help, the manual page and both completions name the same options.
TEST_F(CliTest, HelpAndManualPagesAgree) {
    const std::string help = Run({"--help"}).out;
    const auto options = OptionWords(help, false);
    EXPECT_EQ(options, (std::set<std::string>{"--",
                                              "--audio",
                                              "--charset",
                                              "--dry-run",
                                              "--ext",
                                              "--help",
                                              "--json",
                                              "--list",
                                              "--log",
                                              "--number",
                                              "--replace",
                                              "--run",
                                              "--scheme",
                                              "--shorten",
                                              "--skip-empty",
                                              "--tag-version",
                                              "--verbose",
                                              "--version",
                                              "--wait",
                                              "--yes",
                                              "-V",
                                              "-h",
                                              "-n",
                                              "-v"}));
    EXPECT_EQ(OptionWords(ReadAll(QUILLOW_SOURCE_DIR "/cli/quillow-cli.1"), false), options);
    EXPECT_EQ(OptionWords(ReadAll(QUILLOW_SOURCE_DIR "/cli/quillow-cli.ru.1"), false), options);
    // The completions offer the same (InstalledFilesTest runs them).
    // The usage lines and the exit status table as well.
    for (const char* part : {"undo", "129", "130", "143"}) {
        EXPECT_NE(ReadAll(QUILLOW_SOURCE_DIR "/cli/quillow-cli.1").find(part), std::string::npos)
            << part;
    }
}

// A leftover that the journal lists: the dry run reports its recovery first
// and what follows from it (here a name it takes), as the real run then does.
TEST_F(CliTest, DryRunTellsTheRecoveryFirst) {
    using namespace quillow::platform;
    MakeFiles({{"икс.mp3", "x"}}, root_ / "music");
    std::string leftover;
    {
        RunJournal interrupted;  // the test's own state folder, shared with the runs
        ASSERT_TRUE(interrupted.Open((root_ / "music").string()));
        leftover = RecoveryName("iks.mp3", interrupted.Token());
        WriteFile(root_ / "music" / leftover, "a song");
        struct stat st {};
        ASSERT_EQ(::lstat((root_ / "music" / leftover).c_str(), &st), 0);
        interrupted.Announce({JournalStep::Kind::Rename, "Икс.mp3", leftover, "iks.mp3",
                              {6, st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec}});
    }
    const std::string recovered =
        "quillow-cli: " + leftover + ": прерванное переименование завершено: «iks.mp3»\n";
    const Result dry = Run({"-n", "-v", "translit", "music"});
    EXPECT_EQ(dry.err.rfind(recovered, 0), 0u) << dry.err;
    EXPECT_NE(dry.err.find("икс.mp3"), std::string::npos) << dry.err;
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(Names(root_ / "music"), (std::vector<std::string>{leftover, "икс.mp3"}));
    const Result real = Run({"-v", "translit", "music"});
    EXPECT_EQ(real.err, dry.err);
    EXPECT_EQ(real.status, 1);
    EXPECT_EQ(Names(root_ / "music"), (std::vector<std::string>{"iks.mp3", "икс.mp3"}));
}

// A dry run's JSON lines, each checked for its mark and without it.
std::string WithoutDryRunMark(const std::string& lines) {
    const std::string mark = ", \"dry_run\": true}";
    std::string out;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(line.ends_with(mark)) << line;
        if (line.ends_with(mark)) line.replace(line.size() - mark.size(), mark.size(), "}");
        out += line + "\n";
    }
    return out;
}

// A dry run tells exactly what the real run that follows it does: renames,
// collisions within the batch, names freed earlier in the run and taken
// again, other entries in the way, names too long, refused names.
TEST_F(CliTest, DryRunReportEqualsTheRealRun) {
    struct Scenario {
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
    };
    const Scenario scenarios[] = {
        {{{"Шар.mp3", "1"},
          {"Щар.mp3", "2"},
          {"Shar.mp3", "3"},
          {"Юг.mp3", "4"},
          {"Yug.mp3/", ""},
          {"Ёлка.mp3", "5"},
          {"Elka.mp3", "6"},
          {"Щука.mp3", "7"},
          {".Shuka.mp3", "8"}},
         {"--json", "translit", "music"}},
        // "A - B.mp3" is renamed away first, then "z.mp3" takes that name.
        {{{"A - B.mp3", Id3v2("C", "D") + kAudio},
          {"b.mp3", kAudio + Id3v1("Ветер", "Песня")},
          {"c.mp3", Id3v2("Ветер", "Песня") + kAudio},
          {"d.mp3", kTwoTags},
          {"e.mp3", kLongName},
          {"f.mp3", Id3v2("AC/DC", "T.N.T.") + kAudio},
          {"g.mp3", Id3v2("Band", "Song") + kAudio},
          {"Band - Song.mp3/", ""},
          {"z.mp3", Id3v2("A", "B") + kAudio}},
         {"--json", "--tag-version", "1", "tags", "music"}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.args.back() + " " + scenario.args[scenario.args.size() - 2]);
        fs::remove_all(root_ / "music");
        fs::create_directory(root_ / "music");
        MakeFiles(scenario.files, root_ / "music");
        const auto before = Names(root_ / "music");
        std::vector<std::string> dryArgs = scenario.args;
        dryArgs.insert(dryArgs.begin(), "--dry-run");
        const Result dry = Run(dryArgs);
        EXPECT_EQ(Names(root_ / "music"), before);
        const Result real = Run(scenario.args);
        EXPECT_EQ(WithoutDryRunMark(dry.out), real.out);
        EXPECT_EQ(dry.err, real.err);
        EXPECT_EQ(dry.status, 1);
        EXPECT_EQ(real.status, 1);
        EXPECT_NE(Names(root_ / "music"), before);
        EXPECT_NE(real.out.find("\"renamed\""), std::string::npos);
    }
}

// On a terminal, standard error carries an updating progress line, which a
// failure message clears first; elsewhere it carries none (the table above).
TEST_F(CliTest, ProgressLineOnATerminal) {
    MakeFiles({{"Шар.mp3", "1"}, {"Щар.mp3", "2"}}, root_ / "music");
    const std::string shown = OnTerminal({"translit", "music"}).second;
    // The terminal turns "\n" into "\r\n".
    EXPECT_EQ(shown,
              "\rФайлов:  0/2  0%\x1b[K"
              "\rФайлов:  1/2  50%\x1b[K"
              "\r\x1b[Kquillow-cli: Щар.mp3: имя «Shar.mp3» уже занято\r\n"
              "\rФайлов:  1/2  50%\x1b[K"
              "\rФайлов:  2/2  100%\x1b[K\r\n"
              "Переименовано: 1, без изменений: 0, с ошибкой: 1\r\n");
}

// What a terminal received, without the progress line's drawing.
std::string WithoutProgress(std::string shown) {
    for (std::size_t at; (at = shown.find("\r\x1b[K")) != std::string::npos;) shown.erase(at, 4);
    for (std::size_t at; (at = shown.find("\rФайлов:")) != std::string::npos;) {
        shown.erase(at, shown.find("\x1b[K", at) + 3 - at);
    }
    return shown;
}

// Names and tag texts can hold what a terminal obeys (a title change, a
// screen clear, CSI as one byte); on a terminal every one of them is shown
// escaped, in the report, the failure lines and the tag question alike.
// Characters that make a name read as another (right-to-left override,
// zero width, line separator) and C1 never reach a terminal raw: -v escapes
// them as it does control characters, --json as "\uXXXX".
TEST_F(CliTest, ReorderingAndInvisibleCharactersAreEscapedOnATerminal) {
    MakeFiles({{"ж\u202Egpj.exe.mp3", "x"}, {"ш\u200B\u2028\u2066.mp3", "x"}}, root_ / "music");
    const auto [status, verbose] = OnTerminal({"-n", "-v", "translit", "music"});
    EXPECT_EQ(status, 0);
    const std::string shown = WithoutProgress(verbose);
    EXPECT_NE(shown.find("ж\\342\\200\\256gpj.exe.mp3 -> j\\342\\200\\256gpj.exe.mp3\r\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("ш\\342\\200\\213\\342\\200\\250\\342\\201\\246.mp3 -> "), std::string::npos)
        << shown;
    const auto [jsonStatus, json] = OnTerminal({"-n", "--json", "translit", "music"});
    EXPECT_EQ(jsonStatus, 0);
    EXPECT_NE(json.find("\"old\": \"ж\\u202egpj.exe.mp3\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"old\": \"ш\\u200b\\u2028\\u2066.mp3\""), std::string::npos) << json;
    for (const char* raw : {"\u202E", "\u200B", "\u2028", "\u2066"}) {
        EXPECT_EQ(verbose.find(raw), std::string::npos);
        EXPECT_EQ(json.find(raw), std::string::npos);
    }
}

TEST_F(CliTest, ControlCharactersAreEscapedOnATerminal) {
    const std::string title = "\x1b]0;x\a";
    MakeFiles({{"я" + title + ".mp3", "x"},
               {"ж\\\x9b\xc2\x9b.mp3", "x"},
               {"ya" + title + ".mp3", "x"},
               {"q.mp3", Id3v2("A\x1b[2J", "B") + kAudio + Id3v1("A", "B")}},
              root_ / "music");
    const auto [status, translit] = OnTerminal({"-v", "translit", "music"});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(WithoutProgress(translit),
              "ж\\\\\\233\\302\\233.mp3 -> j\\\\\\233\\302\\233.mp3\r\n"
              "quillow-cli: я\\033]0;x\\a.mp3: имя «ya\\033]0;x\\a.mp3» уже занято\r\n"
              "\r\n"  // the last progress line stays
              "Переименовано: 1, без изменений: 2, с ошибкой: 1\r\n");
    const auto [tagStatus, tags] =
        OnTerminal({"--tag-version", "ask", "-v", "tags", "music"}, "1\n");
    EXPECT_EQ(tagStatus, 0);
    const std::string question = WithoutProgress(tags);
    EXPECT_NE(question.find("Исполнитель: A\\033[2J\r\n"), std::string::npos) << question;
    EXPECT_EQ(question.find('\x1b'), std::string::npos) << question;
}

// What raw on a terminal would make a name read as another: a bidi control,
// an interlinear annotation mark, a tag character, a private use character,
// in names (-v) and in tags (the question).
TEST_F(CliTest, InvisibleCharactersAreEscapedOnATerminal) {
    MakeFiles({{"я\u061C.mp3", "x"},
               {"ж\uFFF9.mp3", "x"},
               {"ю\U000E0041\uE000.mp3", "x"},
               {"q.mp3", tagbytes::ArtistTitleV2("A\u2067", "B", 4, '\x03') + kAudio +
                             Id3v1("A", "B")}},
              root_ / "music");
    const auto [status, translit] = OnTerminal({"-v", "translit", "music"});
    EXPECT_EQ(status, 0);
    const std::string shown = WithoutProgress(translit);
    for (const char* line : {"я\\330\\234.mp3 -> ya\\330\\234.mp3\r\n",
                             "ж\\357\\277\\271.mp3 -> j\\357\\277\\271.mp3\r\n",
                             "ю\\363\\240\\201\\201\\356\\200\\200.mp3 -> "
                             "yu\\363\\240\\201\\201\\356\\200\\200.mp3\r\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    const auto [tagStatus, tags] =
        OnTerminal({"--tag-version", "ask", "-v", "tags", "music"}, "2\n");
    EXPECT_EQ(tagStatus, 1);  // the second tag's name is refused
    const std::string question = WithoutProgress(tags);
    EXPECT_NE(question.find("Исполнитель: A\\342\\201\\247\r\n"), std::string::npos)
        << question;
    for (const char* raw : {"\u061C", "\uFFF9", "\U000E0041", "\uE000", "\u2067"})
        EXPECT_EQ(question.find(raw), std::string::npos) << question;
}

// The "renamed" records of JSON lines, old name to new name.
std::map<std::string, std::string> RenamedRecords(const std::string& lines) {
    std::map<std::string, std::string> renamed;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const auto record = quillow::cli::ParseFlatObject(line);
        EXPECT_TRUE(record) << line;
        if (record && record->at("status") == "renamed")
            renamed[*record->at("old")] = *record->at("new");
    }
    return renamed;
}

// A signal at any point of a run: the file in hand is finished and written
// to standard output and the log, nothing after it is touched, and the exit
// status tells the signal. Standard output is a small pipe read slowly, so
// the signal often lands while the line of a renamed file is being written.
TEST_F(CliTest, InterruptedRunReportsExactlyTheFilesRenamed) {
    constexpr int kFiles = 300;
    constexpr int kTries = 20;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    std::mt19937 random(20261213);
    int stoppedEarly = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE(attempt);
        fs::remove_all(root_ / "music");
        fs::create_directory(root_ / "music");
        fs::remove(root_ / "log");
        std::set<std::string> originals;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "ж" + std::to_string(i) + ".mp3";
            WriteFile(root_ / "music" / name, "x");
            originals.insert(name);
        }

        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        ::fcntl(pipeFds[0], F_SETPIPE_SZ, 4096);
        const int signal = signals[attempt % 3];
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(root_.c_str()) != 0) ::_exit(127);
            const int err = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = ::open("/dev/null", O_RDONLY);
            ::dup2(in, 0);
            ::dup2(pipeFds[1], 1);
            ::dup2(err, 2);
            ::close(pipeFds[0]);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::execl(QUILLOW_CLI, QUILLOW_CLI, "--json", "--log", "log", "translit", "music",
                    nullptr);
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        std::string out;
        const auto readSome = [&](std::size_t limit) {
            char buffer[256];
            while (out.size() < limit) {
                const ssize_t n =
                    ::read(pipeFds[0], buffer, std::min(sizeof buffer, limit - out.size()));
                if (n <= 0) break;
                out.append(buffer, n);
            }
        };
        // A random amount read, then a random pause, then the signal.
        readSome(std::uniform_int_distribution<std::size_t>(0, 12000)(random));
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        ::kill(pid, signal);
        readSome(std::string::npos);
        ::close(pipeFds[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);

        // What the folder says was renamed: every name that is not an original.
        std::map<std::string, std::string> onDisk;
        const auto names = Names(root_ / "music");
        std::set<std::string> present(names.begin(), names.end());
        for (const std::string& name : originals) {
            if (present.count(name) == 0) onDisk[name] = "";
        }
        auto reported = RenamedRecords(out);
        std::map<std::string, std::string> reportedOld;
        for (const auto& [from, to] : reported) {
            EXPECT_EQ(present.count(to), 1u) << to;
            reportedOld[from] = "";
        }
        EXPECT_EQ(reportedOld, onDisk);
        EXPECT_EQ(RenamedRecords(ReadAll(root_ / "log")), reported);
        EXPECT_EQ(present.size(), originals.size());
        if (reported.size() < originals.size()) ++stoppedEarly;
        const std::string err = ReadAll(root_ / "stderr");
        EXPECT_EQ(err, "Прервано. Переименовано: " + std::to_string(reported.size()) +
                           ", без изменений: 0, с ошибкой: 0\n");
    }
    // The signals did land in the middle of the runs.
    EXPECT_GE(stoppedEarly, kTries / 2);
}

// Names and contents of a folder.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "/" : ReadAll(entry.path());
    }
    return contents;
}

// Two runs logged to one file, then undone: the folder is as it was, names
// that are not UTF-8 included; the dry run of the undo says the same and
// changes nothing.
TEST_F(CliTest, UndoPutsTheFolderBackByteForByte) {
    MakeFiles({{"ветер.mp3", "wind"},
               {"ф\xFF.mp3", "bytes"},
               {"01.mp3", Id3v2("Ария", "Ангел") + kAudio},
               {"02.mp3", Id3v2("Band", "Song") + kAudio},
               {"Band - Song.mp3/", ""},
               {"Шар.mp3", "1"},
               {"Щар.mp3", "2"}},
              root_ / "music");
    const auto before = Contents(root_ / "music");
    EXPECT_EQ(Run({"--log", "run.log", "translit", "music"}).status, 1);
    EXPECT_EQ(Run({"--log=run.log", "tags", "music"}).status, 1);
    EXPECT_EQ(Run({"-n", "--log", "run.log", "translit", "music"}).status,
              1);  // logged, renames nothing
    const auto renamed = Contents(root_ / "music");
    ASSERT_NE(renamed, before);

    const Result dry = Run({"-n", "-v", "undo", "run.log"});
    EXPECT_EQ(Contents(root_ / "music"), renamed);
    const Result undo = Run({"-v", "undo", "run.log"});
    EXPECT_EQ(Contents(root_ / "music"), before);
    EXPECT_EQ(undo.status, 0);
    EXPECT_EQ(undo.err, "");
    // Newest first: the tag run's renames, then the transliteration's.
    EXPECT_EQ(undo.out.rfind("Ария - Ангел.mp3 -> ", 0), 0u) << undo.out;
    EXPECT_EQ(dry.out, undo.out);
    EXPECT_EQ(dry.status, 0);
}

// What changed in the folder after the run is never overwritten: a new file
// with an old name stays, a file gone is told, the others go back.
TEST_F(CliTest, UndoRefusesWhatItWouldOverwrite) {
    MakeFiles({{"ветер.mp3", "wind"}, {"Шар.mp3", "ball"}, {"ёж.mp3", "hedgehog"}},
              root_ / "music");
    ASSERT_EQ(Run({"--log", "run.log", "translit", "music"}).status, 0);
    WriteFile(root_ / "music" / "ветер.mp3", "a new file");
    fs::remove(root_ / "music" / "Shar.mp3");

    const std::string err =
        "quillow-cli: Shar.mp3: файл не найден\n"
        "quillow-cli: yoj.mp3: имя «ёж.mp3» уже занято\n"
        "quillow-cli: veter.mp3: имя «ветер.mp3» уже занято\n";
    WriteFile(root_ / "music" / "ёж.mp3", "another new file");
    const auto changed = Contents(root_ / "music");
    for (const char* dryRun : {"-n", "--json"}) {
        SCOPED_TRACE(dryRun);
        const Result result = Run({dryRun, "undo", "run.log"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.substr(0, err.size()), err);
        EXPECT_EQ(Contents(root_ / "music"), changed);
    }
    ASSERT_TRUE(fs::remove(root_ / "music" / "ёж.mp3"));
    const Result result = Run({"-v", "undo", "run.log"});
    EXPECT_EQ(result.out, "yoj.mp3 -> ёж.mp3\n");
    EXPECT_EQ(result.status, 1);
    const std::map<std::string, std::string> expected = {
        {"veter.mp3", "wind"}, {"ветер.mp3", "a new file"}, {"ёж.mp3", "hedgehog"}};
    EXPECT_EQ(Contents(root_ / "music"), expected);
}

// kill -9 at any instant of a logged run: the log still tells every rename
// that happened, so the undo that follows restores every name; so does the
// journal, for an undo without the log (every other seed).
TEST_F(CliTest, UndoAfterKillAtAnyInstantRestoresEveryName) {
    constexpr int kFiles = 200;
    constexpr int kSeeds = 30;
    std::set<std::string> originals;
    for (int i = 0; i < kFiles; ++i) originals.insert("ж" + std::to_string(i) + ".mp3");
    const auto start = [&]() {
        fs::remove_all(root_ / "music");
        fs::create_directory(root_ / "music");
        fs::remove(root_ / "log");
        for (const std::string& name : originals) WriteFile(root_ / "music" / name, name);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(root_.c_str()) != 0) ::_exit(127);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(QUILLOW_CLI, QUILLOW_CLI, "--log", "log", "translit", "music", nullptr);
            ::_exit(127);
        }
        return pid;
    };
    const auto wait = [](pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    };
    // The instants spread over the renames: the log of a whole run sets the
    // range, each kill waits for the log to reach a random length, then a
    // random pause.
    ASSERT_EQ(wait(start()), 0);
    const auto whole = static_cast<long long>(fs::file_size(root_ / "log"));
    std::mt19937 random(20261213);
    int killedMidway = 0;
    for (int seed = 0; seed < kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        const bool byJournal = seed % 2 == 1;
        const fs::path journal = quillow::platform::StateFolder() + "/journal";
        fs::remove_all(journal);
        const pid_t pid = start();
        const long long reached = std::uniform_int_distribution<long long>(0, whole)(random);
        for (std::error_code error;;) {
            const auto size = fs::file_size(root_ / "log", error);
            if (!error && static_cast<long long>(size) >= reached) break;
            siginfo_t ended{};
            if (::waitid(P_PID, pid, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                ended.si_pid == pid)
                break;
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random)));
        ::kill(pid, SIGKILL);
        wait(pid);
        const auto after = Names(root_ / "music");
        if (std::set<std::string>(after.begin(), after.end()) != originals &&
            std::count_if(after.begin(), after.end(),
                          [&](const std::string& n) { return originals.count(n) != 0; }) > 0)
            ++killedMidway;
        // Killed before it opened its log (or wrote its journal), the run
        // renamed nothing.
        if (byJournal && fs::exists(journal) && !fs::is_empty(journal)) {
            const Result undo = Run({"undo", "music"});
            EXPECT_EQ(undo.status, 0) << undo.err;
        } else if (!byJournal && fs::exists(root_ / "log")) {
            const Result undo = Run({"undo", "log"});
            EXPECT_EQ(undo.status, 0) << undo.err;
        }
        const auto names = Names(root_ / "music");
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), originals);
        for (const std::string& name : originals) {
            if (fs::exists(root_ / "music" / name)) {
                EXPECT_EQ(ReadAll(root_ / "music" / name), name);
            }
        }
    }
    EXPECT_GE(killedMidway, kSeeds / 3);
}

// A log edited by hand or by another program never moves a file out of its
// folder or in from another: the whole log is refused, naming the line.
TEST_F(CliTest, UndoRefusesAForgedLog) {
    fs::create_directory(root_ / "victim");
    MakeFiles({{"b.mp3", "song"}, {"x.mp3", "x"}}, root_ / "music");
    WriteFile(root_ / "victim" / "config", "secret");
    const std::string folder = quillow::cli::JsonString(fs::canonical(root_ / "music").string());
    const auto record = [](const std::string& folderJson, const std::string& oldJson,
                           const std::string& newJson) {
        return "{\"old\": " + oldJson + ", \"new\": " + newJson +
               ", \"status\": \"renamed\", \"error\": null, \"folder\": " + folderJson + "}\n";
    };
    struct Forged {
        const char* what;
        std::string line;
        std::string reason;
    };
    const Forged cases[] = {
        {"old leaves the folder", record(folder, "\"../elsewhere/x.mp3\"", "\"x.mp3\""),
         "имя с разделителем папок «../elsewhere/x.mp3»"},
        {"new reaches another folder", record(folder, "\"../victim/config\"", "\"x.mp3\""),
         "имя с разделителем папок «../victim/config»"},
        {"empty old", record(folder, "\"\"", "\"x.mp3\""), "недопустимое имя «»"},
        {"dot", record(folder, "\".\"", "\"x.mp3\""), "недопустимое имя «.»"},
        {"dot dot", record(folder, "\"x.mp3\"", "\"..\""), "недопустимое имя «..»"},
        {"zero byte", record(folder, "\"y.mp3\\u0000z\"", "\"x.mp3\""),
         std::string("имя с разделителем папок «y.mp3") + '\0' + "z»"},
        {"relative folder", record("\"music\"", "\"y.mp3\"", "\"x.mp3\""),
         "папка «music» указана не полным путём"},
    };
    for (const Forged& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(root_ / "forged.log", record(folder, "\"a.mp3\"", "\"b.mp3\"") + c.line);
        const Result result = Run({"undo", "forged.log"});
        EXPECT_EQ(result.err, "quillow-cli: forged.log, строка 2: " + c.reason + "\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(Names(root_ / "music"), (std::vector<std::string>{"b.mp3", "x.mp3"}));
        EXPECT_EQ(Names(root_ / "victim"), (std::vector<std::string>{"config"}));
    }
}

// An undo run twice skips what is back already; an undo logged with --log
// can itself be undone; a file changed since its rename is left alone; a
// log whose last line was cut is undone up to that line.
TEST_F(CliTest, UndoTwiceCutLogsAndChangedFiles) {
    MakeFiles({{"ветер.mp3", "wind"}, {"Шар.mp3", "ball"}, {"ёж.mp3", "hedgehog"}},
              root_ / "music");
    const auto before = Contents(root_ / "music");
    ASSERT_EQ(Run({"--log", "run.log", "translit", "music"}).status, 0);
    const auto renamed = Contents(root_ / "music");
    const Result first = Run({"--log", "undo.log", "undo", "run.log"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(Contents(root_ / "music"), before);
    const Result second = Run({"--json", "undo", "run.log"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(Contents(root_ / "music"), before);
    EXPECT_NE(second.out.find("\"status\": \"unchanged\""), std::string::npos) << second.out;
    // The undo's own log puts the run's names back.
    EXPECT_EQ(Run({"undo", "undo.log"}).status, 0);
    EXPECT_EQ(Contents(root_ / "music"), renamed);

    // Written to since: its size differs from the log's.
    WriteFile(root_ / "music" / "yoj.mp3", "a hedgehog rewritten");
    const Result changed = Run({"undo", "run.log"});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.err,
              "quillow-cli: yoj.mp3: файл изменился после переименования и оставлен как есть\n");
    EXPECT_TRUE(fs::exists(root_ / "music" / "yoj.mp3"));
    EXPECT_TRUE(fs::exists(root_ / "music" / "ветер.mp3"));

    // The last record cut in the middle: noted, the rest undone.
    ASSERT_EQ(Run({"--log", "cut.log", "translit", "music"}).status, 0);
    std::string log = ReadAll(root_ / "cut.log");
    log.resize(log.size() - 20);
    WriteFile(root_ / "cut.log", log);
    const Result cut = Run({"undo", "cut.log"});
    EXPECT_EQ(cut.status, 0);
    EXPECT_NE(cut.err.find("quillow-cli: cut.log, строка "), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find(": запись обрезана и пропущена\n"), std::string::npos) << cut.err;
    EXPECT_TRUE(fs::exists(root_ / "music" / "ветер.mp3"));
}

// The folder is logged as its links lead: "link/.." is the folder holding
// the link's target, not the folder holding the link.
TEST_F(CliTest, LogNamesTheFolderTheLinksLeadTo) {
    fs::create_directories(root_ / "real" / "inner");
    fs::create_directory_symlink(root_ / "real" / "inner", root_ / "music" / "link");
    WriteFile(root_ / "real" / "ветер.mp3", "wind");
    WriteFile(root_ / "music" / "ветер.mp3", "another");
    ASSERT_EQ(Run({"--log", "run.log", "translit", "music/link/.."}).status, 0);
    EXPECT_TRUE(fs::exists(root_ / "real" / "veter.mp3"));
    const auto record = quillow::cli::ParseFlatObject(ReadAll(root_ / "run.log").substr(
        0, ReadAll(root_ / "run.log").find('\n')));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at("folder"), fs::canonical(root_ / "real").string());
    EXPECT_EQ(Run({"undo", "run.log"}).status, 0);
    EXPECT_TRUE(fs::exists(root_ / "real" / "ветер.mp3"));
    EXPECT_EQ(ReadAll(root_ / "music" / "ветер.mp3"), "another");
}

TEST_F(CliTest, UndoRefusesALogItDidNotWrite) {
    WriteFile(
        root_ / "bad.log",
        "{\"old\": \"a.mp3\", \"new\": \"b.mp3\", \"status\": \"renamed\", \"error\": null}\n");
    const Result result = Run({"undo", "bad.log"});
    EXPECT_EQ(result.err,
              "quillow-cli: bad.log, строка 1: это не запись журнала quillow-cli --log\n");
    EXPECT_EQ(result.status, 2);
}

// A rename the log records as failed with "left_under" (its file waited
// under its recovery name, for the next run to finish) is taken back once
// the file is at its new name.
TEST_F(CliTest, UndoOfALogTakesBackARenameThatWaitedUnderItsRecoveryName) {
    MakeFiles({{"b.mp3", "a song"}}, root_ / "music");
    struct stat st {};
    ASSERT_EQ(::lstat((root_ / "music" / "b.mp3").c_str(), &st), 0);
    const std::string stamp = ", \"size\": 6, \"mtime\": " +
                              std::to_string(st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec) + "}";
    const std::string folder =
        ", \"folder\": " + quillow::cli::JsonString(fs::canonical(root_ / "music").string());
    WriteFile(root_ / "run.log",
              "{\"old\": \"a.mp3\", \"new\": \"b.mp3\", \"status\": \"pending\", \"error\": null" +
                  folder + stamp + "\n" +
                  "{\"old\": \"a.mp3\", \"new\": \"b.mp3\", \"status\": \"failed\", \"error\": "
                  "\"файл занят другой программой\"" + folder +
                  ", \"left_under\": \"b.mp3.quillow-rename-0123abcd\"" + stamp + "\n");
    const Result undo = Run({"-v", "undo", "run.log"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.err, "");
    EXPECT_EQ(undo.out, "b.mp3 -> a.mp3\n");
    EXPECT_EQ(Names(root_ / "music"), std::vector<std::string>{"a.mp3"});
}

// --- The undo of any journaled run ------------------------------------------

// The folder's runs as the journal keeps them, newest first.
std::vector<quillow::JournaledRun> RunsOf(const fs::path& folder) {
    return quillow::ListJournaledRuns(fs::canonical(folder).string(),
                                      quillow::platform::StateFolder())
        .runs;
}

// The list of runs, as a table and as JSON lines: each run's id, start,
// action, the files it renamed and those still at its names, its state.
TEST_F(CliTest, UndoListsTheFoldersRunsNewestFirst) {
    Result empty = Run({"undo", "--list", "music"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "quillow-cli: в журнале Quillow нет запусков в этой папке\n");

    MakeFiles({{"ёж.mp3", "hedgehog"}, {"дом.mp3", "house"}}, root_ / "music");
    ASSERT_EQ(Run({"translit", "music"}).status, 0);
    MakeFiles({{"кот.mp3", "cat"}}, root_ / "music");
    ASSERT_EQ(Run({"translit", "music"}).status, 0);
    ASSERT_EQ(Run({"undo", "music"}).status, 0);
    fs::rename(root_ / "music" / "dom.mp3", root_ / "music" / "house.mp3");
    const auto runs = RunsOf(root_ / "music");
    ASSERT_EQ(runs.size(), 3u);
    const auto started = [&](std::size_t i) {
        return quillow::frontend::StartedText(runs[i].startedNs);
    };

    const Result list = Run({"undo", "--list", "music"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.out,
              "№  Код       Начат                Действие        Переименовано  На новых именах  "
              "Состояние\n"
              "1  " + runs[0].id + "  " + started(0) + "  отмена          1              1"
              "                отменяет " + runs[1].id + "\n"
              "2  " + runs[1].id + "  " + started(1) + "  транслитерация  1              0"
              "                отменён (" + runs[0].id + ")\n"
              "3  " + runs[2].id + "  " + started(2) + "  транслитерация  2              1\n");
    const Result json = Run({"--json", "undo", "--list", "music"});
    EXPECT_EQ(json.status, 0);
    std::istringstream lines(json.out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "{\"position\": 1, \"id\": \"" + runs[0].id + "\", \"started\": \"" + started(0) +
                        "\", \"started_ns\": " + std::to_string(runs[0].startedNs) +
                        ", \"action\": \"undo\", \"renamed\": 1, \"taken_back\": 0, "
                        "\"at_new_names\": 1, \"going\": false, \"interrupted\": false, "
                        "\"undoes\": [\"" + runs[1].id + "\"], \"undone_by\": []}");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_NE(line.find("\"action\": \"translit\", \"renamed\": 1, \"taken_back\": 1, "
                        "\"at_new_names\": 0"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("\"undone_by\": [\"" + runs[0].id + "\"]"), std::string::npos) << line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_FALSE(std::getline(lines, line));

    const Result notAFolder = Run({"undo", "--list", "run.log"});
    EXPECT_EQ(notAFolder.status, 2);
    EXPECT_EQ(notAFolder.err, "quillow-cli: run.log: это не папка\n");
}

namespace {

// Three runs over "music": the second renames "ёлка.mp3", which the third
// names from its tags; the first renames another file. Their ids, oldest first.
std::vector<std::string> ThreeRunsWithOverlap(
    const fs::path& music, const std::function<Result(std::vector<std::string>)>& run) {
    WriteFile(music / "ёж.mp3", "hedgehog");
    EXPECT_EQ(run({"translit", "music"}).status, 0);
    WriteFile(music / "ёлка.mp3", Id3v2("Ария", "Ангел") + kAudio);
    EXPECT_EQ(run({"translit", "music"}).status, 0);
    EXPECT_EQ(run({"--tag-version", "2", "tags", "music"}).status, 0);
    std::vector<std::string> ids;
    for (const auto& r : RunsOf(music)) ids.insert(ids.begin(), r.id);
    return ids;
}

}  // namespace

// Undoing run 2 of 3: without an overlap only its own files go back; when
// the third renamed its file again, the undo says so and, off a terminal,
// goes on only with --yes, taking the third back first. The dry run tells
// exactly that and changes nothing.
TEST_F(CliTest, UndoOfARunThatALaterRunChanged) {
    const auto run = [this](std::vector<std::string> args) { return Run(args); };
    const std::vector<std::string> ids = ThreeRunsWithOverlap(root_ / "music", run);
    ASSERT_EQ(ids.size(), 3u);
    const std::vector<std::string> renamed = {"yoj.mp3", "Ария - Ангел.mp3"};
    ASSERT_EQ(Names(root_ / "music"), renamed);
    const std::string said = "quillow-cli: файлы запуска " + ids[1] +
                             " потом переименовали более поздние запуски: " + ids[2] +
                             "; сначала будут отменены они, начиная с последнего\n";

    const Result refused = Run({"undo", "--run", ids[1], "music"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, said +
                               "quillow-cli: без терминала отмену более поздних запусков "
                               "подтверждает параметр --yes; ничего не отменено\n");
    EXPECT_EQ(Names(root_ / "music"), renamed);

    const Result dry = Run({"-n", "-v", "undo", "--run", ids[1], "music"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(Names(root_ / "music"), renamed);
    const Result undo = Run({"-v", "--yes", "undo", "--run", ids[1], "music"});
    EXPECT_EQ(undo.status, 0);
    EXPECT_EQ(undo.err, said);
    EXPECT_EQ(undo.out, "Ария - Ангел.mp3 -> yolka.mp3\nyolka.mp3 -> ёлка.mp3\n");
    EXPECT_EQ(dry.out, undo.out);
    EXPECT_EQ(Names(root_ / "music"), (std::vector<std::string>{"yoj.mp3", "ёлка.mp3"}));

    // Undone: nothing more to do, by id or by the folder's last run.
    const Result again = Run({"undo", "--run", ids[1], "music"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err.rfind("quillow-cli: нечего отменять: запуск " + ids[1] + " уже отменён (", 0),
              0u)
        << again.err;
    // Without an overlap: the first run alone.
    const Result first = Run({"-v", "undo", "--run", ids[0], "music"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, "yoj.mp3 -> ёж.mp3\n");
    EXPECT_EQ(Names(root_ / "music"), (std::vector<std::string>{"ёж.mp3", "ёлка.mp3"}));

    const Result unknown = Run({"undo", "--run", "0123abcd", "music"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "quillow-cli: в журнале Quillow нет запуска 0123abcd в этой папке\n");
    for (const char* bad : {"0", "x", "123456789", "ABCDEF01"}) {
        const Result usage = Run({"undo", "--run", bad, "music"});
        EXPECT_EQ(usage.status, 2) << bad;
        EXPECT_EQ(usage.err.rfind("quillow-cli: недопустимое значение --run «" + std::string(bad) +
                                      "»: нужен код запуска (undo --list) или его номер в списке\n",
                                  0),
                  0u)
            << usage.err;
    }
    EXPECT_EQ(Run({"--yes", "translit", "music"}).err,
              "quillow-cli: параметр --yes относится только к undo\n" + kUsageHint);
}

// A position in the list is taken on a terminal only, after the run it
// stands for is shown and confirmed; the question about later runs is asked
// there too. Off a terminal a position is refused, naming the run it means.
TEST_F(CliTest, UndoPositionsOnATerminal) {
    const auto run = [this](std::vector<std::string> args) { return Run(args); };
    const std::vector<std::string> ids = ThreeRunsWithOverlap(root_ / "music", run);
    ASSERT_EQ(ids.size(), 3u);
    const std::vector<std::string> renamed = {"yoj.mp3", "Ария - Ангел.mp3"};

    const Result piped = Run({"undo", "--run", "2", "music"});
    EXPECT_EQ(piped.status, 2);
    EXPECT_EQ(piped.err, "quillow-cli: номер в списке (2) принимается только в терминале; укажите "
                         "код запуска (сейчас это " + ids[1] + ")\n");
    EXPECT_EQ(Names(root_ / "music"), renamed);

    const auto runs = RunsOf(root_ / "music");
    const std::string shown =
        "№ 2 — запуск " + ids[1] + ": транслитерация, начат " +
        quillow::frontend::StartedText(runs[1].startedNs) +
        ", переименовано: 1, на новых именах: 0\r\nОтменить этот запуск? (д — да, Enter — нет): ";
    // Not confirmed: nothing moves.
    auto [declined, declinedShown] = OnTerminal({"undo", "--run", "2", "music"}, "\n", true);
    EXPECT_EQ(declined, 2);
    EXPECT_NE(declinedShown.find(shown), std::string::npos) << declinedShown;
    EXPECT_NE(declinedShown.find("quillow-cli: ничего не отменено"), std::string::npos)
        << declinedShown;
    EXPECT_EQ(Names(root_ / "music"), renamed);
    // Confirmed, and the later run confirmed too.
    auto [status, confirmed] = OnTerminal({"undo", "--run", "2", "music"}, "д\nд\n", true);
    EXPECT_EQ(status, 0) << confirmed;
    EXPECT_NE(confirmed.find(shown), std::string::npos) << confirmed;
    EXPECT_NE(confirmed.find("потом переименовали более поздние запуски: " + ids[2]),
              std::string::npos)
        << confirmed;
    EXPECT_NE(confirmed.find("Отменить эти запуски? (д — да, Enter — нет): "), std::string::npos)
        << confirmed;
    EXPECT_EQ(Names(root_ / "music"), (std::vector<std::string>{"yoj.mp3", "ёлка.mp3"}));

    auto [beyond, beyondShown] = OnTerminal({"undo", "--run", "9", "music"}, "", true);
    EXPECT_EQ(beyond, 2);
    EXPECT_NE(beyondShown.find("в журнале Quillow нет запуска № 9 в этой папке (запусков: 4)"),
              std::string::npos)
        << beyondShown;
}

// A run file of the journal given as the log: taken back in the folder its
// record names; one that breaks the format (names that would leave the
// folder, a zero byte, lines no run writes) is refused with its file and
// line, and nothing moves.
TEST_F(CliTest, UndoOfARunFileAndOfAForgedOne) {
    MakeFiles({{"ёж.mp3", "hedgehog"}}, root_ / "music");
    ASSERT_EQ(Run({"translit", "music"}).status, 0);
    const auto runs = RunsOf(root_ / "music");
    ASSERT_EQ(runs.size(), 1u);
    std::string runFile;
    for (const auto& entry : fs::directory_iterator(quillow::platform::StateFolder() + "/journal")) {
        if (entry.path().string().find(runs[0].id) != std::string::npos) runFile = entry.path().string();
    }
    ASSERT_FALSE(runFile.empty());
    const std::string original = ReadAll(runFile);
    // A copy elsewhere names the same run.
    WriteFile(root_ / "copy.run", original);
    const Result undo = Run({"-v", "undo", "copy.run"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, "yoj.mp3 -> ёж.mp3\n");
    EXPECT_EQ(Names(root_ / "music"), std::vector<std::string>{"ёж.mp3"});

    MakeFiles({{"x.mp3", "x"}}, root_ / "music");
    fs::create_directory(root_ / "victim");
    WriteFile(root_ / "victim" / "config", "secret");
    // The header and the folder line of the run, then the forged lines.
    const std::string head = original.substr(0, original.find("\nR ") + 1);
    struct Forged {
        const char* what;
        std::string lines;
        std::size_t line;
        std::string reason;
    };
    const Forged cases[] = {
        {"old name leaves the folder", "R 0 ../victim/config = x.mp3 6 1\n", 3,
         "недопустимое прежнее имя"},
        {"new name is absolute", "R 0 x.mp3 = /tmp/x 1 1\n", 3, "недопустимое новое имя"},
        {"a zero byte", "R 0 x.mp3 = y%00z 1 1\n", 3, "недопустимое новое имя"},
        {"dot dot", "R 0 x.mp3 = .. 1 1\n", 3, "недопустимое новое имя"},
        {"a line no run writes", "R 0 x.mp3 = y.mp3 1 1\nZ 0\n", 4, "неизвестная строка"},
        {"a mark of no step", "D 3\n", 3, "отметка шага, которого нет"},
        {"a line longer than any", "R 0 x.mp3 = " + std::string(5000, 'y') + " 1 1\n", 3,
         "строка длиннее любой строки журнала"},
    };
    for (const Forged& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(root_ / "forged.run", head + c.lines);
        const Result result = Run({"undo", "forged.run"});
        EXPECT_EQ(result.err, "quillow-cli: журнал forged.run, строка " + std::to_string(c.line) +
                                  ": " + c.reason +
                                  "; запись не принята, по этому журналу ничего не сделано\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(Names(root_ / "music"), (std::vector<std::string>{"x.mp3", "ёж.mp3"}));
        EXPECT_EQ(Names(root_ / "victim"), std::vector<std::string>{"config"});
    }
}

// An interrupted run whose file waits under its recovery name: the undo
// finishes it first, as a run would, then takes the run back; a file that
// changed since is left, named with its state, and the undo fails.
TEST_F(CliTest, UndoOfAnInterruptedRun) {
    using namespace quillow::platform;
    const std::string music = fs::canonical(root_ / "music").string();
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed since" : "as the run left it");
        fs::remove_all(root_ / "music");
        fs::create_directory(root_ / "music");
        const std::string token = changed ? "0badc0de" : "0badf00d";
        const std::string waiting = RecoveryName("veter.mp3", token);
        WriteFile(root_ / "music" / waiting, "wind");
        const std::optional<FileStamp> stamp = StampOf(music + "/" + waiting);
        ASSERT_TRUE(stamp);
        quillow::test::WriteRunFile(music, token,
                                    "R 0 ветер.mp3 = veter.mp3 " + std::to_string(stamp->size) +
                                        " " + std::to_string(stamp->modifiedNs) + "\n");
        if (changed) WriteFile(root_ / "music" / waiting, "a new wind");
        const Result undo = Run({"-v", "undo", "--run", token, "music"});
        if (!changed) {
            EXPECT_EQ(undo.status, 0) << undo.err;
            EXPECT_EQ(undo.err,
                      "quillow-cli: " + waiting + ": прерванное переименование завершено: «veter.mp3»\n");
            EXPECT_EQ(undo.out, "veter.mp3 -> ветер.mp3\n");
            EXPECT_EQ(Names(root_ / "music"), std::vector<std::string>{"ветер.mp3"});
            continue;
        }
        EXPECT_EQ(undo.status, 1);
        EXPECT_EQ(undo.err, "quillow-cli: " + waiting +
                                ": файл изменился после прерванного переименования и оставлен как "
                                "есть\n");
        EXPECT_EQ(undo.out, "");
        EXPECT_EQ(Names(root_ / "music"), std::vector<std::string>{waiting});
    }
}

}  // namespace
