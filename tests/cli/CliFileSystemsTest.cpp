// The dry run against the real run on case-insensitive file systems mounted
// through FUSE in the test's own folder (exFAT: letter case folded, Windows
// characters refused; NTFS with ignore_case: letter case folded, every
// character taken). Skipped, with the reason, where the machine cannot
// mount them.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FuseImages.h"
#include "support/TagBuilder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Returns the command's exit status, or -1 when the pipe cannot be opened or the shell did not
// exit normally. Standard error is folded into `output`, so a failing tool's own message can
// become the skip reason. `timeout` ends a tool that hangs and then yields 124.
int Shell(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    // Reads to the end before pclose, so a talkative child cannot block on a full pipe.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Quotes for the shell: spaces and "$" stay literal, but the text itself must hold no apostrophe,
// which would end the quoting.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// One file system under test. Mount() looks for each of `tools`, then runs `make` and `mount`
// after Filled() has put the paths in.
struct Image {
    const char* name;
    std::vector<std::string> tools;
    std::string make;   // %I: the image
    std::string mount;  // %I: the image or its loop device, %M: the mount point
    bool loop;          // exfat-fuse wants a block device
};

// Puts quoted paths in place of the marks: "mkntfs -F -Q -q %I" with /tmp/a/image gives "mkntfs -F
// -Q -q '/tmp/a/image'". Each search starts again from the beginning, so a path must not contain
// its own mark, or the loop would not end.
std::string Filled(std::string text, const std::string& image, const std::string& mountPoint) {
    for (std::size_t at; (at = text.find("%I")) != std::string::npos;)
        text.replace(at, 2, Quoted(image));
    for (std::size_t at; (at = text.find("%M")) != std::string::npos;)
        text.replace(at, 2, Quoted(mountPoint));
    return text;
}

// The names also become test name suffixes, and DryRunAndRealRunAgree compares with "exFAT" to
// expect refused names; rename an entry in both places.
const Image kImages[] = {
    {"exFAT",
     {"mkfs.exfat", "mount.exfat-fuse", "losetup", "fusermount"},
     "mkfs.exfat %I",
     "mount.exfat-fuse %I %M",
     true},
    {"NTFS",
     {"mkntfs", "lowntfs-3g", "fusermount"},
     "mkntfs -F -Q -q %I",
     "lowntfs-3g -o ignore_case %I %M",
     false},
};

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

Outcome RunCli(const std::vector<std::string>& args) {
    std::string command = "LC_ALL=C.UTF-8 " + Quoted(QUILLOW_CLI);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    Outcome outcome;
    std::string errPath = (fs::temp_directory_path() / "quillow-cli-err-XXXXXX").string();
    const int errFd = ::mkstemp(errPath.data());
    FILE* pipe = ::popen((command + " 2>" + errPath + " </dev/null").c_str(), "r");
    char buffer[512];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        outcome.out.append(buffer, got);
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath, std::ios::binary);
    std::ostringstream text;
    text << err.rdbuf();
    outcome.err = text.str();
    ::close(errFd);
    ::unlink(errPath.c_str());
    return outcome;
}

// The mark goes together with its leading comma: `"error": null, "dry_run": true}` becomes
// `"error": null}`, as the real run writes it.
std::string WithoutDryRunMark(std::string lines) {
    const std::string mark = ", \"dry_run\": true";
    for (std::size_t at; (at = lines.find(mark)) != std::string::npos;)
        lines.erase(at, mark.size());
    return lines;
}

std::string Id3v2(const std::string& artist, const std::string& title) {
    // UTF-8 text frames (ID3v2.4, encoding 3).
    return tagbytes::ArtistTitleV2(artist, title, 4, '\x03') + std::string(200, 'U');
}

// GoogleTest finds this through the argument's namespace; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const Image& image, std::ostream* out) { *out << image.name; }

// Each test gets its own folder, image and mount. What was acquired is recorded in the members as
// Mount() goes, because TearDown() also runs after a skip or a failed SetUp() and must release
// exactly that much.
class CliFileSystems : public ::testing::TestWithParam<Image> {
protected:
    void SetUp() override {
        const Image& image = GetParam();
        std::string pattern = (fs::temp_directory_path() / "quillow-fs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        const std::string reason = Mount(image);
        if (!reason.empty()) QUILLOW_FUSE_MISSING(image.name << " not available: " << reason);
    }
    // Releases in the reverse order of Mount(): the file system, then its loop device, then the
    // folder with the image. Deleting first would reach into the mounted file system.
    void TearDown() override {
        std::string output;
        if (mounted_ && Shell("fusermount -u " + Quoted(mountPoint_), output) != 0) {
            // A lazy unmount detaches the folder even while something still uses it.
            Shell("umount -l " + Quoted(mountPoint_), output);
        }
        if (!device_.empty()) Shell("losetup -d " + Quoted(device_), output);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Returns an empty string once mounted, otherwise the reason for skipping.
    std::string Mount(const Image& image) {
        if (::geteuid() != 0) return "mounting a FUSE file system here needs root";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no usable /dev/fuse";
        std::string output;
        for (const std::string& tool : image.tools) {
            // `command` is a shell builtin, which `timeout` cannot start by itself, hence the
            // inner sh.
            if (Shell("sh -c " + Quoted("command -v " + tool), output) != 0)
                return tool + " is not installed";
        }
        const std::string file = root_ / "image";
        mountPoint_ = root_ / "mnt";
        fs::create_directory(mountPoint_);
        if (Shell("truncate -s 32M " + Quoted(file), output) != 0)
            return "cannot create the image: " + output;
        if (Shell(Filled(image.make, file, mountPoint_), output) != 0)
            return "cannot format: " + output;
        std::string source = file;
        if (image.loop) {
            if (Shell("losetup -f --show " + Quoted(file), output) != 0)
                return "no loop device: " + output;
            // losetup prints the device and a newline: "/dev/loop0\n" gives "/dev/loop0". It is
            // kept before mounting, so that a failed mount still detaches it.
            device_ = source = output.substr(0, output.find('\n'));
        }
        if (Shell(Filled(image.mount, source, mountPoint_), output) != 0)
            return "cannot mount: " + output;
        mounted_ = true;
        return {};
    }

    fs::path root_;
    std::string mountPoint_;
    std::string device_;
    bool mounted_ = false;
};

// Case collisions with names already there and within the batch, and (by
// tags) names holding characters that exFAT refuses: the dry run reports
// exactly what the real run then does, file by file.
TEST_P(CliFileSystems, DryRunAndRealRunAgree) {
    // The last of `args` must be the mode: it also names the scenario's folder, and the folder's
    // path is appended after it.
    struct Scenario {
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
    };
    // Two collisions come from each scenario: "Шар" and "Юг" meet "shar" and "YUG"; "Band - Song"
    // meets "BAND - SONG", and "a - b" meets "A - B". Whichever file of a tag pair is renamed
    // first, the other one fails.
    const Scenario scenarios[] = {
        {{{"shar.mp3", "1"},
          {"Шар.mp3", "2"},
          {"YUG.mp3", "3"},
          {"Юг.mp3", "4"},
          {"ветер.mp3", "5"},
          {"Ветер2.mp3", "6"},
          {"ВЕТЕР2.MP3.mp3", "7"},
          {"Щука.mp3", "8"}},
         {"--json", "translit"}},
        {{{"01.mp3", Id3v2("Хор", "\"Весна\"")},
          {"02.mp3", Id3v2("Band", "Song")},
          {"03.mp3", Id3v2("BAND", "SONG")},
          {"04.mp3", Id3v2("Who", "What?")},
          {"05.mp3", Id3v2("A", "B: C")},
          {"06.mp3", Id3v2("a", "b")},
          {"07.mp3", Id3v2("A", "B")},
          {"08.mp3", Id3v2("Star", "*")}},
         {"--json", "--tag-version", "2", "tags"}},
    };
    int caseCollisions = 0;
    int refusedNames = 0;
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.args.back());
        const fs::path folder = fs::path(mountPoint_) / scenario.args.back();
        ASSERT_TRUE(fs::create_directory(folder));
        for (const auto& [name, bytes] : scenario.files)
            std::ofstream(folder / name, std::ios::binary) << bytes;
        std::vector<std::string> args = scenario.args;
        args.push_back(folder.string());
        std::vector<std::string> dryArgs = args;
        dryArgs.insert(dryArgs.begin(), "-n");
        // The dry run must come first: both use the same folder, and the real run changes its
        // names.
        const Outcome dry = RunCli(dryArgs);
        const Outcome real = RunCli(args);
        EXPECT_EQ(WithoutDryRunMark(dry.out), real.out);
        // Cuts off the summary that only the dry run adds. Without one, rfind gives npos and the
        // whole text is compared.
        EXPECT_EQ(dry.err.substr(0, dry.err.rfind("Пробный")), real.err);
        EXPECT_EQ(dry.status, real.status);
        // Status 1 means that some file failed, which the collisions ensure on both file systems.
        EXPECT_EQ(real.status, 1);
        for (std::size_t at = 0; (at = real.out.find("уже занято", at)) != std::string::npos; ++at)
            ++caseCollisions;
        for (std::size_t at = 0; (at = real.out.find("недопустимо", at)) != std::string::npos; ++at)
            ++refusedNames;
    }
    // The folders did hold what the file system decides differently.
    EXPECT_GE(caseCollisions, 3);
    if (std::string(GetParam().name) == "exFAT") {
        // The four are 01 (quotation marks), 04 (question mark), 05 (colon) and 08 (asterisk).
        EXPECT_EQ(refusedNames, 4);
    }
}

// The name options on the image: "-" for what it refuses, equal tags
// numbered (case-folded names count as taken), a name from one part, a long
// Cyrillic title that fits in UTF-16 units; the dry run reports what the
// real run then does, and every file is renamed.
TEST_P(CliFileSystems, NameOptionsDryRunAndRealRunAgree) {
    const bool exfat = std::string(GetParam().name) == "exFAT";
    std::string longTitle;
    for (int i = 0; i < 130; ++i) longTitle += "Ж";  // 260 bytes
    const std::vector<std::pair<std::string, std::string>> files = {
        {"01.mp3", Id3v2("AC/DC", "Thunderstruck")},
        {"02.mp3", Id3v2("Who", "What?")},
        {"03.mp3", Id3v2("Сплин", "Романс")},
        {"04.mp3", Id3v2("СПЛИН", "РОМАНС")},
        {"05.mp3", Id3v2("Сплин", "Романс")},
        {"06.mp3", Id3v2("", "Интро")},
        {"07.mp3", Id3v2("Сплин", "")},
        {"08.mp3", Id3v2("Ария", longTitle)},
    };
    const fs::path folder = fs::path(mountPoint_) / "music";
    ASSERT_TRUE(fs::create_directory(folder));
    for (const auto& [name, bytes] : files) std::ofstream(folder / name, std::ios::binary) << bytes;
    const std::vector<std::string> args = {"--json",   "--replace",    "--shorten",
                                           "--number", "--skip-empty", "--tag-version",
                                           "2",        "tags",         folder.string()};
    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin(), "-n");
    const Outcome dry = RunCli(dryArgs);
    const Outcome real = RunCli(args);
    EXPECT_EQ(WithoutDryRunMark(dry.out), real.out);
    EXPECT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(dry.status, 0) << dry.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // The reader takes 249 bytes of the title: 124 letters, 263 bytes and
    // 135 UTF-16 units in all, which exFAT takes and ntfs-3g (255 bytes at
    // most) does not: cut to 120 letters there.
    std::string kept;
    for (int i = 0; i < (exfat ? 124 : 120); ++i) kept += "Ж";
    std::vector<std::string> expected = {
        "AC-DC - Thunderstruck.mp3", exfat ? "Who - What-.mp3" : "Who - What?.mp3",
        "Ария - " + kept + ".mp3",   "Интро.mp3",
        "СПЛИН - РОМАНС (2).mp3",    "Сплин - Романс (3).mp3",
        "Сплин - Романс.mp3",        "Сплин.mp3"};
    std::sort(expected.begin(), expected.end());
    // lowntfs-3g with ignore_case lists names in lower case: looked up there.
    EXPECT_EQ(names.size(), expected.size());
    for (const std::string& name : expected) EXPECT_TRUE(fs::exists(folder / name)) << name;
    if (exfat) {
        EXPECT_EQ(names, expected);
    }
    EXPECT_NE(real.out.find("\"changes\": [\"number\"]"), std::string::npos) << real.out;
}

// One run renames 1,500 files while other runs over the same folder are
// started one after another (runs over another extension, which would only
// recover): the others find the folder busy, or run before or after it;
// every song is there once, under its new name, and the renaming run
// reports success truly.
void RenameWhileOthersStart(const std::string& folder, const char* fileSystem) {
    constexpr int kFiles = 1500;
    ASSERT_TRUE(fs::create_directory(folder));
    for (int i = 0; i < kFiles; ++i) {
        // Counting from 1000 gives every name four digits, Шар1000 to Шар2499; the text ties each
        // song to its number after the renaming.
        std::ofstream(folder + "/Шар" + std::to_string(1000 + i) + ".mp3", std::ios::binary)
            << "song " << i;
    }
    const pid_t renaming = ::fork();
    ASSERT_GE(renaming, 0);
    // The child waits for the folder if one of the other runs holds it, instead of leaving with
    // status 3. Should exec fail, _exit(127) keeps the child from going on with the tests, and the
    // parent sees the status.
    if (renaming == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::execl(QUILLOW_CLI, QUILLOW_CLI, "--wait", "translit", folder.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int others = 0;
    int busy = 0;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the renaming run is alive; the call that ends the loop
    // also fills `status`.
    while (::waitpid(renaming, &status, WNOHANG) == 0) {
        const Outcome other = RunCli({"--ext", "xyz", "translit", folder});
        ++others;
        if (other.status == 3) {
            ++busy;
        } else {
            EXPECT_EQ(other.status, 0) << other.err;
            EXPECT_EQ(other.err, "quillow-cli: ни один файл не подходит под «*.xyz»\n");
        }
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int lost = 0;
    for (int i = 0; i < kFiles; ++i) {
        std::ifstream in(folder + "/Shar" + std::to_string(1000 + i) + ".mp3", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A missing file reads as empty, so it counts as lost just as one with another song's text
        // does.
        if (text.str() != "song " + std::to_string(i)) ++lost;
    }
    EXPECT_EQ(lost, 0);
    // Catches what the loop by name cannot see: extra entries, such as an old or temporary name
    // left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), kFiles);
    std::printf("[ stream   ] %s: %d files renamed by one run while %d others started (%d found "
                "the folder busy); %d lost\n",
                fileSystem, kFiles, others, busy, lost);
}

TEST_P(CliFileSystems, OneRenamingRunAndAStreamOfOthers) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer pass runs the stream on ext4 only (time)";
#endif
    RenameWhileOthersStart(mountPoint_ + "/stream", GetParam().name);
}

TEST(CliExt4, OneRenamingRunAndAStreamOfOthers) {
    const quillow::test::TempFolder root;
    RenameWhileOthersStart(root / "stream", "ext4");
}

INSTANTIATE_TEST_SUITE_P(Fuse, CliFileSystems, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<Image>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
