#pragma once
// Taking back what runs did, by the same rules in both windows and in
// quillow-cli: the runs a folder's journal keeps, listed newest first; one
// of them taken back by its id, after the later runs that moved its files
// on; and the take-back of single renames, which quillow-cli's undo of a
// --log file shares.
//
// A run is known by its token (its id), kept in its run file. An undo is a
// run of its own: its record names each run it takes back ("U" lines) and
// journals each rename back as a run's renames are journaled, so that a
// killed undo is put right by the next run and can be undone in turn. A
// rename of a run counts as taken back once an undo that names the run
// completed the rename back (the same file, by its stamp), and that undo's
// own rename has not been taken back since: an undone run is never redone
// by accident when its names are taken again later.
//
// Memory stays a few bytes per step: run files are read one or two at a
// time, and a step's names are read from its file again when needed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FolderAccess.h"
#include "engine/RunView.h"
#include "platform/FileStamp.h"
#include "platform/JournalFormat.h"

namespace quillow {

// One run of a folder's journal as the list of runs shows it.
struct JournaledRun {
    std::string id;              // the run's token: the same as long as the journal keeps the run
    std::int64_t startedNs = 0;  // ns since 1970 (UTC)
    platform::RunAction action = platform::RunAction::Unknown;
    std::size_t renamed = 0;     // files it renamed (an undo: put back)
    std::size_t takenBack = 0;   // of those, renames an undo has taken back
    std::size_t atNewNames = 0;  // files at the names it gave them now: what undoing it moves
    bool going = false;          // still going (in another process)
    // Not settled: ended without its last line (killed, a power cut), or
    // with a file left on its way; what it left is put right first.
    bool interrupted = false;
    std::vector<std::string> undoes;    // an undo: the runs it took back
    std::vector<std::string> undoneBy;  // the undos that took back renames of it
};

// The runs of one folder.
struct RunHistory {
    std::string folder;              // the folder as its links lead
    std::vector<JournaledRun> runs;  // newest first
    // Run files that could not be used (nothing they say is acted on).
    std::vector<platform::JournalProblem> problems;
};

// The runs the journal in `stateFolder` keeps of `folder`, newest first;
// no runs when the folder cannot be told.
RunHistory ListJournaledRuns(const std::string& folder, const std::string& stateFolder);

// What undoing a run would take back, decided before anything moves.
struct UndoPlan {
    enum class Verdict {
        Ready,           // `order` is taken back
        NoRunToUndo,     // (the last run) the journal keeps no run of the folder that renamed
        NoSuchRun,       // the journal keeps no run of that id for the folder
        Unreadable,      // the run's file cannot be used: `problem`
        Going,           // it, or a later run that moved its files on, is still going: `blocking`
        RenamedNothing,  // it renamed no file of its own
        AlreadyUndone,   // every rename of it was taken back (by `run.undoneBy`)
        FolderUnavailable,  // (a run file) the folder it records is not there
    };
    Verdict verdict = Verdict::NoSuchRun;
    std::string folder;  // as its links lead
    std::string id;      // the run asked for
    // What the list says of it (Ready, AlreadyUndone, Going,
    // RenamedNothing), its files not looked up: atNewNames is 0.
    JournaledRun run;
    // Later runs that moved its files on (or moved on files of those):
    // taken back first, newest first.
    std::vector<std::string> later;
    std::string blocking;                // Going: the run still going
    platform::JournalProblem problem{};  // Unreadable
    // Run files of the folder that could not be used: told before the undo.
    std::vector<platform::JournalProblem> problems;

    // One run to take back: its file and which of its steps.
    struct Part {
        std::string path;
        std::string token;
        std::vector<bool> steps;  // by the step's number: to take back
        std::size_t count = 0;    // steps set
    };
    std::vector<Part> order;  // newest first: the later runs, then the run asked for
};

// The undo of the run `id` of `folder`.
UndoPlan PlanUndo(const std::string& folder, const std::string& id, const std::string& stateFolder);
// The undo of the newest run of `folder` that renamed a file of its own and
// is no undo (what quillow-cli's `undo FOLDER` takes back).
UndoPlan PlanUndoOfLastRun(const std::string& folder, const std::string& stateFolder);
// The undo of the run recorded in the run file at `path`, wherever it lies
// (the folder's journal or a copy), in the folder its record names: `folder`
// is set whenever the file could be read.
UndoPlan PlanUndoOfRunFile(const std::string& path, const std::string& stateFolder);

// One rename to take back: the file goes from `newName` back to `oldName`.
struct RenameToTakeBack {
    std::string_view oldName;
    std::string_view newName;
    // Known to have happened (its completion recorded); otherwise it is
    // taken back only from where its file provably is.
    bool complete = true;
    std::optional<platform::FileStamp> stamp;  // of the file when it was renamed
    // Where the file waits while it is on its way (empty: not known).
    std::string_view recoveryName;
};

// The take-back in one folder, through `access` (the disk, or a simulated
// folder for a dry run, loaded with the folder's entries): what
// interrupted runs left is put right first, as a run does it, then each
// rename goes back, never replacing, only while its file is the one
// recorded. Every file's outcome goes to `view` as a run's does.
class TakeBack {
public:
    TakeBack(FolderAccess& access, RunView& view, std::string folder, bool dryRun);
    ~TakeBack();
    TakeBack(const TakeBack&) = delete;
    TakeBack& operator=(const TakeBack&) = delete;

    // A file found back at its old name already is told as unchanged (a
    // log records renames that happened; a run's journal knows better).
    void SetReportBackAlready(bool report) { reportBackAlready_ = report; }

    // Before the first rename: the undo's record opens (it is a run of its
    // own) and what interrupted runs left is put right, each leftover told
    // as a run tells it; `known`: problems of the journal found already,
    // told once with the access's own. False when the undo may not start
    // here (told to the view as a refused run).
    // `keep`: the runs being taken back, which the undo's record must not
    // prune to make room for itself.
    bool Begin(const std::vector<platform::JournalProblem>& known = {},
               const std::vector<std::string>& keep = {});
    // The renames that follow take back the run of `token`.
    void Undoes(const std::string& token);
    // Takes back one rename. True when it counted: the file moved, or it is
    // not where it should be (a failure told); false when there was nothing
    // to do (back already, or never renamed).
    bool One(const RenameToTakeBack& rename);
    // A failure every file of the folder would meet ended the take-back.
    bool FolderFailed() const { return folderFailed_; }
    // After the last rename: the record closes; unknown leftovers are told.
    void End();

private:
    std::optional<platform::FileStamp> StampAt(const std::string& name);

    FolderAccess& access_;
    RunView& view_;
    std::string folder_;
    bool dryRun_;
    bool reportBackAlready_ = true;
    bool begun_ = false;
    bool ended_ = false;
    bool folderFailed_ = false;
    std::vector<std::string> unknown_;
    // Leftovers the recovery could not put right (each told already).
    std::vector<std::string> unsettled_;
    // A dry run's view of the stamps where it pretended to move files, by name.
    struct Pretended;
    std::unique_ptr<Pretended> pretended_;
};

// What a take-back of runs did.
struct UndoReport {
    int handled = 0;       // files moved back or told as failed
    bool refused = false;  // the undo did not start (told)
    bool stopped = false;  // the view asked to stop
    bool folderFailed = false;
};

// Takes back the runs of a Ready `plan`, newest first, each rename of a run
// newest first, through `access` (see TakeBack); the view's progress counts
// the renames.
UndoReport TakeBackRuns(const UndoPlan& plan, FolderAccess& access, RunView& view, bool dryRun);

}  // namespace quillow
