#include "engine/Undo.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "engine/Engine.h"
#include "engine/Paths.h"
#include "platform/FileSystem.h"
#include "platform/FolderIdentity.h"
#include "platform/Journal.h"
#include "platform/TokenNames.h"

namespace quillow {

namespace {

using platform::FileStamp;
using platform::JournalProblem;
using platform::JournalStep;
using platform::RunAction;
using platform::RunRecord;

// --------------------------------------------------------------- keys

std::uint64_t HashOf(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

// One file at one name: what tells which later step moved a run's file on
// (the same name, the same size and modification time). Only the hash is
// kept, 8 bytes a file; two different files colliding would at worst add a
// run to the later ones the undo names and asks about.
std::uint64_t FileAt(std::string_view name, const FileStamp& stamp) {
    return Mix(Mix(HashOf(name), stamp.size), static_cast<std::uint64_t>(stamp.modifiedNs));
}

// A rename from `from` to `to` of the file with `stamp`.
std::uint64_t RenameKey(std::string_view from, std::string_view to, const FileStamp& stamp) {
    return Mix(FileAt(from, stamp), HashOf(to));
}

// A step a run made of its own that may have moved its file and was not
// taken back in its own run: what an undo of the run takes back.
bool MayHaveRenamed(const JournalStep& step) {
    return platform::IsOwnRename(step) && !step.back && !step.unmoved;
}

// The token a run file's name carries (<key>-<start>-<token>.run).
std::string TokenOfRunFile(const std::string& path) {
    constexpr std::string_view kSuffix = ".run";
    const std::size_t length = platform::kTokenLength + kSuffix.size();
    if (path.size() < length ||
        path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return {};
    }
    std::string token = path.substr(path.size() - length, platform::kTokenLength);
    return platform::IsToken(token) ? token : std::string();
}

// --------------------------------------------------------------- history

// What is kept of one run of the folder between the passes: its header and
// a bit a step (taken back by a later undo).
struct RunState {
    std::string path;
    std::string token;
    bool readable = false;
    JournalProblem problem{};
    std::int64_t startedNs = 0;
    RunAction action = RunAction::Unknown;
    std::vector<std::string> undoes;
    bool going = false;
    bool settled = false;
    std::vector<bool> takenBack;
    std::vector<std::string> undoneBy;
};

class History {
public:
    // The folder's runs, and (when not one of them) the run file at
    // `extra`. False when the folder cannot be told.
    bool Read(const std::string& folder, const std::string& stateFolder,
              const std::string& extra = {});

    std::vector<RunState> runs;  // oldest first
    std::vector<JournalProblem> problems;

    // Index of the run of `token`; -1 when none.
    long Find(std::string_view token) const {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].readable && runs[i].token == token) return static_cast<long>(i);
        }
        return -1;
    }
    bool Load(const RunState& run, RunRecord& record) const {
        JournalProblem problem;
        return record.Load(run.path, run.token, problem);
    }

private:
    RunState ReadRun(const std::string& path, const std::string& token);
    void MarkTakenBack(std::size_t undo);
};

RunState History::ReadRun(const std::string& path, const std::string& token) {
    RunState state;
    state.path = path;
    state.token = token;
    RunRecord record;
    if (!record.Load(path, token, state.problem)) return state;
    state.readable = true;
    state.token = record.Token();
    state.startedNs = record.StartedNs();
    state.action = record.Action();
    state.undoes = record.Undoes();
    std::sort(state.undoes.begin(), state.undoes.end());
    state.undoes.erase(std::unique(state.undoes.begin(), state.undoes.end()), state.undoes.end());
    state.going = record.Alive();
    state.settled = record.Settled();
    state.takenBack.assign(record.StepCount(), false);
    return state;
}

bool History::Read(const std::string& folder, const std::string& stateFolder,
                   const std::string& extra) {
    runs.clear();
    problems.clear();
    platform::FolderIdentity identity;
    if (!platform::IdentifyFolder(folder, identity)) return false;
    for (const std::string& path : platform::RunFilesOf(stateFolder, identity)) {
        runs.push_back(ReadRun(path, TokenOfRunFile(path)));
        if (!runs.back().readable) problems.push_back(runs.back().problem);
    }
    if (!extra.empty() && std::none_of(runs.begin(), runs.end(), [&extra](const RunState& run) {
            return run.path == extra;
        })) {
        RunState copy = ReadRun(extra, {});
        if (!copy.readable) {
            problems.push_back(copy.problem);
        } else if (Find(copy.token) < 0) {
            // Among the folder's runs by its start.
            const auto at = std::find_if(runs.begin(), runs.end(), [&copy](const RunState& run) {
                return run.readable && run.startedNs > copy.startedNs;
            });
            runs.insert(at, std::move(copy));
        }
    }
    // A step's status depends on later undos only: newest first.
    for (std::size_t i = runs.size(); i-- > 0;) {
        if (runs[i].readable && runs[i].action == RunAction::Undo && !runs[i].undoes.empty()) {
            MarkTakenBack(i);
        }
    }
    return true;
}

void History::MarkTakenBack(std::size_t undo) {
    RunState& undoRun = runs[undo];
    RunRecord undoRecord;
    if (!Load(undoRun, undoRecord)) return;
    // Its renames back that completed and were not taken back since.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> back;
    for (std::size_t i = 0; i < undoRecord.StepCount() && i < undoRun.takenBack.size(); ++i) {
        JournalStep step;
        if (undoRun.takenBack[i] || !undoRecord.Step(i, step) || !platform::IsOwnRename(step) ||
            !step.done) {
            continue;
        }
        back.emplace_back(RenameKey(step.oldName, step.newName, step.stamp),
                          static_cast<std::uint32_t>(i));
    }
    if (back.empty()) return;
    std::sort(back.begin(), back.end());
    for (const std::string& token : undoRun.undoes) {
        const long target = Find(token);
        if (target < 0 || static_cast<std::size_t>(target) >= undo) continue;
        RunState& run = runs[static_cast<std::size_t>(target)];
        RunRecord record;
        if (!Load(run, record)) continue;
        bool any = false;
        for (std::size_t i = 0; i < record.StepCount() && i < run.takenBack.size(); ++i) {
            JournalStep step;
            if (run.takenBack[i] || !record.Step(i, step) || !MayHaveRenamed(step)) continue;
            // Its file back from its new name to its old one.
            const std::uint64_t key = RenameKey(step.newName, step.oldName, step.stamp);
            auto it =
                std::lower_bound(back.begin(), back.end(), std::make_pair(key, std::uint32_t{0}));
            for (; it != back.end() && it->first == key; ++it) {
                JournalStep by;
                if (undoRecord.Step(it->second, by) && by.oldName == step.newName &&
                    by.newName == step.oldName && by.stamp.Matches(step.stamp)) {
                    run.takenBack[i] = true;
                    any = true;
                    break;
                }
            }
        }
        if (any) run.undoneBy.push_back(undoRun.token);
    }
}

// What the list says of one run; with `onDisk`, its files looked up in
// `folder` (atNewNames).
JournaledRun Describe(const History& history, const RunState& run, const std::string& folder,
                      bool onDisk) {
    JournaledRun described;
    described.id = run.token;
    described.startedNs = run.startedNs;
    described.action = run.action;
    described.going = run.going;
    described.interrupted = !run.settled && !run.going;
    described.undoes = run.undoes;
    described.undoneBy = run.undoneBy;
    std::reverse(described.undoneBy.begin(), described.undoneBy.end());  // newest first
    RunRecord record;
    if (!history.Load(run, record)) return described;
    for (std::size_t i = 0; i < record.StepCount(); ++i) {
        JournalStep step;
        if (!record.Step(i, step) || !MayHaveRenamed(step)) continue;
        const bool takenBack = i < run.takenBack.size() && run.takenBack[i];
        if (record.MayBeDone(i)) {
            ++described.renamed;
            if (takenBack) ++described.takenBack;
        }
        if (takenBack || !onDisk) continue;
        const std::optional<FileStamp> there =
            platform::StampOf(JoinFolderAndName(folder, step.newName));
        if (there && there->Matches(step.stamp)) ++described.atNewNames;
    }
    return described;
}

// --------------------------------------------------------------- plans

// The plan of run `index` of `history`: what is left of it to take back,
// and the later runs that moved its files on.
UndoPlan Plan(const History& history, std::size_t index, const std::string& folder) {
    UndoPlan plan;
    plan.folder = folder;
    plan.problems = history.problems;
    const RunState& run = history.runs[index];
    plan.id = run.token;
    if (!run.readable) {
        plan.verdict = UndoPlan::Verdict::Unreadable;
        plan.problem = run.problem;
        return plan;
    }
    plan.run = Describe(history, run, folder, false);
    if (run.going) {
        plan.verdict = UndoPlan::Verdict::Going;
        plan.blocking = run.token;
        return plan;
    }
    RunRecord record;
    if (!history.Load(run, record)) {
        plan.verdict = UndoPlan::Verdict::Unreadable;
        (void)record.Load(run.path, run.token, plan.problem);
        return plan;
    }
    // Where its files are now, if no one but later runs moved them.
    std::vector<std::uint64_t> files;
    // The renames back an undo killed or failing midway may have made of
    // them: the taking back of these files, never a moving on.
    std::vector<std::uint64_t> back;
    UndoPlan::Part own{run.path, run.token, std::vector<bool>(record.StepCount(), false), 0};
    for (std::size_t i = 0; i < record.StepCount(); ++i) {
        JournalStep step;
        if ((i < run.takenBack.size() && run.takenBack[i]) || !record.Step(i, step) ||
            !MayHaveRenamed(step)) {
            continue;
        }
        own.steps[i] = true;
        ++own.count;
        files.push_back(FileAt(step.newName, step.stamp));
        back.push_back(RenameKey(step.newName, step.oldName, step.stamp));
    }
    if (own.count == 0) {
        plan.verdict = plan.run.takenBack > 0 ? UndoPlan::Verdict::AlreadyUndone
                                              : UndoPlan::Verdict::RenamedNothing;
        return plan;
    }
    std::sort(files.begin(), files.end());
    std::sort(back.begin(), back.end());
    const auto merge = [](std::vector<std::uint64_t>& into, std::vector<std::uint64_t>& more) {
        std::sort(more.begin(), more.end());
        const std::size_t before = into.size();
        into.insert(into.end(), more.begin(), more.end());
        std::inplace_merge(into.begin(), into.begin() + static_cast<long>(before), into.end());
    };
    std::vector<UndoPlan::Part> later;
    for (std::size_t l = index + 1; l < history.runs.size(); ++l) {
        const RunState& next = history.runs[l];
        RunRecord nextRecord;
        if (!next.readable || !history.Load(next, nextRecord)) continue;
        UndoPlan::Part part{next.path, next.token, std::vector<bool>(nextRecord.StepCount(), false),
                            0};
        std::vector<std::uint64_t> moved;
        std::vector<std::uint64_t> movedBack;
        bool movesOn = false;
        for (std::size_t i = 0; i < nextRecord.StepCount(); ++i) {
            JournalStep step;
            if ((i < next.takenBack.size() && next.takenBack[i]) || !nextRecord.Step(i, step) ||
                !MayHaveRenamed(step)) {
                continue;
            }
            // An undo's rename back of one of these files (with or without its
            // record of the run, as an undo of a log makes it).
            if (next.action == RunAction::Undo &&
                std::binary_search(back.begin(), back.end(),
                                   RenameKey(step.oldName, step.newName, step.stamp))) {
                continue;
            }
            part.steps[i] = true;
            ++part.count;
            moved.push_back(FileAt(step.newName, step.stamp));
            movedBack.push_back(RenameKey(step.newName, step.oldName, step.stamp));
            if (!movesOn) {
                movesOn = std::binary_search(files.begin(), files.end(),
                                             FileAt(step.oldName, step.stamp));
            }
        }
        if (!movesOn) continue;
        // Taken back whole: the files it moved of others' count too.
        if (next.going) {
            plan.verdict = UndoPlan::Verdict::Going;
            plan.blocking = next.token;
            return plan;
        }
        merge(files, moved);
        merge(back, movedBack);
        later.push_back(std::move(part));
    }
    for (auto it = later.rbegin(); it != later.rend(); ++it) {
        plan.later.push_back(it->token);
        plan.order.push_back(std::move(*it));
    }
    plan.order.push_back(std::move(own));
    plan.verdict = UndoPlan::Verdict::Ready;
    return plan;
}

}  // namespace

RunHistory ListJournaledRuns(const std::string& folder, const std::string& stateFolder) {
    RunHistory listed;
    listed.folder = folder;
    History history;
    if (!history.Read(folder, stateFolder)) return listed;
    listed.problems = history.problems;
    for (auto it = history.runs.rbegin(); it != history.runs.rend(); ++it) {
        if (it->readable) listed.runs.push_back(Describe(history, *it, folder, true));
    }
    return listed;
}

UndoPlan PlanUndo(const std::string& folder, const std::string& id,
                  const std::string& stateFolder) {
    History history;
    UndoPlan plan;
    plan.folder = folder;
    plan.id = id;
    if (!history.Read(folder, stateFolder)) return plan;
    const long found = history.Find(id);
    if (found >= 0) return Plan(history, static_cast<std::size_t>(found), folder);
    plan.problems = history.problems;
    // A run file of that token that cannot be used is no unknown run.
    for (const RunState& run : history.runs) {
        if (!run.readable && run.token == id) {
            plan.verdict = UndoPlan::Verdict::Unreadable;
            plan.problem = run.problem;
        }
    }
    return plan;
}

UndoPlan PlanUndoOfLastRun(const std::string& folder, const std::string& stateFolder) {
    History history;
    UndoPlan plan;
    plan.folder = folder;
    plan.verdict = UndoPlan::Verdict::NoRunToUndo;
    if (!history.Read(folder, stateFolder)) return plan;
    plan.problems = history.problems;
    for (std::size_t i = history.runs.size(); i-- > 0;) {
        const RunState& run = history.runs[i];
        if (!run.readable || run.action == RunAction::Undo) continue;
        RunRecord record;
        if (!history.Load(run, record)) continue;
        for (std::size_t s = 0; s < record.StepCount(); ++s) {
            JournalStep step;
            if (record.MayBeDone(s) && record.Step(s, step) && platform::IsOwnRename(step)) {
                return Plan(history, i, folder);
            }
        }
    }
    return plan;
}

UndoPlan PlanUndoOfRunFile(const std::string& path, const std::string& stateFolder) {
    UndoPlan plan;
    RunRecord record;
    if (!record.Load(path, {}, plan.problem)) {
        plan.verdict = UndoPlan::Verdict::Unreadable;
        return plan;
    }
    plan.id = record.Token();
    plan.folder = record.FolderPath();
    if (plan.folder.empty() || !platform::IsDirectory(plan.folder)) {
        plan.verdict = UndoPlan::Verdict::FolderUnavailable;
        return plan;
    }
    History history;
    if (!history.Read(plan.folder, stateFolder, path)) {
        plan.verdict = UndoPlan::Verdict::FolderUnavailable;
        return plan;
    }
    const long found = history.Find(plan.id);
    if (found < 0) {
        plan.verdict = UndoPlan::Verdict::NoSuchRun;
        plan.problems = history.problems;
        return plan;
    }
    return Plan(history, static_cast<std::size_t>(found), plan.folder);
}

// --------------------------------------------------------------- take-back

// A dry run's view of the names it pretended to move files to and from, by
// the name's hash, a few dozen bytes a file (a dry undo of a million files
// stays far below the folder's own names): the size and modification time
// of the file there, or none.
struct TakeBack::Pretended {
    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool present = false;
    };
    std::unordered_map<std::uint64_t, Stamp> stamps;

    void Put(std::string_view name, const std::optional<FileStamp>& stamp) {
        stamps[HashOf(name)] = stamp ? Stamp{stamp->size, stamp->modifiedNs, true} : Stamp{};
    }
    // Nothing when no pretended move touched the name.
    std::optional<std::optional<FileStamp>> Get(std::string_view name) const {
        const auto found = stamps.find(HashOf(name));
        if (found == stamps.end()) return std::nullopt;
        if (!found->second.present) return std::optional<FileStamp>{};
        FileStamp stamp;
        stamp.size = found->second.size;
        stamp.modifiedNs = found->second.modifiedNs;
        return std::optional<FileStamp>{stamp};
    }
};

TakeBack::TakeBack(FolderAccess& access, RunView& view, std::string folder, bool dryRun)
    : access_(access), view_(view), folder_(std::move(folder)), dryRun_(dryRun) {
    if (dryRun_) pretended_ = std::make_unique<Pretended>();
}

TakeBack::~TakeBack() { End(); }

std::optional<FileStamp> TakeBack::StampAt(const std::string& name) {
    if (pretended_) {
        if (auto pretended = pretended_->Get(name)) return *pretended;
    }
    return platform::StampOf(JoinFolderAndName(folder_, name));
}

bool TakeBack::Begin(const std::vector<JournalProblem>& known,
                     const std::vector<std::string>& keep) {
    begun_ = true;
    for (const platform::LeftoverRecovery& recovery : access_.RecoverBeforeUndo(folder_, keep)) {
        if (recovery.unknown) {
            unknown_.push_back(recovery.leftover);
            continue;
        }
        const FileOutcome outcome = RecoveryOutcome(recovery);
        if (outcome.status == FileOutcome::Status::Failed) unsettled_.push_back(recovery.leftover);
        view_.FileDone(outcome);
        if (pretended_ && recovery.result.ok() && !recovery.changed) {
            // Where the pretended recovery put the file, with its stamp.
            if (!recovery.newName.empty()) {
                pretended_->Put(recovery.newName, StampAt(recovery.leftover));
            }
            pretended_->Put(recovery.leftover, std::nullopt);
        }
    }
    std::vector<JournalProblem> problems = known;
    for (JournalProblem& problem : access_.JournalProblems()) {
        const bool told =
            std::any_of(problems.begin(), problems.end(), [&](const JournalProblem& p) {
                return p.file == problem.file && p.line == problem.line;
            });
        if (!told) problems.push_back(std::move(problem));
    }
    if (!problems.empty()) view_.JournalProblems(problems);
    if (const std::optional<FolderFailure> refused = access_.FailureBeforeRun(folder_)) {
        view_.SetStatusVisible(false);
        view_.RunRefused(*refused);
        End();
        return false;
    }
    return true;
}

void TakeBack::Undoes(const std::string& token) { access_.TakingBack(token); }

bool TakeBack::One(const RenameToTakeBack& rename) {
    const std::string oldName(rename.oldName);
    const std::string newName(rename.newName);
    const std::optional<FileStamp> atNew = StampAt(newName);
    const auto failed = [&](FileOutcome outcome) {
        view_.FileDone(outcome);
        return true;
    };
    if (rename.stamp && !(atNew && atNew->Matches(*rename.stamp))) {
        const std::optional<FileStamp> atOld = StampAt(oldName);
        if (!atNew && atOld && atOld->Matches(*rename.stamp)) {
            // Back already (an earlier undo), or never renamed.
            if (rename.complete && reportBackAlready_) {
                view_.FileDone({.oldName = newName,
                                .newName = oldName,
                                .status = FileOutcome::Status::Unchanged,
                                .rename = {platform::RenameStatus::Renamed, 0}});
            }
            return false;
        }
        FileOutcome outcome{
            .oldName = newName, .newName = oldName, .status = FileOutcome::Status::Failed};
        if (!rename.complete) {
            // Not known to have happened: a file at its old name never moved.
            if (atOld) return false;
            if (!atNew) {
                const std::string waiting(rename.recoveryName);
                // Still on its way, where the recovery told why it stays.
                if (std::find(unsettled_.begin(), unsettled_.end(), waiting) != unsettled_.end()) {
                    return true;
                }
                outcome.rename = {platform::RenameStatus::SourceGone, 0};
                if (!waiting.empty() && StampAt(waiting)) {
                    outcome.rename = {platform::RenameStatus::Other, 0, {}, waiting};
                }
                return failed(outcome);
            }
        }
        if (atNew) {
            outcome.refusal = NameRefusal::ChangedSinceLogged;
        } else {
            outcome.rename = {platform::RenameStatus::SourceGone, 0};
        }
        return failed(outcome);
    }
    if (!rename.complete && !rename.stamp) return false;
    // Back from its new name to its old one, as a run's rename goes, with
    // the same outcome.
    FileOutcome outcome = RenameFile(access_, JoinFolderAndName(folder_, newName),
                                     JoinFolderAndName(folder_, oldName));
    if (pretended_ && outcome.rename.ok()) {
        pretended_->Put(oldName, atNew);
        pretended_->Put(newName, std::nullopt);
    }
    if (outcome.status == FileOutcome::Status::Failed) {
        if (std::optional<FolderFailure> wide = access_.FolderWideFailure(folder_, outcome)) {
            outcome.folderFailure = std::move(wide);
            folderFailed_ = true;
        }
    }
    view_.FileDone(outcome);
    return true;
}

void TakeBack::End() {
    if (!begun_ || ended_) return;
    ended_ = true;
    access_.EndRun();
    if (!unknown_.empty()) view_.UnknownLeftovers(unknown_);
}

UndoReport TakeBackRuns(const UndoPlan& plan, FolderAccess& access, RunView& view, bool dryRun) {
    UndoReport report;
    if (plan.verdict != UndoPlan::Verdict::Ready) return report;
    TakeBack back(access, view, plan.folder, dryRun);
    back.SetReportBackAlready(false);
    std::vector<std::string> tokens;
    int total = 0;
    for (const UndoPlan::Part& part : plan.order) {
        tokens.push_back(part.token);
        total += static_cast<int>(std::min<std::size_t>(part.count, 1u << 30));
    }
    if (!back.Begin(plan.problems, tokens)) {
        report.refused = true;
        return report;
    }
    int done = 0;
    view.SetStatusVisible(true);
    view.ShowProgress(done, total);
    for (const UndoPlan::Part& part : plan.order) {
        RunRecord record;
        JournalProblem problem;
        if (!record.Load(part.path, part.token, problem)) {
            // Changed since the plan was made: nothing more is taken back.
            view.JournalProblems({problem});
            break;
        }
        back.Undoes(part.token);
        bool stop = false;
        for (std::size_t i = std::min(record.StepCount(), part.steps.size()); i-- > 0;) {
            if (!part.steps[i]) continue;
            JournalStep step;
            if (!record.Step(i, step)) {
                // The file no longer gives the line it gave: read again, it
                // says what is wrong with it.
                if (!record.Load(part.path, part.token, problem) || !record.Step(i, step)) {
                    if (!problem.what.empty()) view.JournalProblems({problem});
                    stop = true;
                    break;
                }
            }
            if (back.One({step.oldName, step.newName, step.done, step.stamp, step.recoveryName})) {
                ++report.handled;
            }
            view.ShowProgress(++done, total);
            if (back.FolderFailed() || view.StopRequested()) {
                report.folderFailed = back.FolderFailed();
                report.stopped = !report.folderFailed;
                stop = true;
                break;
            }
        }
        if (stop) break;
    }
    back.End();
    return report;
}

}  // namespace quillow
