#pragma once
// The file-system operations a run uses, behind an interface so that a run
// can also be made against a simulated folder.
#include <optional>
#include <string>
#include <vector>

#include "engine/RunView.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Recovery.h"
#include "platform/NameTaken.h"
#include "platform/NamingRules.h"

namespace quillow {

enum class RunMode { Transliterate, FromTags };

class FolderAccess {
public:
    virtual ~FolderAccess() = default;
    virtual int CountFolderFiles(const std::string& folder, const std::string& extension) = 0;
    virtual std::vector<std::string> ListFolderFiles(const std::string& folder,
                                                     const std::string& mask) = 0;
    virtual platform::RenameResult RenameNoReplace(const std::string& oldPath,
                                                   const std::string& newPath) = 0;
    // Puts right, before a run of `mode` over the files of `extension`, what
    // an interrupted run left in `folder` (see platform::RecoverLeftovers);
    // one entry per leftover. Nothing by default.
    virtual std::vector<platform::LeftoverRecovery> RecoverLeftovers(const std::string& folder,
                                                                     const std::string& extension,
                                                                     RunMode mode) {
        (void)folder;
        (void)extension;
        (void)mode;
        return {};
    }
    // Puts right, before an undo in `folder`, what an interrupted run left
    // there, as RecoverLeftovers does before a run; the undo's own record
    // opens here and prunes none of the runs in `keep` (those it takes
    // back). By default what RecoverLeftovers puts right (a simulated
    // folder pretends it).
    virtual std::vector<platform::LeftoverRecovery> RecoverBeforeUndo(
        const std::string& folder, const std::vector<std::string>& keep) {
        (void)keep;
        return RecoverLeftovers(folder, {}, RunMode::Transliterate);
    }
    // The renames that follow take back the run of `token` (an undo's
    // record says so first). Nothing by default.
    virtual void TakingBack(const std::string& token) { (void)token; }
    // The run files of the journal that could not be used, after the recovery.
    virtual std::vector<platform::JournalProblem> JournalProblems() { return {}; }
    // Why this run goes unrecorded (the journal and the system's reason),
    // after the recovery; empty while it is recorded. Nothing by default.
    virtual std::string UnrecordedBecause() { return {}; }
    // What keeps the run from starting at all, after the recovery: a
    // journal that cannot be written where every rename of the folder needs
    // one. None by default.
    virtual std::optional<FolderFailure> FailureBeforeRun(const std::string& folder) {
        (void)folder;
        return std::nullopt;
    }
    // Whether `outcome`, a failed file of `folder`, is a failure every file
    // of the folder would meet (see FolderFailure), decided where the
    // folder is: its file system read-only, the folder not writable or not
    // searchable, gone, or the journal every rename here needs unwritable.
    virtual std::optional<FolderFailure> FolderWideFailure(const std::string& folder,
                                                           const FileOutcome& outcome);
    // After the run's last file.
    virtual void EndRun() {}
    // Whether `newPath` is held by an entry other than the file at `oldPath`,
    // as a no-replace rename would find it (platform::NameTaken).
    virtual bool NameTaken(const std::string& oldPath, const std::string& newPath) {
        return platform::NameTaken(newPath, oldPath);
    }
    // The naming rules of the file system holding `folder`, one of whose
    // entries is `entry` (platform::FolderNamingRules).
    virtual platform::NamingRules NamingRulesOf(const std::string& folder,
                                                const std::string& entry) {
        return platform::FolderNamingRules(folder, {entry});
    }
};

// The real file system, through the platform layer.
//
// A run counts the files of "*." + extension and lists the same mask right
// after: the count keeps the names of its one pass over the folder, and a
// list of the same folder and mask that comes next takes them instead of
// reading the folder again (as if nothing changed in the folder between the
// two). Any other call drops them.
class DiskFolderAccess : public FolderAccess {
public:
    int CountFolderFiles(const std::string& folder, const std::string& extension) override;
    std::vector<std::string> ListFolderFiles(const std::string& folder,
                                             const std::string& mask) override;
    platform::RenameResult RenameNoReplace(const std::string& oldPath,
                                           const std::string& newPath) override;
    // The leftovers are noted by the pass that also counts: a folder without
    // any is read once, as before. The run's journal opens here: the renames
    // that follow are recorded in it.
    std::vector<platform::LeftoverRecovery> RecoverLeftovers(const std::string& folder,
                                                             const std::string& extension,
                                                             RunMode mode) override;
    // The same with the undo's record (platform::RunAction::Undo), over
    // the leftovers alone.
    std::vector<platform::LeftoverRecovery> RecoverBeforeUndo(
        const std::string& folder, const std::vector<std::string>& keep) override;
    void TakingBack(const std::string& token) override { journal_.Undoes(token); }
    std::vector<platform::JournalProblem> JournalProblems() override { return journal_.Problems(); }
    std::string UnrecordedBecause() override {
        return journal_.IsOpen() ? std::string() : journal_.Unavailable();
    }
    std::optional<FolderFailure> FailureBeforeRun(const std::string& folder) override;
    platform::RunJournal& Journal() { return journal_; }
    // The run's record closes: no longer a run going on.
    void EndRun() override { journal_.Close(); }

private:
    // The journal opens for a run of `action`; the pass over the folder
    // notes its leftovers and counts the files of `mask`.
    std::vector<platform::LeftoverRecovery> Recover(const std::string& folder,
                                                    const std::string& mask,
                                                    platform::RunAction action);

    platform::RunJournal journal_;
    struct CountedScan {
        std::string folder;
        std::string mask;
        std::vector<std::string> names;
    };
    std::optional<CountedScan> lastCount_;
    std::optional<CountedScan> recoveryScan_;  // the pass that found no leftovers
};

// The journal's action for a run of `mode`.
platform::RunAction ActionOf(RunMode mode);

}  // namespace quillow
