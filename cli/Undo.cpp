#include "cli/Undo.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "cli/FolderEntries.h"
#include "cli/Json.h"
#include "engine/Engine.h"
#include "engine/FolderAccess.h"
#include "engine/Paths.h"
#include "engine/SimulatedFolder.h"
#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/NamingRules.h"
#include "platform/Recovery.h"

namespace quillow::cli {

namespace {

// Why a logged name cannot be one of the folder's own files, empty when it can.
std::string NameFault(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return "недопустимое имя";
#ifdef _WIN32
    constexpr std::string_view forbidden("/\\:\0", 4);
#else
    constexpr std::string_view forbidden("/\0", 2);
#endif
    if (name.find_first_of(forbidden) != std::string::npos) return "имя с разделителем папок";
    return {};
}

bool IsAbsoluteFolder(const std::string& folder) {
    if (folder.find('\0') != std::string::npos) return false;
#ifdef _WIN32
    // "C:\..." or "\\server\...": "\x" and "C:x" depend on the current drive or folder.
    return (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
           folder.rfind("\\\\", 0) == 0;
#else
    return !folder.empty() && folder.front() == '/';
#endif
}

std::optional<std::uint64_t> Number(const std::optional<std::string>* text) {
    if (text == nullptr || !*text || (*text)->empty() || (**text)[0] == '-') return std::nullopt;
    try {
        return std::stoull(**text);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> SignedNumber(const std::optional<std::string>* text) {
    if (text == nullptr || !*text || (*text)->empty()) return std::nullopt;
    try {
        return std::stoll(**text);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<std::string> UndoPlan::Folders() const {
    std::vector<std::string> folders;
    for (const UndoRename& rename : renames) folders.push_back(rename.folder);
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    return folders;
}

bool ReadUndoLog(const Options& options, UndoPlan& plan, std::vector<std::string>& notes,
                 std::string& error) {
    plan = UndoPlan{};
    notes.clear();
    std::ifstream log(PathFromBytes(options.undoLog), std::ios::binary);
    std::string content;
    if (log) content.assign(std::istreambuf_iterator<char>(log), {});
    if (!log.is_open() || log.bad()) {
        error = options.undoLog + ": журнал невозможно прочитать";
        return false;
    }
    const auto lineError = [&](int number, const std::string& what) {
        error = options.undoLog + ", строка " + std::to_string(number) + ": " + what;
        return false;
    };

    std::vector<UndoRename>& renames = plan.renames;
    // Pending renames not yet completed, by folder, old and new name.
    std::map<std::string, std::vector<std::size_t>> pending;
    std::size_t at = 0;
    for (int number = 1; at < content.size(); ++number) {
        const std::size_t end = content.find('\n', at);
        const bool cut = end == std::string::npos;
        const std::string line = content.substr(at, cut ? std::string::npos : end - at);
        at = cut ? content.size() : end + 1;
        if (line.empty() || line == "\r") continue;
        const auto record = ParseFlatObject(line);
        const auto text = [&](const char* key) -> const std::optional<std::string>* {
            if (!record) return nullptr;
            const auto found = record->find(key);
            return found == record->end() ? nullptr : &found->second;
        };
        const auto* status = text("status");
        const auto* folder = text("folder");
        const auto* oldName = text("old");
        const auto* newName = text("new");
        if (!status || !*status || !folder || !*folder || !oldName || !*oldName || !newName) {
            // The last line without its line end: the process was ended while
            // writing it, before the rename it announced.
            if (cut) {
                notes.push_back(options.undoLog + ", строка " + std::to_string(number) +
                                ": запись обрезана и пропущена");
                break;
            }
            return lineError(number, "это не запись журнала quillow-cli --log");
        }
        const auto* dryRun = text("dry_run");
        // A dry run renamed nothing.
        if (dryRun && *dryRun && **dryRun == "true") continue;
        const bool started = **status == "pending";
        // A rename that could go neither on nor back left its file under its
        // recovery name, which the next run puts right: it may have happened.
        const bool leftUnder = text("left_under") != nullptr && *text("left_under");
        if (!started && **status != "renamed") {
            // A failed rename's pending record has nothing to undo.
            if (*newName && !leftUnder) {
                auto found = pending.find(**folder + '\0' + **oldName + '\0' + **newName);
                if (found != pending.end() && !found->second.empty()) {
                    renames[found->second.back()].failed = true;
                    found->second.pop_back();
                }
            }
            continue;
        }
        if (!*newName) return lineError(number, "это не запись журнала quillow-cli --log");
        // An edited log must not move files out of their folder or in from another.
        if (!IsAbsoluteFolder(**folder))
            return lineError(number, "папка «" + **folder + "» указана не полным путём");
        for (const std::string* name : {&**oldName, &**newName}) {
            const std::string fault = NameFault(*name);
            if (!fault.empty()) return lineError(number, fault + " «" + *name + "»");
        }
        UndoRename rename{**folder, **oldName, **newName, !started, false, std::nullopt};
        const auto size = Number(text("size"));
        const auto modified = SignedNumber(text("mtime"));
        if (size && modified) {
            platform::FileStamp stamp;
            stamp.size = *size;
#ifdef _WIN32
            // Windows logs keep the system's own time (100 ns since 1601).
            stamp.modifiedNs = platform::NsFromFiletime(*modified);
#else
            stamp.modifiedNs = *modified;
#endif
            if (const auto inode = Number(text("inode"))) {
                stamp.inode = *inode;
                stamp.inodeKept = true;
            }
            rename.stamp = stamp;
        }
        const std::string key = rename.folder + '\0' + rename.oldName + '\0' + rename.newName;
        if (started) {
            pending[key].push_back(renames.size());
            renames.push_back(std::move(rename));
            continue;
        }
        auto found = pending.find(key);
        if (found != pending.end() && !found->second.empty()) {
            UndoRename& begun = renames[found->second.back()];
            found->second.pop_back();
            begun.complete = true;
            if (!begun.stamp) begun.stamp = rename.stamp;
        } else {
            renames.push_back(std::move(rename));
        }
    }
    return true;
}

bool ReadLastJournalRun(const std::string& folder, const std::string& stateFolder,
                        UndoPlan& plan, std::vector<platform::JournalProblem>* problems) {
    platform::FolderIdentity identity;
    if (!platform::IdentifyFolder(folder, identity)) return false;
    const std::vector<std::string> files = platform::RunFilesOf(stateFolder, identity);
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        platform::RunRecord run;
        platform::JournalProblem problem;
        // An undo's own run is taken back only when asked for by its id.
        if (!run.Load(*file, {}, problem)) {
            if (problems != nullptr) problems->push_back(std::move(problem));
            continue;
        }
        if (run.Action() == platform::RunAction::Undo) continue;
        UndoPlan found;
        found.reportBackAlready = false;
        for (std::size_t i = 0; i < run.StepCount(); ++i) {
            platform::JournalStep step;
            // A leftover the run put right, or moved aside to check: the
            // earlier run's business, not this one's.
            if (!run.MayBeDone(i) || !run.Step(i, step) || !platform::IsOwnRename(step)) continue;
            // One not known to be complete is taken back only from where its
            // file provably is.
            found.renames.push_back(
                {folder, step.oldName, step.newName, step.done, false, step.stamp});
        }
        if (!found.renames.empty()) {
            plan = std::move(found);
            return true;
        }
    }
    return false;
}

int TakeBack(const Options& options, TerminalView& view, const UndoPlan& plan) {
    const std::vector<UndoRename>& renames = plan.renames;
    int handled = 0;
    // The undo's renames are a run of their own in each folder's journal,
    // recorded as a run's are, so that an undo killed halfway is put right
    // and can be undone in turn.
    std::map<std::string, std::unique_ptr<DiskFolderAccess>> disks;
    std::map<std::string, std::unique_ptr<SimulatedFolder>> simulated;
    // A dry run's view of the stamps: where it has pretended to move a file.
    std::map<std::string, std::optional<platform::FileStamp>> moved;
    const auto stampAt = [&](const std::string& path) {
        const auto found = moved.find(path);
        return found != moved.end() ? found->second : platform::StampOf(path);
    };
    // Each folder's access, made once; what an interrupted run or undo left
    // there is put right first, as a run does (the journal lists it), so
    // that a file on its way is at one of its names before it is looked for.
    const auto accessOf = [&](const std::string& path) -> FolderAccess& {
        view.SetFolder(path);
        std::vector<platform::LeftoverRecovery> recovered;
        FolderAccess* access = nullptr;
        if (!options.dryRun) {
            auto& disk = disks[path];
            if (disk) return *disk;
            disk = std::make_unique<DiskFolderAccess>();
            disk->Journal().SetObserver(
                [&view](const platform::JournalStep& step) { view.Announced(step); });
            (void)disk->Journal().Open(path, platform::RunAction::Undo);
            std::vector<std::string> names;
            std::vector<std::string> leftovers;
            if (platform::ScanFolderFiles(path, "*", names, leftovers) && !leftovers.empty()) {
                recovered = platform::RecoverLeftovers(path, leftovers, disk->Journal());
            }
            access = disk.get();
        } else {
            auto& pretended = simulated[path];
            if (pretended) return *pretended;
            std::vector<std::string> entries;
            ReadFolderEntries(path, entries);
            pretended = std::make_unique<SimulatedFolder>(
                std::vector<std::string>{}, platform::FolderNamingRules(path, entries));
            pretended->Load(path, std::move(entries));
            recovered = pretended->RecoverLeftovers(path, "*", RunMode::Transliterate);
            access = pretended.get();
        }
        std::vector<std::string> unknown;
        for (const platform::LeftoverRecovery& recovery : recovered) {
            if (recovery.unknown) {
                unknown.push_back(recovery.leftover);
                continue;
            }
            view.FileDone(RecoveryOutcome(recovery));
            // The dry run's stamps follow the file it pretends to move.
            if (options.dryRun && recovery.result.ok() && !recovery.newName.empty() &&
                !recovery.changed) {
                const std::string from = JoinFolderAndName(path, recovery.leftover);
                moved[JoinFolderAndName(path, recovery.newName)] = stampAt(from);
                moved[from] = std::nullopt;
            }
        }
        if (!unknown.empty()) view.UnknownLeftovers(unknown);
        return *access;
    };
    for (const std::string& folder : plan.Folders()) (void)accessOf(folder);
    for (auto it = renames.rbegin(); it != renames.rend(); ++it) {
        if (view.StopRequested()) break;
        if (it->failed) continue;
        const std::string current = JoinFolderAndName(it->folder, it->newName);
        const std::string previous = JoinFolderAndName(it->folder, it->oldName);
        const std::optional<platform::FileStamp> atNew = stampAt(current);
        if (it->stamp && !(atNew && atNew->Matches(*it->stamp))) {
            const std::optional<platform::FileStamp> atOld = stampAt(previous);
            if (!atNew && atOld && atOld->Matches(*it->stamp)) {
                // Back already (an earlier undo), or never renamed (a pending record).
                if (it->complete && plan.reportBackAlready) {
                    view.FileDone({.oldName = it->newName,
                                   .newName = it->oldName,
                                   .status = FileOutcome::Status::Unchanged,
                                   .rename = {platform::RenameStatus::Renamed, 0}});
                }
                continue;
            }
            // A rename never completed is not known to have happened.
            if (!it->complete) continue;
            FileOutcome outcome{
                .oldName = it->newName, .newName = it->oldName, .status = FileOutcome::Status::Failed};
            if (atNew) {
                outcome.refusal = NameRefusal::ChangedSinceLogged;
            } else {
                outcome.rename = {platform::RenameStatus::SourceGone, 0};
            }
            ++handled;
            view.FileDone(outcome);
            continue;
        }
        if (!it->complete && !it->stamp) continue;
        FolderAccess& folder = accessOf(it->folder);
        view.SetFolder(it->folder);
        // The file goes back from its new name to its old one, as a run's
        // rename would go, with the same outcome.
        const FileOutcome outcome = RenameFile(folder, current, previous);
        if (options.dryRun && outcome.rename.ok()) {
            moved[previous] = atNew;
            moved[current] = std::nullopt;
        }
        ++handled;
        view.FileDone(outcome);
    }
    return handled;
}

}  // namespace quillow::cli
