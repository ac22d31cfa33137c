#include "cli/Undo.h"

#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "cli/Json.h"
#include "cli/FolderEntries.h"
#include "engine/Engine.h"
#include "engine/FolderAccess.h"
#include "engine/Paths.h"
#include "engine/SimulatedFolder.h"
#include "platform/NamingRules.h"

namespace quillow::cli {

namespace {

struct LoggedRename {
    std::string folder;
    std::string oldName;
    std::string newName;
};

}  // namespace

bool UndoFromLog(const Options& options, TerminalView& view, std::string& error) {
    std::ifstream log(PathFromBytes(options.undoLog), std::ios::binary);
    if (!log) {
        error = options.undoLog + ": журнал невозможно прочитать";
        return false;
    }
    std::vector<LoggedRename> renames;
    std::string line;
    for (int number = 1; std::getline(log, line); ++number) {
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
            error = options.undoLog + ", строка " + std::to_string(number) +
                    ": это не запись журнала quillow-cli --log";
            return false;
        }
        const auto* dryRun = text("dry_run");
        // A dry run renamed nothing, a failure neither.
        if (**status != "renamed" || (dryRun && *dryRun && **dryRun == "true") || !*newName)
            continue;
        renames.push_back({**folder, **oldName, **newName});
    }
    if (log.bad()) {
        error = options.undoLog + ": журнал невозможно прочитать";
        return false;
    }

    DiskFolderAccess disk;
    std::map<std::string, std::unique_ptr<SimulatedFolder>> simulated;
    for (auto it = renames.rbegin(); it != renames.rend(); ++it) {
        if (view.StopRequested()) break;
        FolderAccess* folder = &disk;
        if (options.dryRun) {
            auto& pretended = simulated[it->folder];
            if (!pretended) {
                std::vector<std::string> entries;
                ReadFolderEntries(it->folder, entries);
                pretended = std::make_unique<SimulatedFolder>(
                    std::vector<std::string>{}, platform::FolderNamingRules(it->folder, entries));
                pretended->Load(it->folder, std::move(entries));
            }
            folder = pretended.get();
        }
        // The file goes back from its new name to its old one, as a run's
        // rename would go, with the same outcome.
        view.FileDone(RenameFile(*folder, JoinFolderAndName(it->folder, it->newName),
                                 JoinFolderAndName(it->folder, it->oldName)));
    }
    return true;
}

}  // namespace quillow::cli
