// What an installation carries besides the programs, as the tree and the
// build hold it: the manual pages read as they are, with the project's
// version, and the completions offer every option, the values --help names
// and the extension of every container the tag readers know; bash's run in
// bash with bash-completion, as Tab runs them.
#include <sys/wait.h>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.insert(word);
    return words;
}

// The text between `open` (after `after`) and the next `close`.
std::string Between(const std::string& text, const std::string& after, const std::string& open,
                    char close) {
    const auto at = text.find(after);
    if (at == std::string::npos) return {};
    const auto start = text.find(open, at);
    if (start == std::string::npos) return {};
    const auto end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

// What a program writes on standard output (its standard error goes to
// /dev/null), or "<exit N>" when it ends otherwise than with 0.
std::string Output(const std::vector<std::string>& args) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "<no pipe>";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
        (void)quiet;
        std::vector<char*> argv;
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0;) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "<exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ">";
    }
    return out;
}

const fs::path kBuiltCompletions = fs::path(QUILLOW_BINARY_DIR) / "cli" / "completion";
constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

// What bash offers for `line` (completing its last word, "" after a final
// space): the built completion run by bash with bash-completion, the built
// quillow-cli first on the PATH and `environment` set (NAME=VALUE). The
// words are split as bash splits them, "=" a word of its own.
std::set<std::string> BashOffers(const std::string& line,
                                 const std::vector<std::string>& environment = {}) {
    // As typed: a backslash or quotes keep a space (or "=") in the word.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == 0 && c == ' ') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        if (quote == 0 && c == '=') {
            if (inWord) words.push_back(word);
            words.push_back("=");
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        word += c;
        if (c == '\\' && quote == 0 && i + 1 < line.size()) {
            word += line[++i];
        } else if (c == quote) {
            quote = 0;
        } else if (quote == 0 && (c == '\'' || c == '"')) {
            quote = c;
        }
    }
    if (inWord) words.push_back(word);
    if (line.empty() || line.back() == ' ' || line.back() == '=') words.push_back("");
    std::vector<std::string> args = {
        "env", "PATH=" + fs::path(QUILLOW_CLI).parent_path().string() + ":" + std::getenv("PATH")};
    args.insert(args.end(), environment.begin(), environment.end());
    args.insert(args.end(), {"bash", "--norc", "--noprofile", "-c", R"(
        . "$1" || exit 3
        . "$2" || exit 4
        COMP_LINE=$3
        COMP_POINT=${#COMP_LINE}
        shift 3
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _quillow_cli quillow-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf '%s\n' "${COMPREPLY[@]}")", "bash", kBashCompletion,
        (kBuiltCompletions / "quillow-cli").string(), line});
    args.insert(args.end(), words.begin(), words.end());
    std::set<std::string> offered;
    std::istringstream out(Output(args));
    for (std::string word; std::getline(out, word);) {
        if (!word.empty()) offered.insert(word);
    }
    return offered;
}

// Whether a spec of _arguments names the option: '--ext=[…', '(…)--audio[…'
// or {-n,--dry-run}'[…'.
bool ZshSpecifies(const std::string& zsh, const std::string& name) {
    for (std::size_t at = zsh.find(name); at != std::string::npos; at = zsh.find(name, at + 1)) {
        const char before = at == 0 ? ' ' : zsh[at - 1];
        const char after = at + name.size() < zsh.size() ? zsh[at + name.size()] : ' ';
        if (std::string_view("'{,)").find(before) != std::string_view::npos &&
            std::string_view("[=,}").find(after) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The options --help names, each with the values it lists ("ask|1|2"), if any.
std::map<std::string, std::set<std::string>> HelpOptions() {
    std::map<std::string, std::set<std::string>> options;
    std::istringstream help(Output({QUILLOW_CLI, "--help"}));
    for (std::string line; std::getline(help, line);) {
        // The usage lines name the options of a mode's own form too.
        if (line.rfind("  quillow-cli ", 0) == 0) {
            std::istringstream words(line);
            for (std::string word; words >> word;) {
                if (word[0] == '[') word.erase(0, 1);
                if (word.rfind("--", 0) == 0 && word.size() > 2) options[word];
            }
            continue;
        }
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word.back() == ',') word.pop_back();
            if (word.size() < 2 || word[0] != '-') break;
            std::set<std::string> values;
            std::string value;
            if (std::string next; words >> next && next.find('|') != std::string::npos) {
                std::istringstream alternatives(next);
                while (std::getline(alternatives, value, '|')) values.insert(value);
            } else if (!next.empty() && next[0] == '-') {
                options[next.back() == ',' ? next.substr(0, next.size() - 1) : next];
            }
            options[word] = values;
            break;
        }
    }
    return options;
}

TEST(InstalledFiles, ManualPagesReadAsTheyAreWithTheProjectsVersion) {
    const struct {
        const char* page;
        const char* program;
    } pages[] = {{"packaging/quillow.1", "Quillow"},
                 {"packaging/quillow.ru.1", "Quillow"},
                 {"cli/quillow-cli.1", "quillow-cli"},
                 {"cli/quillow-cli.ru.1", "quillow-cli"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const std::string text = Read(fs::path(QUILLOW_SOURCE_DIR) / p.page);
        ASSERT_FALSE(text.empty());
        const std::string heading = text.substr(0, text.find('\n'));
        EXPECT_EQ(heading.rfind(".TH ", 0), 0u) << heading;
        EXPECT_NE(heading.find(std::string("\"") + p.program + " " + QUILLOW_VERSION + "\""),
                  std::string::npos)
            << heading;
        EXPECT_EQ(text.find("@"), std::string::npos) << "a placeholder left for the build";
    }
}

TEST(InstalledFiles, CompletionsOfferTheExtensionOfEveryContainer) {
    const fs::path built = fs::path(QUILLOW_BINARY_DIR) / "cli" / "completion";
    const auto bash = Words(Between(Read(built / "quillow-cli"), "--ext)", "compgen -W '", '\''));
    const auto zsh = Words(Between(Read(built / "_quillow-cli"), "--ext=[", ":(", ')'));
    EXPECT_EQ(bash, zsh);
    EXPECT_TRUE(bash.count("mp3"));
    // The fixtures hold a file of each container the readers know, under
    // its usual extension.
    for (const auto& entry :
         fs::directory_iterator(fs::path(QUILLOW_SOURCE_DIR) / "tests/data/containers")) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".md" || extension == ".tsv" || extension == ".sh") continue;
        EXPECT_TRUE(bash.count(extension.substr(1))) << entry.path().filename();
    }
    for (const std::string& word : bash) {
        EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos)
            << word;
    }
}

// Every option --help names is offered, and each list of values it names
// is what both shells offer after the option.
TEST(InstalledFiles, CompletionsOfferEveryOptionWithItsValues) {
    ASSERT_TRUE(fs::exists(kBashCompletion)) << "bash-completion is not installed";
    const auto options = HelpOptions();
    ASSERT_GT(options.size(), 10u);
    std::set<std::string> names;
    for (const auto& [name, values] : options) names.insert(name);
    // Before the mode and after it: undo's options where they apply.
    std::set<std::string> offered = BashOffers("quillow-cli -");
    offered.merge(BashOffers("quillow-cli undo -"));
    EXPECT_EQ(offered, names);
    EXPECT_TRUE(names.count("--list"));
    const std::string zsh = Read(kBuiltCompletions / "_quillow-cli");
    for (const auto& [name, values] : options) {
        SCOPED_TRACE(name);
        if (name != "--") {  // _arguments takes "--" by itself
            EXPECT_TRUE(ZshSpecifies(zsh, name));
        }
        if (values.empty()) continue;
        EXPECT_EQ(BashOffers("quillow-cli " + name + " "), values);
        EXPECT_EQ(BashOffers("quillow-cli " + name + "="), values);
        EXPECT_EQ(Words(Between(zsh, name + "=[", ":(", ')')), values);
    }
    // The zsh completion at least parses.
    if (Output({"sh", "-c", "command -v zsh"}).find("zsh") != std::string::npos) {
        EXPECT_EQ(Output({"zsh", "-n", (kBuiltCompletions / "_quillow-cli").string()}), "");
    }
}

// What Tab offers in bash, word by word.
TEST(InstalledFiles, BashCompletesModesValuesAndFolders) {
    ASSERT_TRUE(fs::exists(kBashCompletion)) << "bash-completion is not installed";
    quillow::test::TempFolder folder;
    ASSERT_TRUE(fs::create_directory(fs::path(folder.path()) / "Музыка"));
    std::ofstream(fs::path(folder.path()) / "rename.log") << "{}\n";
    const std::string music = folder.path() + "/Музыка";
    const std::string log = folder.path() + "/rename.log";
    const struct {
        std::string line;
        std::set<std::string> offered;
    } cases[] = {
        {"quillow-cli ", {"translit", "tags", "undo"}},
        {"quillow-cli t", {"translit", "tags"}},
        {"quillow-cli --ext mp3 -n ", {"translit", "tags", "undo"}},
        {"quillow-cli --ta", {"--tag-version"}},
        {"quillow-cli --ext fl", {"flac"}},
        {"quillow-cli --ext=op", {"opus"}},
        {"quillow-cli --au", {"--audio"}},
        {"quillow-cli --sch", {"--scheme"}},
        {"quillow-cli --s", {"--scheme", "--shorten", "--skip-empty"}},
        {"quillow-cli --charset=l", {"latin1"}},
        {"quillow-cli --scheme gost --replace ", {"translit", "tags", "undo"}},
        {"quillow-cli -- t", {"translit", "tags"}},
        // A run takes a folder; undo a log or a folder.
        {"quillow-cli translit " + folder.path() + "/", {music}},
        {"quillow-cli --tag-version 2 tags " + folder.path() + "/", {music}},
        {"quillow-cli undo " + folder.path() + "/", {music, log}},
        {"quillow-cli --log " + folder.path() + "/r", {log}},
        {"quillow-cli undo --",
         {"--list", "--run", "--yes", "--dry-run", "--wait", "--verbose", "--json", "--log"}},
        {"quillow-cli undo --l", {"--list", "--log"}},
        {"quillow-cli undo --list " + folder.path() + "/", {music}},
        // undo's own options are offered after undo only.
        {"quillow-cli --y", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BashOffers(c.line), c.offered) << c.line;
    }
}

// After --run, the ids of the folder's runs, as undo --list gives them (of
// the folder named after undo, else of the current one).
TEST(InstalledFiles, BashCompletesTheRunsOfTheFolder) {
    ASSERT_TRUE(fs::exists(kBashCompletion)) << "bash-completion is not installed";
    quillow::test::TempFolder folder;
    const std::string music = folder.path() + "/Музыка два";
    ASSERT_TRUE(fs::create_directory(music));
    const std::string state = "XDG_STATE_HOME=" + folder.path() + "/state";
    std::set<std::string> ids;
    for (const char* name : {"ветер.mp3", "шар.mp3"}) {
        std::ofstream(fs::path(music) / name) << "audio";
        ASSERT_EQ(Output({"env", state, QUILLOW_CLI, "translit", music}), "");
    }
    const std::string listed = Output({"env", state, QUILLOW_CLI, "--json", "undo", "--list", music});
    for (std::size_t at = listed.find("\"id\": \""); at != std::string::npos;
         at = listed.find("\"id\": \"", at + 1)) {
        ids.insert(listed.substr(at + 7, 8));
    }
    ASSERT_EQ(ids.size(), 2u) << listed;
    std::string escaped = music;
    escaped.replace(escaped.find(' '), 1, "\\ ");
    EXPECT_EQ(BashOffers("quillow-cli undo " + escaped + " --run ", {state}), ids);
    EXPECT_EQ(BashOffers("quillow-cli -n undo '" + music + "' --run=", {state}), ids);
    // No folder named: the current one, which has no runs.
    EXPECT_EQ(BashOffers("quillow-cli undo --run ", {state}), std::set<std::string>{});
}

}  // namespace
