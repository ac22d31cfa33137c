#pragma once
// The write-ahead journal of renames, kept in the user's state folder (never
// in the music folder): what each run did, so that the next run can put
// right what a killed one left, and an undo can take any run back.
//
// A run's renames are recorded one line each, written before the step they
// announce and completed by a line after it (platform/JournalFormat.h). The
// run's random token is part of every name and placeholder a run makes for
// a moment (platform/TokenNames.h): the next run recovers such a name only
// when the journal's record of that token says what it is, and never
// touches a name no record explains (platform/Recovery.h).
//
// Every run file is read as input from anyone: only regular files are
// opened, never through a link and never waiting; each is read in one
// pass of bounded memory and every line checked; a file that breaks the
// format is reported and never acted on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FolderIdentity.h"
#include "platform/JournalFormat.h"
#include "platform/NativeFile.h"
#include "platform/StateFolder.h"

namespace quillow::platform {

namespace detail {
class JournalReader;
class JournalWriter;
}  // namespace detail

// One run as its file records it. Loaded in one pass that keeps a few bytes
// a step; a step's names are read from the file again when asked for.
class RunRecord {
public:
    RunRecord();
    ~RunRecord();
    RunRecord(RunRecord&&) noexcept;
    RunRecord& operator=(RunRecord&&) noexcept;

    // Reads the run file at `path`, expected to be the run of `token`
    // (empty: whichever it names). False, with the reason in `problem`,
    // when it cannot be read whole or breaks the format.
    bool Load(const std::string& path, std::string_view token, JournalProblem& problem);

    const std::string& Path() const { return path_; }
    const std::string& Token() const { return token_; }
    std::int64_t StartedNs() const { return startedNs_; }
    RunAction Action() const { return action_; }
    const std::string& FolderPath() const { return folderPath_; }
    const std::string& Volume() const { return volume_; }
    const std::string& PathInVolume() const { return pathInVolume_; }
    // The runs an undo run took back.
    const std::vector<std::string>& Undoes() const { return undoes_; }
    // Still going in another process (or in this one): its names are in
    // use, not leftovers. A run holds its file locked while it lives.
    bool Alive() const { return alive_; }
    // Ended with every step completed and no placeholder left.
    bool Settled() const { return settled_; }
    // The run file's modification time when read.
    std::int64_t LastWriteNs() const { return lastWriteNs_; }

    std::size_t StepCount() const { return steps_.size(); }
    // Step `i` with what the later lines say of it; false when the file no
    // longer gives its line as it did.
    bool Step(std::size_t i, JournalStep& step) const;
    // Whether step `i` may have completed: recorded so, or the last step of
    // a run that ended without its last line (its completion would have
    // gone out with the next line).
    bool MayBeDone(std::size_t i) const;
    // The step not completed that made `name` (its recovery or aside name);
    // -1 when none. The newest such step: an earlier one's file left the
    // name, and what is there now was put there by a later step.
    long StepFor(std::string_view name) const;
    // Steps not completed, and steps whose placeholder may still stand.
    std::vector<std::size_t> OpenSteps() const;

private:
    struct Entry {
        std::uint64_t offset = 0;  // of its line in the file
        std::uint8_t flags = 0;
    };
    std::string path_;
    std::string token_;
    std::int64_t startedNs_ = 0;
    RunAction action_ = RunAction::Unknown;
    int version_ = 0;
    std::string folderPath_, volume_, pathInVolume_;
    std::vector<std::string> undoes_;
    bool alive_ = false;
    bool settled_ = false;
    std::int64_t lastWriteNs_ = 0;
    std::vector<Entry> steps_;
    // Not completed or with a placeholder that may stand: hashes of their
    // token names, for StepFor.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> open_;
    std::unique_ptr<detail::JournalReader> reader_;
};

// The run files of one folder (under its key and, where it differs, the key
// earlier releases used), oldest first, as paths.
std::vector<std::string> RunFilesOf(const std::string& stateFolder, const FolderIdentity& folder);

// Why a run would go unrecorded in `stateFolder`, asked without making
// anything (a dry run's forecast), in the words Unavailable() would use;
// empty when it would be recorded.
std::string JournalForecast(const std::string& stateFolder);

// The journal of one run.
class RunJournal {
public:
    RunJournal();
    explicit RunJournal(std::string stateFolder);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // For a run over `folder`: the earlier runs are listed (and the oldest
    // settled ones pruned), and this run's file is made. False when the run
    // goes unrecorded: Unavailable() says why.
    bool Open(const std::string& folder, RunAction action = RunAction::Unknown);
    // Runs the next Open must not prune to make room for this one (an
    // undo's, while it takes them back). Kept until set again.
    void KeepRuns(std::vector<std::string> tokens) { kept_ = std::move(tokens); }
    // The earlier runs only, for a run that changes nothing (the dry run):
    // nothing is pruned or written.
    bool OpenToRead(const std::string& folder);
    // This run is being recorded.
    bool IsOpen() const;
    // Why this run goes unrecorded, in words naming the state folder (the
    // system's reason); empty while it is recorded, or before Open.
    const std::string& Unavailable() const { return unavailable_; }
    const std::string& Token() const { return token_; }
    const FolderIdentity& Folder() const { return identity_; }
    const std::string& StateFolderPath() const { return stateFolder_; }

    // The tokens of the folder's earlier runs.
    std::vector<std::string> EarlierTokens() const;
    // The earlier run of `token`: one of the folder's, or, for a folder that
    // moved within its volume since, any run of the token that recorded the
    // same volume. Null when none can be read.
    const RunRecord* RunOfToken(std::string_view token) const;
    // The run whose token `name` carries; null when none.
    const RunRecord* RunOfName(std::string_view name) const;
    // The folder's earlier runs that did not end settled, oldest first:
    // only these can have left a name of theirs behind.
    std::vector<const RunRecord*> UnsettledRuns() const;
    // The run files that could not be used so far.
    const std::vector<JournalProblem>& Problems() const { return problems_; }

    // Told of every step announced, recorded or not (quillow-cli's log
    // keeps its own record of the rename from it).
    void SetObserver(std::function<void(const JournalStep&)> observer) {
        observer_ = std::move(observer);
    }
    // Announces a step (written before it is taken); its number for the
    // lines that follow. -1 when the run is not recorded or the line could
    // not be written (then Unavailable() says why).
    long Announce(const JournalStep& step);
    // The new name of step `id` is about to be held by a placeholder.
    bool HoldingName(long id);
    // The placeholder of step `id` is gone.
    void PlaceholderGone(long id);
    // Step `id` is complete (the file at its new name; an aside name gone).
    // Its line goes out with the next one written (or at Close): a run
    // killed before that leaves the step open, and what an open step names
    // is checked on disk before anything is done with it.
    void Done(long id);
    // The file of rename `id` is back at its old name.
    void Back(long id);
    // Step `id` ended with nothing moved.
    void Settled(long id);
    // This run takes back the run of `token` (an undo).
    void Undoes(const std::string& token);
    // What is written so far reaches the disk: before each name with a
    // token or a placeholder appears, since a power cut after it must find
    // the record that explains it.
    bool MakeDurable();

    // Ends the run's record (the file stays for the next run to read, but
    // for a run that recorded nothing); a run whose every step completed
    // says so in its last line.
    void Close();

    // The run's folder from Open to Close (see detail::FolderBase): the
    // renames of its files name them in it.
    const detail::FolderBase& RunFolder() const { return runFolder_; }

private:
    struct EarlierRun {
        std::string path;
        std::string token;
        std::optional<bool> settled{};          // looked up on demand
        std::shared_ptr<RunRecord> record{};    // read on demand
        bool unreadable = false;
    };
    bool List(const std::string& folder);
    void Prune();
    bool Write(std::string_view lines);
    void Fail(const std::string& reason);
    const RunRecord* RecordOf(EarlierRun& earlier) const;
    bool SettledOf(EarlierRun& earlier) const;
    // Whether an earlier run may go: settled, or no name its open steps
    // made is in the folder.
    bool Prunable(EarlierRun& earlier) const;

    std::string stateFolder_;
    std::string token_;
    std::vector<std::string> kept_;  // never pruned by Open
    FolderIdentity identity_;
    mutable std::vector<EarlierRun> earlier_;
    mutable std::vector<EarlierRun> elsewhere_;  // runs of other keys found by token
    mutable std::optional<std::vector<std::string>> journalNames_;  // listed once, when asked
    mutable std::vector<JournalProblem> problems_;
    std::unique_ptr<detail::JournalWriter> writer_;
    std::string unavailable_;
    std::function<void(const JournalStep&)> observer_;
    detail::FolderBase runFolder_;
    std::string runFile_;
    long nextId_ = 0;
    std::vector<long> open_;       // announced, neither completed nor settled
    std::vector<long> holding_;    // placeholders made and not gone
    std::string pending_;          // completions not yet written
    std::string lineBuffer_;       // the line being announced
    std::uint64_t writtenSinceSync_ = 0;
    bool folderSynced_ = false;
    std::int64_t startedNs_ = 0;
};

}  // namespace quillow::platform
