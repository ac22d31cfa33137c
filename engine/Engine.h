#pragma once
// The batch run over one folder and the two per-file renaming operations.
#include <optional>
#include <string>
#include <vector>

#include "engine/FileSelection.h"
#include "engine/FolderAccess.h"
#include "engine/NameOptions.h"
#include "engine/RunView.h"
#include "engine/UsableNames.h"
#include "platform/ReadAhead.h"

namespace quillow {

// One no-replace rename through `folder`, as the file's outcome: renamed,
// unchanged (the same name) or failed with the rename's cause.
FileOutcome RenameFile(FolderAccess& folder, const std::string& oldPath,
                       const std::string& newPath);

// What the putting right of one leftover did, as its outcome (see
// FileOutcome::Recovery).
FileOutcome RecoveryOutcome(const platform::LeftoverRecovery& recovery);

// A name built from tags, or the reason it is not attempted.
struct TagName {
    std::string name;                    // meaningful only when ok()
    std::optional<NameRefusal> refusal;  // set: the file keeps its old name
    NameParts parts{};                   // `name` in its parts, to number it
    NameChanges changes{};               // what the options changed
    bool ok() const { return !refusal; }
};

// The name a tag gives: artist, " - ", title, "." and the extension, each
// text ending at its first zero character. The extension is the run's; when
// that holds "*" or "?" it is the old name's own (the text after its last
// ".", and no "." when it has none). Refused when the name holds a folder
// separator (the file would leave its folder), a control character (C0,
// DEL or C1), a character that makes it read as another (a format character,
// U+2028/9, a tag character: platform::IsInvisibleFormat), begins with "."
// where that hides a file that was not hidden before, or, on Windows, holds
// ":" or is a device's name. `options` may
// first replace refused characters, name the file by its one part, and cut
// the name to fit the folder's file system (`rules`).
TagName NameFromTags(const std::string& artist, const std::string& title,
                     const std::string& runExtension, const std::string& oldName,
                     const NameOptions& options = {}, const platform::NamingRules& rules = {});

class Engine {
public:
    // The tag readers are the engine's own.
    Engine(RunView& view, FolderAccess& folder);

    // The whole run: count, list, then every listed file in list order, each
    // new name made with `options`.
    void RunBatch(const std::string& folderText, const FileSelection& files, RunMode mode,
                  const NameOptions& options = {});
    // Over the files of "*." + extension.
    void RunBatch(const std::string& folderText, const std::string& extension, RunMode mode,
                  const NameOptions& options = {}) {
        RunBatch(folderText, FileSelection::ByExtension(extension), mode, options);
    }

    // The extension of the current (or last) run.
    const std::string& CurrentExtension() const { return currentExtension_; }

    // When a run from tags starts reading ahead (by default once its reads
    // are seen to wait for the disk).
    void SetReadAheadStart(platform::ReadAhead::Start start) { readAheadStart_ = start; }

    void UpdateRunStatus(int done, int total);
    // `tag`: the tag the new name came from, for the file's outcome.
    void RenameOrReport(const std::string& oldPath, const std::string& newPath,
                        std::optional<tags::TagKind> tag = std::nullopt, NameChanges changes = {});
    void TransliterateAndRename(const std::string& fullPath);
    void RenameFromTags(const std::string& fullPath);

private:
    // Reports a processed file; a failure every file of the folder would
    // meet is marked so, and ends the run after it.
    void Report(FileOutcome outcome);

    // The rename of the file at `fullPath` to the name of `parts`, numbered
    // where the run's options say so and the name is taken, then reported.
    void RenameToParts(const std::string& fullPath, NameParts parts, NameChanges changes,
                       std::optional<tags::TagKind> tag);
    // The naming rules of the run's folder, learned once a name option needs
    // them; the defaults before.
    const platform::NamingRules& RulesFor(const std::string& fullPath);

    RunView& view_;
    FolderAccess& folder_;
    NameOptions options_;
    std::optional<platform::NamingRules> rules_;
    std::string runFolder_;
    bool folderFailed_ = false;
    std::string currentExtension_;
    platform::ReadAhead::Start readAheadStart_ = platform::ReadAhead::Start::WhenReadsWait;
};

}  // namespace quillow
