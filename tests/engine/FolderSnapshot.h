#pragma once
// What a folder holds, taken before and after a run, so that a test can show
// that nothing was lost, replaced, added or moved out; and a view that
// counts error boxes per file and can act between two files of a run.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "engine/Engine.h"

namespace quillow::test {

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FolderSnapshot {
    // Regular file content -> its names (hidden files included).
    std::multimap<std::string, std::string> files;
    // Every other entry: name -> what it is ("fifo", "link -> target",
    // "dir {names and contents inside}").
    std::map<std::string, std::string> others;

    static FolderSnapshot Take(const std::string& folder) {
        FolderSnapshot s;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            const std::string path = e.path().string();
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                s.files.emplace(ReadWhole(path), name);
            } else if (S_ISLNK(st.st_mode)) {
                s.others[name] = "link -> " + std::filesystem::read_symlink(e.path()).string();
            } else if (S_ISFIFO(st.st_mode)) {
                s.others[name] = "fifo";
            } else if (S_ISDIR(st.st_mode)) {
                const FolderSnapshot inner = Take(path);
                std::string text = "dir {";
                for (const auto& [content, n] : inner.files) text += n + "=" + content + ";";
                for (const auto& [n, what] : inner.others) text += n + ":" + what + ";";
                s.others[name] = text + "}";
            } else {
                s.others[name] = "other";
            }
        }
        return s;
    }

    std::multiset<std::string> Contents() const {
        std::multiset<std::string> c;
        for (const auto& [content, name] : files) c.insert(content);
        return c;
    }
    std::size_t EntryCount() const { return files.size() + others.size(); }
};

// Counts error boxes per file name (from the caption) and questions; calls
// `beforeTurn(i)` right before the i-th listed file is processed.
class CountingView : public RunView {
public:
    std::map<std::string, int> errorsByFile;
    int errorBoxes = 0;
    int questions = 0;
    std::function<int(const std::string& fileName)> answer;  // 2 when unset
    std::function<void(int index)> beforeTurn;

    void ShowProgress(int, int) override {
        // The second progress comes after the listing, then one after each
        // file: each precedes the next file's turn.
        ++progressShown_;
        if (progressShown_ >= 2 && beforeTurn) beforeTurn(progressShown_ - 2);
    }
    void SetStatusVisible(bool) override {}
    void UnknownLeftovers(const std::vector<std::string>&) override {}
    void FileDone(const FileOutcome& outcome) override {
        if (outcome.status != FileOutcome::Status::Failed) return;
        ++errorBoxes;
        ++errorsByFile[outcome.oldName];
    }
    int AskTagVersion(const std::string& fileName, const std::string&, const std::string&,
                      const std::string&, const std::string&, const TagRoles&) override {
        ++questions;
        return answer ? answer(fileName) : 2;
    }

private:
    int progressShown_ = 0;
};

// Runs the enclosed code as an unprivileged user when the tests run as root,
// so that permission bits count (root reads a file of mode 000). The folders
// the code works in must then be writable by everybody.
class AsUnprivileged {
public:
    AsUnprivileged() {
        if (::geteuid() != 0) return;
        groupDropped_ = ::setegid(65534) == 0;
        userDropped_ = groupDropped_ && ::seteuid(65534) == 0;
    }
    ~AsUnprivileged() {
        if (userDropped_) [[maybe_unused]]
            const int a = ::seteuid(0);
        if (groupDropped_) [[maybe_unused]]
            const int b = ::setegid(0);
    }
    AsUnprivileged(const AsUnprivileged&) = delete;
    AsUnprivileged& operator=(const AsUnprivileged&) = delete;
    // False when still root (the system refused the change): permission
    // bits then stop nothing.
    static bool BitsCount() { return ::geteuid() != 0; }

private:
    bool groupDropped_ = false;
    bool userDropped_ = false;
};

}  // namespace quillow::test
