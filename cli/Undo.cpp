/*
 * Takes earlier renames back, from the journal of runs or from a log of JSON lines, and lists the
 * runs the journal has for a folder. The kind of path given decides the way: a folder or no path
 * leads to the journal, a run file of the journal to that one run, and another file is read as a
 * log. The folders concerned are held before a name is changed, and outside a dry run the plan or
 * log acted on is read after that. A journal plan is carried out in one call, while a log is
 * walked from its last entry to its first with a take-back per folder. One TerminalView, shared by
 * both ways, shows each outcome and keeps the counts from which the exit status is made.
 */
#include "cli/Undo.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "cli/FolderEntries.h"
#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "engine/FolderAccess.h"
#include "engine/Paths.h"
#include "engine/SimulatedFolder.h"
#include "engine/Undo.h"
#include "frontend/OutcomeText.h"
#include "platform/FileSystem.h"
#include "platform/FolderIdentity.h"
#include "platform/JournalFormat.h"
#include "platform/NamingRules.h"
#include "platform/StateFolder.h"
#include "platform/TokenNames.h"

namespace quillow::cli {

namespace {

// 1 stands for files or a folder that failed, 2 for a request that is not carried out (an unusable
// log, a question not confirmed), 3 for a run that is still going.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBusy = 3;

// A log's record is one line of a few names and numbers: anything much
// longer is no record of ours.
constexpr std::size_t kMaxLogLine = 64 * 1024;

// --------------------------------------------------------------- the log

// Why a logged name cannot be one of the folder's own files, empty when it can.
std::string NameFault(const std::string& name) {
    // Neither "." nor ".." holds a separator, so the search below would let them through although
    // they name folders.
    if (name.empty() || name == "." || name == "..") return "недопустимое имя";
#ifdef _WIN32
    // The length is given so that the zero byte belongs to the set: built from the pointer alone,
    // the view would end before it. The colon is refused here because on Windows it can name a
    // drive or a stream of a file.
    constexpr std::string_view forbidden("/\\:\0", 4);
#else
    constexpr std::string_view forbidden("/\0", 2);
#endif
    if (name.find_first_of(forbidden) != std::string::npos) return "имя с разделителем папок";
    return {};
}

bool IsAbsoluteFolder(const std::string& folder) {
    // The text of a log may hold a zero byte, at which a C path call would end, so that a
    // different folder would be meant than the one checked.
    if (folder.find('\0') != std::string::npos) return false;
#ifdef _WIN32
    // "C:\..." or "\\server\...": "\x" and "C:x" depend on the current drive or folder.
    return (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
           folder.rfind("\\\\", 0) == 0;
#else
    return !folder.empty() && folder.front() == '/';
#endif
}

using Record = std::map<std::string, std::optional<std::string>>;

// Keeps two cases apart that callers treat differently: a null pointer when the line did not parse
// or lacks the key, and a pointer to an empty optional when the key is there without a value. The
// pointer leads into `record` and is good only as long as that lives.
const std::optional<std::string>* Member(const std::optional<Record>& record, const char* key) {
    if (!record) return nullptr;
    const auto found = record->find(key);
    return found == record->end() ? nullptr : &found->second;
}

// A leading minus is refused first because std::stoull takes it and wraps: "-1" would come out as
// 18446744073709551615. Text that is no number, or one too large, makes it throw and gives
// nothing.
std::optional<std::uint64_t> Number(const std::optional<std::string>* text) {
    if (text == nullptr || !*text || (*text)->empty() || (**text)[0] == '-') return std::nullopt;
    try {
        return std::stoull(**text);
    } catch (...) {
        return std::nullopt;
    }
}

// Unlike Number, this lets a minus through: a modification time before the epoch is negative.
std::optional<std::int64_t> SignedNumber(const std::optional<std::string>* text) {
    if (text == nullptr || !*text || (*text)->empty()) return std::nullopt;
    try {
        return std::stoll(**text);
    } catch (...) {
        return std::nullopt;
    }
}

// The stamp a record gives (size and mtime, inode where kept).
std::optional<platform::FileStamp> StampOfRecord(const std::optional<Record>& record) {
    // Half a stamp counts as none: without both a size and a time the record is treated as
    // unstamped.
    const auto size = Number(Member(record, "size"));
    const auto modified = SignedNumber(Member(record, "mtime"));
    if (!size || !modified) return std::nullopt;
    platform::FileStamp stamp;
    stamp.size = *size;
#ifdef _WIN32
    // Windows logs keep the system's own time (100 ns since 1601).
    stamp.modifiedNs = platform::NsFromFiletime(*modified);
#else
    stamp.modifiedNs = *modified;
#endif
    // The inode is optional; inodeKept tells a logged inode from the member's default value.
    if (const auto inode = Number(Member(record, "inode"))) {
        stamp.inode = *inode;
        stamp.inodeKept = true;
    }
    return stamp;
}

// Lines of a file one at a time, in bounded memory.
class LineReader {
public:
    // Keeps a reference, so the file must stay open and in place as long as the reader is used.
    explicit LineReader(const platform::ReadOnlyFile& file) : file_(file) {}
    // The next line (without its newline), its offset, and whether it
    // ended without one (the file's last); false at the end, or with
    // `failed` when the file cannot be read or holds a line too long.
    bool Next(std::string& line, std::uint64_t& offset, bool& cut, bool& failed) {
        line.clear();
        // The offset is what an entry keeps in place of the text, for LineAt to find the line
        // again.
        offset = position_;
        cut = false;
        failed = false;
        for (;;) {
            // The buffer is refilled once it is used up. position_ moves together with start_, so
            // at this point it is the file offset of the first byte not yet read.
            if (start_ == filled_) {
                const std::int64_t got = file_.ReadAt(position_, buffer_.data(), buffer_.size());
                if (got < 0) {
                    failed = true;
                    return false;
                }
                // At the end of the file, text gathered without a newline is handed out once as a
                // cut line; the next call finds nothing gathered and returns false.
                if (got == 0) {
                    cut = !line.empty();
                    return cut;
                }
                start_ = 0;
                filled_ = static_cast<std::size_t>(got);
            }
            // A line may span two fills. With full 65536-byte reads, a line of 100 bytes at offset
            // 65500 gives 36 bytes from the first fill and 64 from the second; its newline is
            // counted but not stored, so the next line starts at 65601.
            const char* begin = buffer_.data() + start_;
            const void* newline = std::memchr(begin, '\n', filled_ - start_);
            const std::size_t length =
                newline != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(newline) - begin)
                    : filled_ - start_;
            line.append(begin, length);
            position_ += length + (newline != nullptr ? 1 : 0);
            start_ += length + (newline != nullptr ? 1 : 0);
            // Checked after each piece, so a file without newlines is given up after at most two
            // buffers' worth of text instead of being gathered whole.
            if (line.size() > kMaxLogLine) {
                failed = true;
                return false;
            }
            if (newline != nullptr) return true;
        }
    }

private:
    const platform::ReadOnlyFile& file_;
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
    std::size_t start_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace

// Reads one line again from an offset that Read kept. It has its own small buffer and goes on at
// offset + line.size(), so lines can be fetched in whatever order they are wanted.
bool LoggedRenames::LineAt(std::uint64_t offset, std::string& line) const {
    line.clear();
    char buffer[4096];
    while (line.size() <= kMaxLogLine) {
        const std::int64_t got = file_.ReadAt(offset + line.size(), buffer, sizeof buffer);
        // A last line without a newline is still found: what was gathered before the end of the
        // file is the line.
        if (got <= 0) return !line.empty();
        const void* newline = std::memchr(buffer, '\n', static_cast<std::size_t>(got));
        if (newline != nullptr) {
            line.append(buffer,
                        static_cast<std::size_t>(static_cast<const char*>(newline) - buffer));
            return true;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return false;
}

// Makes one entry of the two records a rename usually leaves, "pending" before it and "renamed"
// after it. A pending record at offset 0 and its "renamed" at 180 become one complete entry with
// record 0. Entries hold offsets instead of names, which keeps a long log small in memory; file_
// therefore stays open for Get.
bool LoggedRenames::Read(const std::string& path, std::vector<std::string>& notes,
                         std::string& error) {
    // An undo reads the same log twice, so what the first reading left must go, or each rename
    // would be there twice.
    entries_.clear();
    folders_.clear();
    notes.clear();
    file_.Close();
    // Only a regular file, never waiting on its opening (a FIFO named like a log).
    if (!file_.Open(path)) {
        error = path + ": журнал невозможно прочитать";
        return false;
    }
    const auto lineError = [&](std::size_t number, const std::string& what) {
        error = path + ", строка " + std::to_string(number) + ": " + what;
        return false;
    };
    // Each folder's path is stored once, in folders_, and entries refer to it by index.
    std::map<std::string, std::uint32_t> folderIndex;
    // Pending renames not yet completed, by folder, old and new name: a run
    // completes each right after it, so these stay few.
    std::map<std::string, std::vector<std::size_t>> pending;
    // Of several pending renames with the same key the latest is taken, as it is the one being
    // completed. What is handed out is an index, not a pointer, because entries_ may move its
    // elements when it grows.
    const auto takePending = [&pending](const std::string& key) -> long {
        const auto found = pending.find(key);
        if (found == pending.end()) return -1;
        const long index = static_cast<long>(found->second.back());
        found->second.pop_back();
        if (found->second.empty()) pending.erase(found);
        return index;
    };
    LineReader lines(file_);
    std::string line;
    std::uint64_t offset = 0;
    bool cut = false;
    bool failed = false;
    std::size_t number = 0;
    while (lines.Next(line, offset, cut, failed)) {
        ++number;
        // Blank lines are passed over but counted, so that the line numbers in messages match the
        // file.
        if (line.empty() || line == "\r") continue;
        const std::optional<Record> record = ParseFlatObject(line);
        const auto* status = Member(record, "status");
        const auto* folder = Member(record, "folder");
        const auto* oldName = Member(record, "old");
        const auto* newName = Member(record, "new");
        // "new" must be present but may be without a value here, since a file that was not renamed
        // may have no new name. For a rename the value is demanded further down.
        if (!status || !*status || !folder || !*folder || !oldName || !*oldName || !newName) {
            // The last line without its line end: the process was ended while
            // writing it, before the rename it announced.
            if (cut) {
                // A cut line whose members are all there does not come here: it is taken as a full
                // record.
                notes.push_back(path + ", строка " + std::to_string(number) +
                                ": запись обрезана и пропущена");
                break;
            }
            return lineError(number, "это не запись журнала quillow-cli --log");
        }
        const auto* dryRun = Member(record, "dry_run");
        // A dry run renamed nothing.
        if (dryRun && *dryRun && **dryRun == "true") continue;
        // A pending entry that no later record completes stays incomplete: the rename may or may
        // not have happened, and the take-back is told so.
        const bool started = **status == "pending";
        // A rename that could go neither on nor back left its file under its
        // recovery name, which the next run puts right: it may have happened.
        const auto* leftUnder = Member(record, "left_under");
        const bool waited = leftUnder != nullptr && *leftUnder;
        if (!started && **status != "renamed") {
            // A failed rename's pending record has nothing to undo.
            if (*newName) {
                // The zero bytes keep the parts apart, so that "ab" with "c" and "a" with "bc"
                // give different keys. Keys go into `pending` after their names and folder were
                // checked to hold no zero byte.
                const long begun = takePending(**folder + '\0' + **oldName + '\0' + **newName);
                if (begun >= 0) {
                    // `failed` makes the undo skip the entry. With leftUnder set it stays in play,
                    // still incomplete, and Get fetches the recovery name from this later record.
                    Entry& entry = entries_[static_cast<std::size_t>(begun)];
                    if (waited) {
                        entry.leftUnder = offset;
                    } else {
                        entry.failed = true;
                    }
                }
            }
            continue;
        }
        // From here on the record is a rename, begun or done, and cannot be undone without its new
        // name.
        if (!*newName) return lineError(number, "это не запись журнала quillow-cli --log");
        // An edited log must not move files out of their folder or in from another.
        if (!IsAbsoluteFolder(**folder))
            return lineError(number, "папка «" + **folder + "» указана не полным путём");
        for (const std::string* name : {&**oldName, &**newName}) {
            const std::string fault = NameFault(*name);
            if (!fault.empty()) return lineError(number, fault + " «" + *name + "»");
        }
        // The index offered is the place the folder would get in folders_; for a folder already
        // known, emplace leaves the map alone and gives back the earlier index.
        const auto [at, added] =
            folderIndex.emplace(**folder, static_cast<std::uint32_t>(folders_.size()));
        if (added) folders_.push_back(**folder);
        const bool stamped = StampOfRecord(record).has_value();
        const std::string key = **folder + '\0' + **oldName + '\0' + **newName;
        if (started) {
            // The size before push_back is the index the new entry gets, so this line has to come
            // first.
            pending[key].push_back(entries_.size());
            entries_.push_back({offset, stamped ? offset : kNone, kNone, at->second, false, false});
            continue;
        }
        const long begun = takePending(key);
        if (begun >= 0) {
            Entry& entry = entries_[static_cast<std::size_t>(begun)];
            entry.complete = true;
            // The stamp of the pending record comes first; the completed record's is used when the
            // pending one had none.
            if (entry.stamp == kNone && stamped) entry.stamp = offset;
        } else {
            // A "renamed" record without a pending one before it stands for the whole rename by
            // itself.
            entries_.push_back({offset, stamped ? offset : kNone, kNone, at->second, true, false});
        }
    }
    // Next also returns false at a read error or an overlong line. The latest renames, which go
    // back first, could then be missing, so no entry is kept.
    if (failed) {
        entries_.clear();
        error = path + ": журнал невозможно прочитать";
        return false;
    }
    return true;
}

// Reads the entry's lines again and fills `rename`. False means that the record can no longer be
// read as it was when Read went through it.
bool LoggedRenames::Get(std::size_t i, LoggedRename& rename) const {
    if (i >= entries_.size()) return false;
    const Entry& entry = entries_[i];
    std::string line;
    if (!LineAt(entry.record, line)) return false;
    const std::optional<Record> record = ParseFlatObject(line);
    const auto* oldName = Member(record, "old");
    const auto* newName = Member(record, "new");
    if (!oldName || !*oldName || !newName || !*newName) return false;
    rename.folder = folders_[entry.folder];
    rename.oldName = **oldName;
    rename.newName = **newName;
    rename.complete = entry.complete;
    rename.failed = entry.failed;
    // The caller passes the same object for entry after entry, so a stamp or recovery name of the
    // one before must not remain.
    rename.stamp.reset();
    rename.leftUnder.clear();
    if (entry.stamp != kNone) {
        // The stamp may stand in another line than the names. `line` can be overwritten for it,
        // since the names are already copied out of the parsed record.
        if (entry.stamp != entry.record && !LineAt(entry.stamp, line)) return false;
        rename.stamp = StampOfRecord(entry.stamp == entry.record ? record : ParseFlatObject(line));
    }
    if (entry.leftUnder != kNone && LineAt(entry.leftUnder, line)) {
        const std::optional<Record> failed = ParseFlatObject(line);
        const auto* waited = Member(failed, "left_under");
        // Read does not check this name, so it gets the same test here as the others. One that
        // fails it is left out, and the rename goes on without a recovery name.
        if (waited && *waited && NameFault(**waited).empty()) rename.leftUnder = **waited;
    }
    return true;
}

std::vector<std::string> LoggedRenames::Folders() const {
    // A copy is sorted because entries point into folders_ by index: sorting that itself would
    // give renames the wrong folder.
    std::vector<std::string> folders = folders_;
    std::sort(folders.begin(), folders.end());
    return folders;
}

namespace {

// --------------------------------------------------------------- undo

// The access to one folder a take-back goes through: the disk, or for a
// dry run the folder's names, pretended on.
std::unique_ptr<FolderAccess> AccessFor(const std::string& folder, bool dryRun,
                                        TerminalView& view) {
    // The observer keeps a reference to `view`, which must therefore outlive the access returned.
    if (!dryRun) {
        auto disk = std::make_unique<DiskFolderAccess>();
        // The log's record of each rename back, from the journal's announcement.
        disk->Journal().SetObserver(
            [&view](const platform::JournalStep& step) { view.Announced(step); });
        return disk;
    }
    std::vector<std::string> entries;
    ReadFolderEntries(folder, entries);
    // The naming rules are worked out from the entries, so this has to come before they are moved
    // into the simulated folder.
    auto simulated = std::make_unique<SimulatedFolder>(
        std::vector<std::string>{}, platform::FolderNamingRules(folder, entries));
    simulated->Load(folder, std::move(entries));
    return simulated;
}

// The first bytes of a run file of the journal.
bool IsRunFile(const std::string& path) {
    platform::ReadOnlyFile file;
    if (!file.Open(path)) return false;
    // The space is part of the comparison, so a first word that merely starts like the magic does
    // not match. A file shorter than this gives a short read and is no run file.
    const std::string magic = std::string(platform::journal::kMagic) + " ";
    std::string head(magic.size(), '\0');
    return file.ReadAt(0, head.data(), head.size()) == static_cast<std::int64_t>(head.size()) &&
           head == magic;
}

// The folder of `given` (empty: the current one), as its links lead.
std::string FolderOf(const std::string& given) {
    const std::string text = given.empty() ? "." : given;
    std::string folder = platform::CanonicalFolder(text);
    // When no canonical path can be had, the absolute one serves, so the result does not hang on a
    // relative text.
    return folder.empty() ? AbsoluteFolder(text) : folder;
}

// A position in the list of runs (1 the newest), or 0 for an id.
std::size_t PositionOf(const std::string& choice) {
    // Length alone tells the two apart: with ids of 8 digits, "12" is position 12 and "00000012"
    // is an id. std::stoul would throw on text without digits, so this counts on the option having
    // been checked when it was parsed.
    if (choice.empty() || choice.size() >= platform::kTokenLength) return 0;
    return static_cast<std::size_t>(std::stoul(choice));
}

// Carries out one undo request. Each way through it returns the exit status, and a non-zero status
// from holdFolders is passed on unchanged.
class UndoCommand {
public:
    explicit UndoCommand(UndoSession& session)
        : session_(session),
          options_(session.options),
          view_(options_, TagVersionChoice::Always2, session.streams) {
        // Makes the summary count files put back, and keeps the view from reporting that no file
        // matched when nothing was processed.
        view_.SetUndo(true);
        view_.SetStopCheck(session.stopRequested);
    }

    int Run();

private:
    int List(const std::string& folder);
    int FromJournal(UndoPlan plan, bool lastRun);
    int FromLog();
    int Finish(bool fromJournal, int handled, bool lastRun, const std::string& id);
    bool Stopped() const { return session_.stopRequested && session_.stopRequested(); }

    // Members are initialised in the order declared here: view_ is built from options_, which in
    // turn refers into session_, so the order must stay.
    UndoSession& session_;
    const Options& options_;
    TerminalView view_;
};

int UndoCommand::Run() {
    const std::string& given = options_.undoLog;
    const bool folderGiven = given.empty() || platform::IsDirectory(given);
    // Listing changes no names and is done without holding the folder, so it also works while a
    // run is going.
    if (options_.undoList) {
        if (!folderGiven) {
            view_.Note(given + ": это не папка");
            return kExitUsage;
        }
        return List(FolderOf(given));
    }
    // Must come before the log branch, which would refuse a run file as a broken log.
    if (!folderGiven && IsRunFile(given)) {
        if (!options_.undoRun.empty()) {
            view_.Note("--run указывает запуск папки, а " + given + " — сам журнал запуска");
            return kExitUsage;
        }
        // Its folder is known once the file is read; read again once held.
        const UndoPlan first = PlanUndoOfRunFile(given, platform::StateFolder());
        // These verdicts leave no folder to hold; FromJournal just tells the reason.
        if (first.verdict == UndoPlan::Verdict::Unreadable ||
            first.verdict == UndoPlan::Verdict::FolderUnavailable) {
            return FromJournal(first, false);
        }
        if (const int status = session_.holdFolders({first.folder})) return status;
        return FromJournal(PlanUndoOfRunFile(given, platform::StateFolder()), false);
    }
    if (!folderGiven) {
        if (!options_.undoRun.empty()) {
            view_.Note(given + ": это не папка");
            return kExitUsage;
        }
        return FromLog();
    }
    const std::string folder = FolderOf(given);
    std::string id = options_.undoRun;
    // 0, for an empty choice or an id, skips this block. An empty id means the last run further
    // down.
    if (const std::size_t position = PositionOf(id)) {
        // A position names a run only as the list stands now: taken where
        // the user sees which run it is, and asked.
        const RunHistory history = ListJournaledRuns(folder, platform::StateFolder());
        const std::string meant =
            position <= history.runs.size() ? history.runs[position - 1].id : "—";
        // Comes before the range check and regardless of --yes and --dry-run: without a terminal a
        // position is refused even when it exists, and the note gives the id to use instead.
        if (!view_.CanAsk()) {
            view_.Note(frontend::Say(frontend::Said::PositionNeedsTerminal, {id, meant}));
            return kExitUsage;
        }
        if (position > history.runs.size()) {
            view_.Note(frontend::Say(frontend::Said::NoSuchPosition,
                                     {id, std::to_string(history.runs.size())}));
            return kExitUsage;
        }
        const std::string shown = frontend::RunAtPositionText(position, history.runs[position - 1]);
        if (options_.dryRun || options_.yes) {
            view_.Note(shown);
        } else if (!view_.Confirm(shown, frontend::Say(frontend::Said::ConfirmRun))) {
            view_.Note(frontend::Say(frontend::Said::NotConfirmed));
            return kExitUsage;
        }
        // From here the id counts. Should another run be added before the folder is held, position
        // 2 would become 3, but the id still means the run that was shown.
        id = meant;
    }
    // Comes after the question, so the folder is not held while an answer is awaited.
    if (const int status = session_.holdFolders({folder})) return status;
    // Read once the folder is held: a run that held it may have added to it.
    if (id.empty()) return FromJournal(PlanUndoOfLastRun(folder, platform::StateFolder()), true);
    return FromJournal(PlanUndo(folder, id, platform::StateFolder()), false);
}

int UndoCommand::List(const std::string& folder) {
    const RunHistory history = ListJournaledRuns(folder, platform::StateFolder());
    if (!history.problems.empty()) view_.JournalProblems(history.problems);
    if (history.runs.empty()) {
        // An empty history is an answer, not an error, hence status 0. With --json standard output
        // stays empty, as the note goes to standard error.
        view_.Note(frontend::Say(frontend::Said::NoRunsInJournal));
        return 0;
    }
    std::FILE* out = session_.streams.out;
    const auto write = [out](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), out);
    };
    if (options_.json) {
        const auto ids = [](const std::vector<std::string>& list) {
            std::string text = "[";
            // The text starts as "[", so a size above 1 means that an id is already there and a
            // comma is due.
            for (const std::string& id : list)
                text += (text.size() > 1 ? ", " : "") + JsonString(id);
            return text + "]";
        };
        for (std::size_t i = 0; i < history.runs.size(); ++i) {
            const JournaledRun& run = history.runs[i];
            // One object per line; the position is the number --run takes, so it starts at 1.
            write("{\"position\": " + std::to_string(i + 1) + ", \"id\": " + JsonString(run.id) +
                  ", \"started\": " + JsonString(frontend::StartedText(run.startedNs)) +
                  ", \"started_ns\": " + std::to_string(run.startedNs) +
                  ", \"action\": " + JsonString(platform::RunActionText(run.action)) +
                  ", \"renamed\": " + std::to_string(run.renamed) +
                  ", \"taken_back\": " + std::to_string(run.takenBack) +
                  ", \"at_new_names\": " + std::to_string(run.atNewNames) +
                  ", \"going\": " + (run.going ? "true" : "false") + ", \"interrupted\": " +
                  (run.interrupted ? "true" : "false") + ", \"undoes\": " + ids(run.undoes) +
                  ", \"undone_by\": " + ids(run.undoneBy) + "}\n");
        }
        std::fflush(out);
        return 0;
    }
    using frontend::Said;
    std::vector<std::vector<std::string>> rows;
    rows.push_back({frontend::Say(Said::RunListPosition), frontend::Say(Said::RunListId),
                    frontend::Say(Said::RunListStarted), frontend::Say(Said::RunListAction),
                    frontend::Say(Said::RunListRenamed), frontend::Say(Said::RunListAtNewNames),
                    frontend::Say(Said::RunListState)});
    for (std::size_t i = 0; i < history.runs.size(); ++i) {
        const JournaledRun& run = history.runs[i];
        rows.push_back({std::to_string(i + 1), run.id, frontend::StartedText(run.startedNs),
                        frontend::RunActionName(run.action), std::to_string(run.renamed),
                        std::to_string(run.atNewNames), frontend::RunStateText(run)});
    }
    // Widths are in columns, not bytes: a Cyrillic letter takes two bytes in UTF-8 but one column,
    // and counting bytes would put the table out of line.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], Columns(row[c]));
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Pads to the column's width and two spaces more: a cell of 3 columns in a column of 8
            // gets 7. The last cell gets no padding, but an empty one would leave that of its
            // neighbour, which is trimmed below.
            if (c + 1 < row.size()) line.append(widths[c] - Columns(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        write(line + "\n");
    }
    std::fflush(out);
    return 0;
}

// Turns a plan into an exit status. `lastRun` does not change what is undone, just how it is
// worded.
int UndoCommand::FromJournal(UndoPlan plan, bool lastRun) {
    using Verdict = UndoPlan::Verdict;
    if (plan.verdict != Verdict::Ready) {
        if (!plan.problems.empty()) view_.JournalProblems(plan.problems);
        const std::string why = frontend::UndoRefusalText(plan, lastRun);
        switch (plan.verdict) {
            // The names are already as the undo would leave them, so this is a success, with the
            // usual summary.
            case Verdict::AlreadyUndone:
            case Verdict::RenamedNothing:
                view_.Note(why);
                view_.Finish();
                return 0;
            case Verdict::Going:
                view_.Note(why);
                return kExitBusy;
            case Verdict::NoRunToUndo:
                view_.Note((options_.undoLog.empty() ? std::string() : options_.undoLog + ": ") +
                           why);
                return kExitUsage;
            default:
                view_.Note(why);
                return kExitUsage;
        }
    }
    // More goes back here than was asked for, so consent is needed: --yes gives it, a dry run
    // needs none, and without a terminal to ask on the undo ends before a name is touched.
    if (!plan.later.empty()) {
        // What the undo takes back besides the run asked for, said first.
        const std::string later = frontend::LaterRunsText(plan);
        if (options_.dryRun || options_.yes) {
            view_.Note(later);
        } else if (!view_.CanAsk()) {
            view_.Note(later);
            view_.Note(frontend::Say(frontend::Said::LaterRunsNeedYes));
            return kExitUsage;
        } else if (!view_.Confirm(later, frontend::Say(frontend::Said::ConfirmLaterRuns))) {
            view_.Note(frontend::Say(frontend::Said::NotConfirmed));
            return kExitUsage;
        }
    }
    // Set before the take-back, since the log records written during it name the folder the view
    // has at that moment.
    view_.SetFolder(plan.folder);
    const std::unique_ptr<FolderAccess> access = AccessFor(plan.folder, options_.dryRun, view_);
    const UndoReport report = TakeBackRuns(plan, *access, view_, options_.dryRun);
    // Does not go through this class's Finish: with nothing handled and no file failed, that could
    // report the names as already back.
    if (report.refused) {
        view_.Finish();
        return kExitFailed;
    }
    return Finish(true, report.handled, lastRun, plan.id);
}

int UndoCommand::FromLog() {
    LoggedRenames log;
    std::vector<std::string> notes;
    std::string error;
    // Read again once the folders are held: a run that held one may have
    // logged more meanwhile.
    bool read = log.Read(options_.undoLog, notes, error);
    // The first reading serves to learn which folders to hold. A dry run changes nothing and works
    // from that reading.
    if (read) {
        if (const int status = session_.holdFolders(log.Folders())) return status;
        if (!options_.dryRun) read = log.Read(options_.undoLog, notes, error);
    }
    if (!read) {
        view_.Note(error);
        return kExitUsage;
    }
    // Told after the last reading, which starts its notes afresh, so a note found in both readings
    // is shown once.
    for (const std::string& note : notes) view_.Note(note);
    // Each folder's take-back begins (its leftovers put right, its record
    // opened) before any file goes back.
    struct Folder {
        // `access` is declared before `back`, which works through it, and so is destroyed after
        // it.
        std::unique_ptr<FolderAccess> access;
        std::unique_ptr<TakeBack> back;
        bool usable = false;
    };
    std::map<std::string, Folder> folders;
    for (const std::string& name : log.Folders()) {
        // A stop leaves the remaining folders out of the map, so what is in it has a take-back
        // that was begun.
        if (Stopped()) break;
        Folder& folder = folders[name];
        view_.SetFolder(name);
        folder.access = AccessFor(name, options_.dryRun, view_);
        folder.back = std::make_unique<TakeBack>(*folder.access, view_, name, options_.dryRun);
        folder.usable = folder.back->Begin();
    }
    int handled = 0;
    LoggedRename rename;
    // The newest rename goes back first. After a -> b and then b -> c the file is at c: c -> b
    // must come before b -> a. With a count of 3 the loop visits 2, 1, 0; with 0 it does not run.
    for (std::size_t i = log.Count(); i-- > 0;) {
        if (Stopped()) break;
        if (!log.Get(i, rename) || rename.failed) continue;
        // Renames of a folder that was not begun, could not begin or has failed since are passed
        // over, while those of other folders still go back.
        const auto found = folders.find(rename.folder);
        if (found == folders.end() || !found->second.usable) continue;
        TakeBack& back = *found->second.back;
        view_.SetFolder(rename.folder);
        if (back.One({rename.oldName, rename.newName, rename.complete, rename.stamp,
                      rename.leftUnder})) {
            ++handled;
        }
        // A failure every file of the folder would meet was told once.
        if (back.FolderFailed()) found->second.usable = false;
    }
    // Reached after a stop too, so each take-back that was begun is also ended.
    for (auto& [name, folder] : folders) folder.back->End();
    return Finish(false, handled, false, {});
}

// `handled`, `lastRun` and `id` matter for a journal undo, where they choose the note for a run
// that left nothing to do.
int UndoCommand::Finish(bool fromJournal, int handled, bool lastRun, const std::string& id) {
    // Nothing moved and nothing failed: the run's names are back already.
    if (fromJournal && handled == 0 && view_.Failures() == 0 && !Stopped()) {
        view_.Note(lastRun ? frontend::Say(frontend::Said::NothingToUndo)
                           : frontend::Say(frontend::Said::RunNamesBack, {id}));
    }
    view_.Finish(Stopped());
    // One failed file is enough for status 1, even when others went back.
    return view_.Failures() > 0 || view_.FolderFailed() ? kExitFailed : 0;
}

}  // namespace

int Undo(UndoSession& session) {
    // The command keeps references into `session`, which the caller owns and which must last for
    // the whole call.
    UndoCommand command(session);
    return command.Run();
}

}  // namespace quillow::cli
