#pragma once
// The write-ahead journal of renames, kept in the user's state folder (never
// in the music folder), and the folder identity it is keyed by.
//
// A run's renames are recorded one line each, written before the step they
// announce and completed by a line after it, so that a run killed at any
// instant leaves a journal that names every leftover it could have made.
// The run's random token is part of every name and placeholder a run makes:
// the next run recovers a leftover only when its token, names, size and
// modification time are those the journal recorded, and never touches what
// carries no token of ours.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativeFile.h"

namespace quillow::platform {

// $XDG_STATE_HOME/quillow, else $HOME/.local/state/quillow (POSIX);
// %LOCALAPPDATA%\Quillow (Windows). Empty when none can be told.
std::string StateFolder();

// What names a folder across unplugging and plugging back its volume: inode
// numbers and FAT file IDs do not survive that, a volume's serial and the
// path inside it do.
struct FolderIdentity {
    std::string canonicalPath;  // links and ".." resolved
    std::string volume;         // "uuid:…", "serial:…", or the device number as the last resort
    std::string pathInVolume;   // the folder's path from the volume's root
};
// False when the folder cannot be resolved.
bool IdentifyFolder(const std::string& folder, FolderIdentity& identity);

// Tokens are 8 lowercase hexadecimal digits, random per run.
inline constexpr std::size_t kTokenLength = 8;
std::string NewRunToken();

// Names that a run gives a file or a placeholder for a moment: the name it
// stands for, the kind, then the run's token.
inline constexpr std::string_view kRecoveryMark = ".quillow-rename-";
inline constexpr std::string_view kAsideMark = ".quillow-aside-";
// The token of a name that ends with kRecoveryMark or kAsideMark and a
// token; empty for every other name (a user's "x.quillow-rename" included).
std::string_view TokenOfName(std::string_view name);
// The bare name a token name stands for (a recovery name: the file's new
// name; a name moved aside: where it was); empty when it is none.
std::string NameBeforeMark(std::string_view name);

// A file's size and modification time (ns since the epoch), as recorded.
struct JournalStamp {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const JournalStamp&) const = default;
};

// One announced step of a run.
struct JournalStep {
    enum class Kind {
        Rename,  // old -> (recovery ->) new
        Aside,   // a leftover moved to `recovery` to be checked there; `oldName` is where it was
    };
    Kind kind = Kind::Rename;
    std::string oldName;
    std::string recoveryName;
    std::string newName;
    JournalStamp stamp;
    bool holdsName = false;  // a placeholder was being made at newName
    bool done = false;
};

struct JournalRun {
    std::string token;
    std::int64_t startedNs = 0;
    std::int64_t lastWriteNs = 0;  // the journal file's own modification time
    // Still going in another process (or in this one): its names are in
    // use, not leftovers. A run holds its journal file locked while it lives.
    bool alive = false;
    // Ended with every step completed or settled: it left nothing behind.
    bool settled = false;
    FolderIdentity folder;
    std::vector<JournalStep> steps;
    // The step not completed that made (or moved aside) `name` under its
    // token; null when none.
    const JournalStep* StepFor(std::string_view name) const;
};

// A rename of the run's own (not the putting right of a leftover).
bool IsOwnRename(const JournalStep& step);
// Whether the step may have completed: recorded so, or the last step of a
// run that ended without its last line (its completion would be there).
bool MayBeDone(const JournalRun& run, const JournalStep& step);

// How many runs of one folder the journal keeps.
inline constexpr std::size_t kRunsKept = 20;

// Every recorded run of the folder, oldest first (read only).
std::vector<JournalRun> ReadJournal(const std::string& stateFolder, const FolderIdentity& folder);

// The newest recorded run of `folder` that completed a rename of its own (a
// step from a name to another, not the putting right of a leftover).
std::optional<JournalRun> LastJournalRun(const std::string& folder,
                                         const std::string& stateFolder = StateFolder());

// The journal of one run. Nothing is written until the first step; when it
// opens, all but the newest kRunsKept - 1 earlier runs of the folder are
// removed, and the rest are listed but read only when asked for: most runs
// find no leftover, and reading 19 runs of thousands of steps each would cost
// more than the renames.
class RunJournal {
public:
    RunJournal();
    explicit RunJournal(std::string stateFolder);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // For a run over `folder`; false (and the run goes unrecorded) when the
    // folder or the state folder cannot be used.
    bool Open(const std::string& folder);
    // The earlier runs only, for a run that changes nothing (the dry run):
    // nothing is pruned or written.
    bool OpenToRead(const std::string& folder);
    bool IsOpen() const { return !runFile_.empty(); }
    const std::string& Token() const { return token_; }
    const FolderIdentity& Folder() const { return identity_; }
    // The tokens of the earlier runs (from their files' names).
    std::vector<std::string> EarlierTokens() const;
    // The earlier run whose token `name` carries; null when none.
    const JournalRun* RunOfName(std::string_view name) const;
    // The earlier runs that did not end settled, oldest first: only these can
    // have left a name of theirs behind.
    std::vector<const JournalRun*> UnsettledRuns() const;

    // Announces a step (written before it is taken); its number for the
    // lines that follow. -1 when it could not be written.
    long Announce(const JournalStep& step);
    // The new name of step `id` is about to be held by a placeholder.
    bool HoldingName(long id);
    // Step `id` is complete. Its line goes out with the next one written (or
    // at Close): a run killed before that leaves the step open, and what an
    // open step names is checked on disk before anything is done with it.
    void Done(long id);
    // Step `id` ended with nothing moved.
    void Settled(long id);
    // Before a step that a power cut could leave half-done: what is written
    // so far reaches the disk (once per run suffices: the run's token is then
    // on record, and with it every name this run makes).
    bool MakeDurable();

    // Ends the run's record (the file stays for the next run to read); a run
    // whose every step was completed or settled says so in its last line.
    void Close();

    // The run's folder from Open to Close (see detail::FolderBase): the
    // renames of its files name them in it.
    const detail::FolderBase& RunFolder() const { return runFolder_; }

private:
    struct EarlierRun {
        std::filesystem::path path;
        std::string token;
        std::optional<bool> settled{};   // looked up on demand
        std::optional<JournalRun> run{};  // read on demand; empty token: unreadable
    };
    bool Write(const std::string& line);
    bool WriteNow(const std::string& line);
    bool StartFile();
#ifndef _WIN32
    // The lines are stored into a window of the file mapped in memory: a
    // run writes a line per file, and a system call for each would cost more
    // than the rename it announces. A process killed at any instant leaves
    // what it stored in the system's cache, as it would a write(); the space
    // is reserved before use, so that a full disk cannot fault a store.
    bool MapWindow();
    void UnmapWindow();
    bool Store(std::string_view text);
    char* window_ = nullptr;
    std::uint64_t windowStart_ = 0;
    std::uint64_t length_ = 0;  // bytes of lines in the file
    bool mapping_ = true;       // false once the system would not map: plain writes
    int lockFd_ = -1;           // the run file again, locked while the run lives
#endif
    detail::FolderBase runFolder_;
    // The earlier runs' files, listed by their tokens and read on demand.
    void ListEarlier(const std::vector<std::filesystem::path>& files);
    static bool IsSettled(EarlierRun& earlier);
    // Null when the file cannot be read as that run's record.
    static const JournalRun* RunOf(EarlierRun& earlier);

    std::string stateFolder_;
    std::string token_;
    FolderIdentity identity_;
    mutable std::vector<EarlierRun> earlier_;
    std::string runFile_;
    int fd_ = -1;
    bool durable_ = false;
    long nextId_ = 0;
    std::vector<long> open_;  // announced, neither done nor settled
    std::string doneLines_;   // completions not yet written
    std::string lineBuffer_;  // the line being announced
    std::int64_t startedNs_ = 0;
};

namespace detail {
// The journal's line escaping: bytes up to space, "%" and DEL as %XX.
std::string EscapeField(std::string_view field);
void AppendEscapedField(std::string& out, std::string_view field);
bool UnescapeField(std::string_view field, std::string& out);
// Parses one run's journal text; false when its header is not there.
bool ParseRun(std::string_view text, JournalRun& run);
}  // namespace detail

}  // namespace quillow::platform
