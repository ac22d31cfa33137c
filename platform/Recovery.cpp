// Renaming without replacing, and putting right what an interrupted rename
// left: the whole decision, once, over the system's calls (FolderOps).
//
// The invariants every step keeps, and the tests that pin them
// (tests/platform/RecoveryTest.cpp unless named):
//
//  1. A name with a token (platform/TokenNames.h) is made only by the run of
//     that token, and only once its journal holds, durably, the line that
//     explains it: the R line of the rename it serves, the A line of a name
//     moved aside, the P line of a placeholder. A run whose journal cannot
//     be written makes no such name (JournalUnavailable).
//  2. A file being renamed is at every instant under one of its old name,
//     its recovery name and its new name; between a link and an unlink it
//     is under two of them, the second link of one file, which the same
//     record explains.
//  3. A placeholder stands only at a name a rename's P line names, holds
//     its run's token (killed before the mark: it is empty, and no younger
//     than that line), and its run ends settled (E) only after it is gone
//     (X).
//  4. Nothing is replaced. Every step that may meet another entry is a call
//     that cannot replace (renameat2 RENAME_NOREPLACE, link, an exclusive
//     create, MoveFileExW without MOVEFILE_REPLACE_EXISTING) or swaps two
//     entries (RENAME_EXCHANGE). The only call that can replace is the move
//     of a file onto its own placeholder checked right before, on file
//     systems that have none of those (exFAT through FUSE): the window
//     between that check and the move remains (RenameMethod::Placeholder).
//  5. Nothing is removed by its name after a check: it is first moved aside
//     to a name of the run's own (journaled by 1), checked there, and moved
//     back when it is not what was checked.
//  6. The next run touches only names with a token of a run the journal
//     holds, that is no longer alive, whose file passes every check
//     (platform/Journal.h), and whose file is the one recorded (size,
//     modification time, inode where kept); a file changed since is told
//     and left. A name no record explains is told and left.
//  7. A leftover goes on to the name it was going to when that is free or
//     held by its run's placeholder, else back to its old name when that is
//     free, else stays and is told. Each step it takes is journaled by the
//     run that takes it, so that a kill meanwhile is put right in turn.
//  8. A run's record is kept while a name it explains may be in the folder
//     (the journal prunes no such run).
//
// Shortcuts, each with the rule that makes it safe:
//  - A rename in one call makes no name with a token: it is not made
//    durable (a power cut may lose its record, never a file).
//  - A step's completion line goes out with the next line: a killed run's
//    last step looks open, and an open step's names are looked at on disk
//    before anything is done with them (7).
//  - A recovery name whose record was lost (a journal of a release that
//    made the record durable once per run) names its target before the
//    mark: its run's token on record is taken as proof that the name is
//    ours (ShortcutTarget).
#include "platform/Recovery.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>

#include "platform/FolderOps.h"
#include "platform/Journal.h"
#include "platform/NameFolding.h"
#include "platform/ReadOnlyFile.h"
#include "platform/TokenNames.h"

namespace quillow::platform {

namespace detail {

bool HoldsPlaceholderOf(const std::string& path, const std::vector<std::string>& tokens) {
    if (tokens.empty()) return false;
    ReadOnlyFile file;
    std::uint64_t size = 0;
    const std::size_t wanted = PlaceholderContent(tokens.front()).size();
    if (!file.Open(path) || !file.Size(size) || size != wanted) return false;
    std::string content(wanted, '\0');
    if (file.ReadAt(0, content.data(), content.size()) != static_cast<std::int64_t>(wanted)) {
        return false;
    }
    return std::any_of(tokens.begin(), tokens.end(),
                       [&content](const std::string& token) { return content == PlaceholderContent(token); });
}

namespace {

// The longest recovery name tried first: POSIX names of 255 bytes, but on
// FAT, exFAT and NTFS (through FUSE as well) 255 UTF-16 units, which a name
// of more bytes may fit; Windows always counts units.
#ifdef _WIN32
constexpr std::size_t kRecoveryBytes = 255;
#else
constexpr std::size_t kRecoveryBytes = std::string::npos;
#endif

// An empty file at a placeholder's name is the placeholder killed before
// its mark was written when it is no younger than the line announcing it
// (and the clocks of the journal's disk and of a stick may differ by the
// two seconds FAT keeps times in).
constexpr std::int64_t kPlaceholderSlackNs = 2'000'000'000;

std::string FolderOf(const std::string& path) { return path.substr(0, NameStart(path)); }
std::string NameOf(const std::string& path) { return path.substr(NameStart(path)); }

// Same folder text, names differing in letter case only.
bool IsCaseOnlyChange(const std::string& oldPath, const std::string& newPath) {
    const auto oldName = NameStart(oldPath);
    const auto newName = NameStart(newPath);
    if (oldName != newName || oldPath.compare(0, oldName, newPath, 0, newName) != 0) return false;
    const std::string_view a = std::string_view(oldPath).substr(oldName);
    const std::string_view b = std::string_view(newPath).substr(newName);
    return !a.empty() && a != b && SameNameIgnoringCase(a, b);
}

CallResult Taken() { return {CallResult::Is::Exists, {RenameStatus::Taken, EEXIST}}; }

}  // namespace

// The run a rename or a recovery belongs to.
struct RunContext {
    FolderOps& ops;
    std::string token;
    RunJournal* journal = nullptr;  // the run's journal, recording or not; null: a bare rename
    bool dryRun = false;            // the calls are pretended, nothing is recorded
    long step = -1;                 // the journal's number of the step in hand
    const FileStamp* seen = nullptr;
    long asides = 0;  // names moved aside so far, which numbers them
    long placeholderAnnounced = -1;  // the step whose P line is written

    bool Recording() const { return journal != nullptr && journal->IsOpen(); }
    // Names with the token may be made (1): the journal records them, or
    // there is no run to record (a rename on its own), or nothing is made.
    bool MayMakeTokenNames() const { return dryRun || journal == nullptr || Recording(); }
    RenameResult JournalFailure() const {
        return {RenameStatus::JournalUnavailable, 0, journal != nullptr ? journal->Unavailable() : ""};
    }
    // What is recorded reaches the disk before a name with the token appears.
    bool Durable() const { return dryRun || journal == nullptr || journal->MakeDurable(); }

    long Announce(const JournalStep& announced) {
        if (dryRun || journal == nullptr) return -1;
        return journal->Announce(announced);
    }
    void Done(long id) {
        if (!dryRun && journal != nullptr) journal->Done(id);
    }
    void Back(long id) {
        if (!dryRun && journal != nullptr) journal->Back(id);
    }
    void Unmoved(long id) {
        if (!dryRun && journal != nullptr) journal->Settled(id);
    }
    // The P line of step `id`, once per step; durable before the
    // placeholder appears.
    bool HoldingName(long id) {
        if (dryRun || journal == nullptr) return true;
        if (placeholderAnnounced != id) {
            if (!journal->HoldingName(id)) return false;
            placeholderAnnounced = id;
        }
        return journal->MakeDurable();
    }
    // A placeholder made after this one (the file going back to its old
    // name) gets a P line of its own.
    void PlaceholderGone(long id) {
        if (!dryRun && journal != nullptr) journal->PlaceholderGone(id);
        if (placeholderAnnounced == id) placeholderAnnounced = -1;
    }
};

namespace {

using Check = std::function<bool(const std::string& path, const Entry& entry)>;

CallResult StepOnto(RunContext& run, const std::string& from, const std::string& to);

// Removes the entry at `path` only while it is still `expected` and `ours`
// says so (5): moved aside to a name of the run's own first, checked there,
// and moved back when it is not.
CallResult RemoveChecked(RunContext& run, const std::string& path, const Entry& expected,
                         const Check& ours) {
    if (!run.MayMakeTokenNames()) return {CallResult::Is::Failed, run.JournalFailure()};
    FolderOps& ops = run.ops;
    const std::string aside = FolderOf(path) + AsideName(NameOf(path), ++run.asides, run.token);
    JournalStep step;
    step.kind = JournalStep::Kind::Aside;
    step.oldName = NameOf(path);
    step.recoveryName = NameOf(aside);
    step.stamp = expected.stamp;
    const long id = run.Announce(step);
    if ((run.Recording() && id < 0) || !run.Durable()) {
        return {CallResult::Is::Failed, run.JournalFailure()};
    }
    if (ops.Look(aside).Exists()) {
        run.Unmoved(id);
        return Taken();
    }
    CallResult moved = ops.MoveNoReplace(path, aside);
    // The aside name carries this run's token: nobody else makes it.
    if (moved.is == CallResult::Is::Unsupported) moved = ops.MoveReplacing(path, aside);
    if (!moved.ok()) {
        run.Unmoved(id);
        return moved;
    }
    const Entry there = ops.Look(aside);
    if (there.Same(expected) && there.stamp.size == expected.stamp.size && ours(aside, there)) {
        const CallResult removed = ops.Unlink(aside);
        if (removed.ok()) run.Done(id);
        return removed;
    }
    // Not what was checked: back where it was, never replacing.
    const long outer = run.step;
    JournalStep back;
    back.oldName = NameOf(aside);
    back.recoveryName = NameOf(aside);
    back.newName = NameOf(path);
    back.stamp = there.stamp;
    run.step = run.Announce(back);
    if (StepOnto(run, aside, path).ok()) {
        run.Done(run.step);
        run.Done(id);
    } else {
        run.Unmoved(run.step);
    }
    run.step = outer;
    return Taken();
}

// A file of our own placeholder's making: the mark, or empty where one was
// being made.
Check IsPlaceholderOf(RunContext& run, std::vector<std::string> tokens) {
    return [&run, tokens = std::move(tokens)](const std::string& path, const Entry& entry) {
        return entry.regular && (entry.stamp.size == 0 || run.ops.HoldsPlaceholder(path, tokens));
    };
}

// link, then unlink: fails rather than replaces.
CallResult LinkThenUnlink(RunContext& run, const std::string& from, const std::string& to) {
    const CallResult linked = run.ops.Link(from, to);
    if (!linked.ok()) return linked;
    const CallResult unlinked = run.ops.Unlink(from);
    if (unlinked.ok()) return {};
    // The old name could not go: the new name goes again, if it still leads
    // to the same file, so that nothing has changed.
    const Entry old = run.ops.Look(from);
    if (old.Exists()) {
        RemoveChecked(run, to, old, [&run, &from](const std::string&, const Entry& entry) {
            return entry.Same(run.ops.Look(from)) && entry.links > 1;
        });
    }
    return unlinked;
}

// The new name reserved by an exclusive create of a marked placeholder,
// then the file onto only that placeholder (3, 4).
CallResult OntoPlaceholder(RunContext& run, const std::string& from, const std::string& to) {
    FolderOps& ops = run.ops;
    if (!ops.Look(from).Exists()) return {CallResult::Is::Missing, ops.CauseOf(ENOENT, from, to)};
    if (!run.MayMakeTokenNames() || !run.HoldingName(run.step)) {
        return {CallResult::Is::Failed, run.JournalFailure()};
    }
    const std::string mark = PlaceholderContent(run.token);
    Entry made;
    const CallResult created = ops.CreatePlaceholder(to, mark, made);
    const Check placeholder = IsPlaceholderOf(run, {run.token});
    const auto takeBack = [&] {
        // Ours, unless another program put a file at the name meanwhile.
        if (RemoveChecked(run, to, made, placeholder).ok()) run.PlaceholderGone(run.step);
    };
    if (!created.ok()) {
        if (made.Exists()) takeBack();
        return created;
    }
    // Swapped where the file system can: whatever is at the name goes to
    // the file's name in the same call, and is looked at there.
    const CallResult swapped = ops.Exchange(from, to);
    if (swapped.ok()) {
        const Entry out = ops.Look(from);
        if (out.Same(made)) {
            // It now has the file's recovery name, which nobody but this run
            // makes: removed there without moving it aside first.
            if (ops.Unlink(from).ok()) run.PlaceholderGone(run.step);
            return {};
        }
        // Another program's file had taken the placeholder's place: it goes
        // back, and the file too.
        (void)ops.Exchange(from, to);
        return Taken();
    }
    if (swapped.is != CallResult::Is::Unsupported) {
        takeBack();
        return swapped;
    }
    // The placeholder is ours only while it is the marked file just made;
    // anything else under the new name is left alone.
    const auto stillOurs = [&] {
        const Entry now = ops.Look(to);
        return now.Same(made) && now.regular && now.stamp.size == mark.size();
    };
    if (!stillOurs()) return Taken();
    // The window of invariant 4: from the check above to this call.
    const CallResult moved = ops.MoveReplacing(from, to);
    if (moved.ok()) {
        run.PlaceholderGone(run.step);
        return {};
    }
    if (stillOurs()) takeBack();
    return moved;
}

// One step from a name to another through the methods the file system
// leaves, never replacing; the folder's answers decide the method once.
CallResult StepOnto(RunContext& run, const std::string& from, const std::string& to) {
    const CallResult direct = run.ops.MoveNoReplace(from, to);
    if (direct.is != CallResult::Is::Unsupported) return direct;
    const CallResult linked = LinkThenUnlink(run, from, to);
    if (linked.is != CallResult::Is::Unsupported) return linked;
    return OntoPlaceholder(run, from, to);
}

// To the recovery name, which carries this run's token, so that no other
// run or program makes it: a check that it is free, then a move, where the
// file system has no call that cannot replace.
CallResult ToRecoveryName(RunContext& run, const std::string& from, const std::string& recovery) {
    const CallResult direct = run.ops.MoveNoReplace(from, recovery);
    if (direct.is != CallResult::Is::Unsupported) return direct;
    if (run.ops.Look(recovery).Exists()) return Taken();
    return run.ops.MoveReplacing(from, recovery);
}

void AnnounceRename(RunContext& run, const std::string& from, const std::string& recovery,
                    const std::string& to, const FileStamp& stamp) {
    JournalStep step;
    step.oldName = NameOf(from);
    step.recoveryName = NameOf(recovery);
    step.newName = NameOf(to);
    step.stamp = stamp;
    run.step = run.Announce(step);
}

// Old name, recovery name, new name (2). A second step that fails takes the
// file back to its old name; when even that fails it waits under its
// recovery name for the next run.
RenameResult InTwoSteps(RunContext& run, const std::string& oldPath, const std::string& newPath,
                        const FileStamp& stamp) {
    // Where the folder's renames are known to end on a placeholder, its line
    // goes with the rename's, made durable once.
    if (run.ops.method >= RenameMethod::ExchangePlaceholder && run.Recording()) {
        (void)run.HoldingName(run.step);
    }
    if (!run.MayMakeTokenNames() || !run.Durable()) {
        run.Unmoved(run.step);
        return run.JournalFailure();
    }
    std::string recovery = FolderOf(newPath) + RecoveryName(NameOf(newPath), run.token, kRecoveryBytes);
    CallResult first = ToRecoveryName(run, oldPath, recovery);
    if (first.cause.status == RenameStatus::NameTooLong && NameOf(recovery).size() > 255) {
        // A file system that counts in other units than bytes took the new
        // name; the recovery name is cut to what every one takes.
        run.Unmoved(run.step);
        recovery = FolderOf(newPath) + RecoveryName(NameOf(newPath), run.token, 255);
        AnnounceRename(run, oldPath, recovery, newPath, stamp);
        if (!run.Durable()) {
            run.Unmoved(run.step);
            return run.JournalFailure();
        }
        first = ToRecoveryName(run, oldPath, recovery);
    }
    if (!first.ok()) {
        run.Unmoved(run.step);
        RenameResult cause = first.cause;
        // The recovery name held by a leftover is no fault of the new name.
        if (cause.status == RenameStatus::Taken) cause.status = RenameStatus::Other;
        return cause;
    }
    const CallResult second = StepOnto(run, recovery, newPath);
    if (second.ok()) {
        run.Done(run.step);
        return {RenameStatus::Renamed, 0};
    }
    RenameResult cause = second.cause;
    if (StepOnto(run, recovery, oldPath).ok()) {
        run.Back(run.step);
    } else {
        cause.leftUnder = NameOf(recovery);
    }
    return cause;
}

RenameResult Rename(RunContext& run, const std::string& oldPath, const std::string& newPath) {
    FolderOps& ops = run.ops;
    if (oldPath.empty()) return {RenameStatus::SourceGone, 0};
    if (newPath.empty()) return {RenameStatus::NameNotAllowed, 0};
    if (oldPath.find('\0') != std::string::npos || newPath.find('\0') != std::string::npos) {
        return {RenameStatus::NameNotAllowed, 0};
    }
    RenameResult lookFailed{RenameStatus::Renamed, 0};
    if (oldPath == newPath) {
        const Entry old = ops.Look(oldPath, &lookFailed);
        // A run renames files: a listed name that has become a folder is not
        // the file it was.
        if (old.kind == Entry::Kind::Folder && run.journal != nullptr) {
            return {RenameStatus::SourceGone, 0};
        }
        if (old.Exists()) return {RenameStatus::Renamed, 0};
        return lookFailed.ok() ? RenameResult{RenameStatus::SourceGone, ENOENT} : lookFailed;
    }
    // On record before anything moves; a file that is not there is no step.
    FileStamp stamp;
    if (run.journal != nullptr) {
        if (run.seen != nullptr) {
            stamp = *run.seen;
        } else {
            const Entry old = ops.Look(oldPath, &lookFailed);
            if (!old.Exists()) {
                return lookFailed.ok() ? RenameResult{RenameStatus::SourceGone, ENOENT} : lookFailed;
            }
            // A listed name that has become a folder is not the file it was.
            if (old.kind == Entry::Kind::Folder) return {RenameStatus::SourceGone, 0};
            stamp = old.stamp;
        }
        AnnounceRename(run, oldPath, FolderOf(newPath) + RecoveryName(NameOf(newPath), run.token,
                                                                         kRecoveryBytes),
                       newPath, stamp);
    }
    const CallResult direct = ops.MoveNoReplace(oldPath, newPath);
    if (direct.ok()) {
        // Some file systems answer a change of letter case only with success
        // and keep the old spelling (Wine on a Linux folder): the change then
        // goes through the recovery name.
        if (IsCaseOnlyChange(oldPath, newPath)) {
            const std::string stored = ops.StoredName(newPath);
            if (stored != NameOf(newPath) && SameNameIgnoringCase(stored, NameOf(newPath))) {
                return InTwoSteps(run, FolderOf(newPath) + stored, newPath, stamp);
            }
        }
        run.Done(run.step);
        return {RenameStatus::Renamed, 0};
    }
    // Case only on a case-insensitive file system: the new name is the file
    // itself.
    if (direct.is == CallResult::Is::Exists && IsCaseOnlyChange(oldPath, newPath)) {
        return InTwoSteps(run, oldPath, newPath, stamp);
    }
    if (direct.is != CallResult::Is::Unsupported) {
        run.Unmoved(run.step);
        return direct.cause;
    }
    // No call that cannot replace: what would fail anyway fails before the
    // file moves.
    if (!ops.Look(oldPath, &lookFailed).Exists()) {
        run.Unmoved(run.step);
        return lookFailed.ok() ? ops.CauseOf(ENOENT, oldPath, newPath) : lookFailed;
    }
    if (ops.Look(newPath, &lookFailed).Exists()) {
        if (!IsCaseOnlyChange(oldPath, newPath)) {
            run.Unmoved(run.step);
            return ops.CauseOf(EEXIST, oldPath, newPath);
        }
    } else if (!lookFailed.ok()) {
        run.Unmoved(run.step);
        return lookFailed;
    }
    return InTwoSteps(run, oldPath, newPath, stamp);
}

// The calls of a dry run: nothing changes, and each is answered as the real
// folder would answer it after the calls pretended before it.
class Pretended final : public FolderOps {
public:
    explicit Pretended(FolderOps& real) : real_(real) {}

    Entry Look(const std::string& path, RenameResult* cause) override {
        const auto it = overlay_.find(path);
        if (it == overlay_.end()) return real_.Look(path, cause);
        if (!it->second) return {};
        if (*it->second == kPlaceholder) {
            Entry made;
            made.kind = Entry::Kind::File;
            made.regular = true;
            return made;
        }
        return real_.Look(*it->second);
    }
    CallResult MoveNoReplace(const std::string& from, const std::string& to) override {
        if (!Look(from, nullptr).Exists()) return {CallResult::Is::Missing, CauseOf(ENOENT, from, to)};
        if (Look(to, nullptr).Exists()) return Taken();
        return MoveReplacing(from, to);
    }
    CallResult Link(const std::string&, const std::string&) override { return Unsupported(); }
    CallResult Unlink(const std::string& path) override {
        if (!Look(path, nullptr).Exists()) return {CallResult::Is::Missing, CauseOf(ENOENT, path, path)};
        overlay_[path] = std::nullopt;
        return {};
    }
    CallResult MoveReplacing(const std::string& from, const std::string& to) override {
        overlay_[to] = Origin(from);
        overlay_[from] = std::nullopt;
        return {};
    }
    CallResult Exchange(const std::string&, const std::string&) override { return Unsupported(); }
    CallResult CreatePlaceholder(const std::string& path, const std::string&, Entry& made) override {
        if (Look(path, nullptr).Exists()) return Taken();
        overlay_[path] = std::string(kPlaceholder);
        made = Look(path, nullptr);
        return {};
    }
    bool HoldsPlaceholder(const std::string& path, const std::vector<std::string>& tokens) override {
        const auto it = overlay_.find(path);
        if (it == overlay_.end()) return real_.HoldsPlaceholder(path, tokens);
        return it->second && (*it->second == kPlaceholder || real_.HoldsPlaceholder(*it->second, tokens));
    }
    std::string StoredName(const std::string& path) override { return NameOf(path); }
    RenameResult CauseOf(int code, const std::string& from, const std::string& to) override {
        return real_.CauseOf(code, from, to);
    }

private:
    static constexpr std::string_view kPlaceholder{"\0placeholder", 12};
    static CallResult Unsupported() { return {CallResult::Is::Unsupported, {RenameStatus::Other, 0}}; }
    // The real name whose entry `path` stands for now.
    std::optional<std::string> Origin(const std::string& path) const {
        const auto it = overlay_.find(path);
        return it == overlay_.end() ? std::optional<std::string>(path) : it->second;
    }

    FolderOps& real_;
    std::map<std::string, std::optional<std::string>> overlay_;  // none: gone
};

}  // namespace

std::unique_ptr<FolderOps> PretendFolderOps(FolderOps& real) {
    return std::make_unique<Pretended>(real);
}

RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first) {
    const std::unique_ptr<FolderOps> ops = SystemFolderOps(nullptr, first);
    RunContext run{*ops, ProcessToken()};
    return Rename(run, oldPath, newPath);
}

RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first, RunJournal& journal, const FileStamp* seen) {
    // The method the folder answered for the run's earlier files: each
    // file would otherwise ask the calls it refuses again, and make its
    // journal durable once more for the placeholder line.
    const FolderBase& folder = journal.RunFolder();
    const std::unique_ptr<FolderOps> ops =
        SystemFolderOps(&folder, std::max(first, static_cast<RenameMethod>(folder.renameMethod)));
    RunContext run{*ops, journal.Token(), &journal};
    run.seen = seen;
    const RenameResult result = Rename(run, oldPath, newPath);
    folder.renameMethod = static_cast<int>(ops->method);
    return result;
}

namespace {

// The recovery of one folder (6, 7): the current run's journal and calls,
// and the tokens the journal knows.
class Recovery {
public:
    Recovery(const std::string& folder, RunJournal& journal, bool dryRun)
        : real_(SystemFolderOps(&journal.RunFolder())),
          pretend_(dryRun ? PretendFolderOps(*real_) : nullptr),
          run_{dryRun ? *pretend_ : *real_, journal.Token(), &journal, dryRun},
          prefix_(folder + std::string(1, kSeparator)),
          journal_(journal) {}

    LeftoverRecovery One(const std::string& name);
    // A folder with a token name is no leftover: runs make none, and the
    // scan passes folders over where the file system tells an entry's kind
    // while listing (a dry run's list of entries, and some file systems,
    // do not).
    bool IsFolder(const std::string& name) {
        return Ops().Look(Path(name)).kind == Entry::Kind::Folder;
    }
    // Placeholders of ours that the journal says may still stand at the
    // names of its steps (a kill while one was made, or its removal failed).
    void StrayPlaceholders(std::vector<LeftoverRecovery>& done);

private:
    std::string Path(const std::string& name) const { return prefix_ + name; }
    FolderOps& Ops() { return run_.ops; }
    // One step of this run's own, journaled (7): the file under `from` goes
    // to `to`, never replacing.
    RenameResult MoveOn(const std::string& from, const std::string& to, const Entry& held);
    RenameResult Remove(const std::string& name, const Entry& held, const Check& ours);

    std::unique_ptr<FolderOps> real_;
    std::unique_ptr<FolderOps> pretend_;
    RunContext run_;
    std::string prefix_;
    RunJournal& journal_;
};

RenameResult Recovery::MoveOn(const std::string& from, const std::string& to, const Entry& held) {
    AnnounceRename(run_, Path(from), Path(from), Path(to), held.stamp);
    if (!run_.MayMakeTokenNames() || !run_.Durable()) return run_.JournalFailure();
    const CallResult moved = StepOnto(run_, Path(from), Path(to));
    if (moved.ok()) {
        run_.Done(run_.step);
        return {RenameStatus::Renamed, 0};
    }
    run_.Unmoved(run_.step);
    return moved.cause;
}

RenameResult Recovery::Remove(const std::string& name, const Entry& held, const Check& ours) {
    const CallResult removed = RemoveChecked(run_, Path(name), held, ours);
    return removed.ok() ? RenameResult{RenameStatus::Renamed, 0} : removed.cause;
}

LeftoverRecovery Recovery::One(const std::string& name) {
    LeftoverRecovery done{name, {}, {RenameStatus::Renamed, 0}};
    const RunRecord* run = journal_.RunOfName(name);
    if (run != nullptr && run->Alive()) {
        done.alive = true;  // a name in use by a run going on now
        return done;
    }
    const Entry held = Ops().Look(Path(name));
    if (run == nullptr || !journal::IsBareName(name) || !held.Exists()) {
        // Not of a run this machine recorded: never touched.
        done.unknown = true;
        return done;
    }
    // A placeholder may have been moved aside by a later run than its own.
    std::vector<std::string> tokens = journal_.EarlierTokens();
    tokens.push_back(run->Token());
    JournalStep step;
    const long index = run->StepFor(name);
    const bool recorded = index >= 0 && run->Step(static_cast<std::size_t>(index), step);
    // A placeholder of its run's under a token name goes.
    if (held.regular && Ops().HoldsPlaceholder(Path(name), tokens)) {
        done.result = Remove(name, held, IsPlaceholderOf(run_, tokens));
        return done;
    }
    if (recorded && !step.stamp.Matches(held.stamp)) {
        done.changed = true;
        return done;
    }
    if (recorded && step.kind == JournalStep::Kind::Aside) {
        // Moved aside to be checked, then killed: back where it was.
        done.newName = step.oldName;
        done.back = true;
        done.result = MoveOn(name, step.oldName, held);
        return done;
    }
    // Killed between the link and the unlink of the first step: the file is
    // at its old name still, and the token name is a second link of it.
    if (recorded && held.links > 1) {
        const Entry old = Ops().Look(Path(step.oldName));
        if (old.Same(held)) {
            done.back = true;
            done.newName = step.oldName;
            done.result = Remove(name, held, [this, &step](const std::string&, const Entry& entry) {
                return entry.links > 1 && entry.Same(Ops().Look(Path(step.oldName)));
            });
            return done;
        }
    }
    // A file on its way: recorded as it is, or (its record lost, the run's
    // token on record) named for where it was going.
    const std::string target = recorded ? step.newName : NameBeforeMark(name);
    if (target.empty() || !journal::IsBareName(target)) {
        done.unknown = true;
        return done;
    }
    done.newName = target;
    const Entry there = Ops().Look(Path(target));
    if (there.Exists()) {
        if (there.Same(held) && held.links > 1) {
            // Killed between the link and the unlink of the second step: the
            // file is at its new name already.
            done.result = Remove(name, held, [this, &target](const std::string&, const Entry& entry) {
                return entry.links > 1 && entry.Same(Ops().Look(Path(target)));
            });
            return done;
        }
        // The name held for the file: its run's marked placeholder, or one
        // killed before its mark was written (empty, recorded as being made,
        // and no younger than that record).
        const auto emptyOfOurs = [&](const Entry& entry) {
            if (!recorded || !step.holdsName || step.Completed() || !entry.regular ||
                entry.stamp.size != 0) {
                return false;
            }
            // Version 1 gave no time: the run file's own, which its P line moved.
            const std::int64_t madeBy = step.placeholderNs != 0 ? step.placeholderNs : run->LastWriteNs();
            return entry.stamp.modifiedNs <= madeBy + kPlaceholderSlackNs;
        };
        const bool placeholder =
            there.regular && (Ops().HoldsPlaceholder(Path(target), tokens) || emptyOfOurs(there));
        if (placeholder) {
            const Check stillPlaceholder = [&](const std::string& path, const Entry& entry) {
                return entry.regular &&
                       (Ops().HoldsPlaceholder(path, tokens) || emptyOfOurs(entry));
            };
            if (const RenameResult removed = Remove(target, there, stillPlaceholder); !removed.ok()) {
                done.result = removed;
                return done;
            }
        } else if (recorded && !Ops().Look(Path(step.oldName)).Exists()) {
            // Its new name was taken meanwhile: back to its old one.
            done.newName = step.oldName;
            done.back = true;
            done.result = MoveOn(name, step.oldName, held);
            return done;
        } else {
            done.result = {RenameStatus::Taken, EEXIST};
            return done;
        }
    }
    done.result = MoveOn(name, target, held);
    return done;
}

void Recovery::StrayPlaceholders(std::vector<LeftoverRecovery>& done) {
    // Removing one moves it aside first, which only a recorded run may do.
    if (!run_.MayMakeTokenNames()) return;
    std::vector<std::string> seen;
    for (const RunRecord* run : journal_.UnsettledRuns()) {
        if (run->Alive()) continue;
        const std::vector<std::string> tokens{run->Token()};
        for (const std::size_t i : run->OpenSteps()) {
            JournalStep step;
            if (!run->Step(i, step) || step.kind != JournalStep::Kind::Rename ||
                !step.PlaceholderMayStand()) {
                continue;
            }
            // Made at the new name, or at the old one while the file went back.
            for (const std::string& name : {step.newName, step.oldName}) {
                if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
                seen.push_back(name);
                const Entry entry = Ops().Look(Path(name));
                if (!entry.regular || !Ops().HoldsPlaceholder(Path(name), tokens)) continue;
                LeftoverRecovery removed{name, {}, {RenameStatus::Renamed, 0}};
                removed.result = Remove(name, entry, IsPlaceholderOf(run_, tokens));
                done.push_back(std::move(removed));
            }
        }
    }
}

}  // namespace

}  // namespace detail

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    return detail::RenameNoReplaceFrom(oldPath, newPath, detail::RenameMethod::NoReplaceCall);
}

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath,
                             RunJournal& journal, const FileStamp* seen) {
    return detail::RenameNoReplaceFrom(oldPath, newPath, detail::RenameMethod::NoReplaceCall,
                                       journal, seen);
}

std::vector<LeftoverRecovery> RecoverLeftovers(const std::string& folder,
                                               const std::vector<std::string>& leftovers,
                                               RunJournal& journal, bool dryRun) {
    detail::Recovery recovery(folder, journal, dryRun);
    std::vector<LeftoverRecovery> done;
    for (const std::string& name : leftovers) {
        if (recovery.IsFolder(name)) continue;
        LeftoverRecovery one = recovery.One(name);
        if (!one.alive) done.push_back(std::move(one));
    }
    recovery.StrayPlaceholders(done);
    return done;
}

}  // namespace quillow::platform
