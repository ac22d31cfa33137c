#pragma once
// A folder whose renames are only pretended: the real folder is listed once,
// then every no-replace rename is carried out on the set of its names. A run
// against it reports exactly what a real run would do, collisions within the
// batch included, and changes nothing on disk. Names are compared and
// checked by the naming rules of the folder's file system.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "engine/FolderAccess.h"
#include "engine/NameSet.h"
#include "platform/Journal.h"
#include "platform/NamingRules.h"

namespace quillow {

class SimulatedFolder final : public FolderAccess {
public:
    // `otherEntries`: the names of every entry of the folder whatever its kind
    // (subfolders, hidden files, files of other extensions), since a real
    // rename refuses them as targets too.
    // `rules`: those of the folder's file system (byte for byte, 255 bytes
    // by default).
    explicit SimulatedFolder(std::vector<std::string> otherEntries = {},
                             platform::NamingRules rules = {});

    // Counted and listed through the real file system (nothing on it moves);
    // the names of the first listing are the ones the renames work on.
    int CountFolderFiles(const std::string& folder, const std::string& extension) override;
    std::vector<std::string> ListFolderFiles(const std::string& folder,
                                             const std::string& mask) override;
    // Takes `names` as the folder's entries without listing it, for renames
    // that do not come from a listing (putting names back from a log).
    void Load(const std::string& folder, std::vector<std::string> names);

    // What the real run would put right first (read from the journal and the
    // folder, nothing changed), carried out on the names; the files it
    // would bring back are then counted and listed too.
    std::vector<platform::LeftoverRecovery> RecoverLeftovers(const std::string& folder,
                                                             const std::string& extension,
                                                             RunMode mode) override;
    std::vector<platform::JournalProblem> JournalProblems() override { return journal_.Problems(); }
    std::string UnrecordedBecause() override { return journalForecast_; }
    // What the real run's journal would meet: a run that would go unrecorded
    // where every rename needs the journal does not start.
    std::optional<FolderFailure> FailureBeforeRun(const std::string& folder) override;

    // By the names, as the rules compare them.
    bool NameTaken(const std::string& oldPath, const std::string& newPath) override;
    // Those the folder was made with.
    platform::NamingRules NamingRulesOf(const std::string& folder,
                                        const std::string& entry) override {
        (void)folder;
        (void)entry;
        return rules_;
    }

    // Only within the listed folder, never replacing, by the rules, and
    // refused as the real run's would be first: on a read-only file system,
    // in a folder that cannot be written, another user's file in a sticky
    // folder, a change of letter case the journal would have to record
    // while it cannot. A refused rename's system code is the errno value a
    // real rename would most likely have given (EEXIST, ENOENT,
    // ENAMETOOLONG, EINVAL, EROFS, EACCES, EPERM).
    platform::RenameResult RenameNoReplace(const std::string& oldPath,
                                           const std::string& newPath) override;

    // The longest name in bytes the file systems we serve accept.
    static constexpr std::size_t kMaxNameBytes = 255;

private:
    void Add(const std::string& name);
    void LearnFolder(const std::string& folder);

    platform::NamingRules rules_;
    NameSet names_;  // exactly as they are, found by the file system's key
    std::string folderPart_;              // folder text + separator, once listed
    bool listed_ = false;
    std::vector<std::string> recovered_;  // names the recovery would bring
    platform::RunJournal journal_;        // the earlier runs, read only
    platform::FolderRenameFacts facts_;
    std::string journalForecast_;  // why the real run would go unrecorded; empty: it would not
};

}  // namespace quillow
