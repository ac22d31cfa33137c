// What an installation carries besides the programs, as the tree and the
// build hold it: the manual pages read as they are, with the project's
// version, and the completions offer the extension of every container the
// tag readers know.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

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
    const auto zsh = Words(Between(Read(built / "_quillow-cli"), "'--ext=", ":(", ')'));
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

}  // namespace
