#pragma once
// quillow-cli undo: a folder's runs listed, one of them taken back by its id
// or position, the last one, a run file's, or the renames a --log file
// records. The rules are the engine's (engine/Undo.h); this is the
// terminal's side: the arguments, the questions, the lines.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/TerminalView.h"
#include "platform/FileStamp.h"
#include "platform/ReadOnlyFile.h"

namespace quillow::cli {

// One rename a log records: the file went from `oldName` to `newName` in
// `folder`.
struct LoggedRename {
    std::string folder;
    std::string oldName;
    std::string newName;
    // Its completed record was read; a pending one alone means the process
    // ended during the rename, which may or may not have happened.
    bool complete = false;
    // Dropped: its completed record says it failed.
    bool failed = false;
    std::optional<platform::FileStamp> stamp;
    // It could go neither on nor back: its file waited under this name,
    // which the next run puts right.
    std::string leftUnder;
};

// The renames of a --log file, read in one pass that keeps a few bytes a
// rename; each is read from the log again when it is taken back.
class LoggedRenames {
public:
    // Reads the log at `path`. False, with the message in `error`, when the
    // log cannot be read, holds a line that is not one of its records (a
    // cut last line is only told in `notes`), or names a file outside its
    // folder.
    bool Read(const std::string& path, std::vector<std::string>& notes, std::string& error);
    // The renames, oldest first.
    std::size_t Count() const { return entries_.size(); }
    // Rename `i`, read again; false when the log no longer gives it.
    bool Get(std::size_t i, LoggedRename& rename) const;
    // Each folder the renames are in, once, sorted.
    std::vector<std::string> Folders() const;

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    struct Entry {
        std::uint64_t record = 0;         // the offset of the record naming it
        std::uint64_t stamp = kNone;      // of the record giving its stamp
        std::uint64_t leftUnder = kNone;  // of the record naming where it waited
        std::uint32_t folder = 0;
        bool complete = false;
        bool failed = false;
    };
    bool LineAt(std::uint64_t offset, std::string& line) const;

    platform::ReadOnlyFile file_;
    std::vector<Entry> entries_;
    std::vector<std::string> folders_;
};

// What the undo needs of the program around it.
struct UndoSession {
    const Options& options;
    Streams streams;
    // Holds each of `folders` as a run holds its folder: 0, or the exit
    // status (another run holds one, or the wait was stopped).
    std::function<int(std::vector<std::string>)> holdFolders;
    std::function<bool()> stopRequested;
};

// The whole of quillow-cli undo; its exit status (a stop signal's status is
// the caller's to give).
int Undo(UndoSession& session);

}  // namespace quillow::cli
