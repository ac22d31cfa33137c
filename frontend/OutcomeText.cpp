/*
 * Turns the results of renames, whole runs, undo plans and journal problems into the texts a user
 * reads. The wording comes from the table behind TextOf; Say fills in names and numbers, and the
 * other functions choose the entry and the values. They build on one another: OutcomeBox asks
 * FolderFailureText or OutcomeReason for a cause, and OutcomeReason in turn asks RefusalReason or
 * RenameReason. An empty string from a reason or state function means there is nothing to tell,
 * and callers here test for it before adding a separator or line. No function keeps state between
 * calls, so they can be called in any order.
 */
#include "frontend/OutcomeText.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "frontend/WindowRules.h"

namespace quillow::frontend {

namespace {

#ifdef _WIN32
// Windows error codes, named here so that the front end needs no Windows
// header.
constexpr int kErrorSharingViolation = 32;
constexpr int kErrorLockViolation = 33;
constexpr int kErrorHandleDiskFull = 39;
constexpr int kErrorDiskFull = 112;
#endif

}  // namespace

// Values replace "%d" and "%s" strictly from left to right, and both marks take any string: "%d of
// %d" with {"3", "10"} gives "3 of 10". The order of a caller's values must therefore match the
// order of the marks in the table's text. Surplus values are dropped, and marks left without a
// value stay as written.
std::string Say(Said what, std::initializer_list<std::string_view> values) {
    const std::string_view text = TextOf(what);
    std::string result;
    result.reserve(text.size() + 64);
    auto value = values.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the table's text is scanned, not the inserted values, so a file name that contains
        // "%s" comes out unchanged. The bound on i + 1 lets a "%" at the very end be copied as a
        // plain character.
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's') &&
            value != values.end()) {
            result.append(*value++);
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string StatusText(int done, int total) {
    // The temporary strings live until the end of this full expression, so the views Say reads
    // stay valid, and Say returns a string of its own.
    return Say(Said::Status, {std::to_string(done), std::to_string(total)});
}

std::string FolderFailureText(const FolderFailure& failure) {
    using Cause = FolderFailure::Cause;
    switch (failure.cause) {
        case Cause::ReadOnly:
            return Say(Said::FolderReadOnly);
        case Cause::NotWritable:
            return Say(Said::FolderNotWritable);
        case Cause::NotSearchable:
            return Say(Said::FolderNotSearchable);
        case Cause::Vanished:
            return Say(Said::FolderVanished, {failure.detail});
        // Leaves the switch for the shared return below, which also keeps a value outside the enum
        // from running off the end of the function.
        case Cause::JournalUnavailable:
            break;
    }
    return Say(Said::JournalRequired, {failure.detail});
}

// Gives a box for failed files alone; any other status yields nullopt, even when a recovery took
// place.
std::optional<ErrorBoxTexts> OutcomeBox(const FileOutcome& outcome) {
    if (outcome.status != FileOutcome::Status::Failed) return std::nullopt;
    // The folder's failure goes first because OutcomeReason does not look at folderFailure.
    const std::string cause =
        outcome.folderFailure ? FolderFailureText(*outcome.folderFailure) : OutcomeReason(outcome);
    std::string text = Say(Said::RenameBoxText, {outcome.oldName});
    // The cause is empty when a failed outcome carries no refusal, its rename status is Renamed
    // and nothing was left under another name; the box then has no cause line.
    if (!cause.empty()) {
        text += '\n';
        text += Say(Said::RenameBoxCause, {cause});
    }
    return ErrorBoxTexts{std::move(text), Say(Said::RenameBoxCaption, {outcome.oldName})};
}

ErrorBoxTexts RunRefusedBox(const FolderFailure& failure) {
    std::string text = failure.cause == FolderFailure::Cause::JournalUnavailable
                           ? Say(Said::JournalRequiredBoxText, {failure.detail})
                           : FolderFailureText(failure);
    return {std::move(text), std::string(kApplicationTitle)};
}

ErrorBoxTexts RunNotRecordedBox(const std::string& reason) {
    return {Say(Said::RunNotRecordedBoxText, {reason}), Say(Said::JournalProblemsBoxCaption)};
}

std::string JournalProblemText(const platform::JournalProblem& problem) {
    if (problem.line == 0) return Say(Said::JournalProblem, {problem.file, problem.what});
    return Say(Said::JournalLineProblem,
               {problem.file, std::to_string(problem.line), problem.what});
}

ErrorBoxTexts JournalProblemsBox(const std::vector<platform::JournalProblem>& problems) {
    std::string list;
    for (const platform::JournalProblem& problem : problems) {
        // Each entry brings its own leading line break, so the list can follow directly on the
        // words before its mark, and an empty list adds no blank line.
        list += "\n" + JournalProblemText(problem);
    }
    return {Say(Said::JournalProblemsBoxText, {list}), Say(Said::JournalProblemsBoxCaption)};
}

ErrorBoxTexts UnknownLeftoversBox(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += "\n" + name;
    return {Say(Said::UnknownLeftoversBoxText, {list}), Say(Said::UnknownLeftoversBoxCaption)};
}

// The portable statuses are answered first; systemCode is consulted only for Other, and its
// meaning depends on the platform. Renamed gives an empty string.
std::string RenameReason(const platform::RenameResult& result, const std::string& newName) {
    using platform::RenameStatus;
    switch (result.status) {
        case RenameStatus::Renamed:
            return {};
        case RenameStatus::Taken:
            return Say(Said::Taken, {newName});
        case RenameStatus::SourceGone:
            return Say(Said::SourceGone);
        case RenameStatus::NameNotAllowed:
            return Say(Said::NameNotAllowed, {newName});
        case RenameStatus::NameTooLong:
            // size() counts bytes, not letters: a name of 130 Cyrillic letters in UTF-8 counts as
            // 260.
            return Say(Said::NameTooLong, {std::to_string(newName.size())});
        case RenameStatus::NoPermission:
            return Say(Said::NoPermission);
        case RenameStatus::ReadOnlyFileSystem:
            return Say(Said::ReadOnlyFileSystem);
        case RenameStatus::JournalUnavailable:
            return Say(Said::JournalUnavailable, {result.detail});
        case RenameStatus::Other:
            break;
    }
    const int code = result.systemCode;
#ifdef _WIN32
    switch (code) {
        case kErrorSharingViolation:
        case kErrorLockViolation:
            return Say(Said::FileBusy);
        case kErrorDiskFull:
        case kErrorHandleDiskFull:
            return Say(Said::DiskFull);
        // Code 0 means the system gave no cause, so the text carries no number.
        case 0:
            return Say(Said::RenameFailed);
        default:
            return Say(Said::RenameFailedWithWindowsCode, {std::to_string(code)});
    }
#else
    switch (code) {
        case EBUSY:
        case ETXTBSY:
            return Say(Said::FileBusy);
        case ENOSPC:
            return Say(Said::DiskFull);
        case EIO:
            return Say(Said::InputOutput);
        case 0:
            return Say(Said::RenameFailed);
        default:
            // Say copies the message into its result at once, so nothing holds on to strerror's
            // buffer, which a later call may overwrite.
            return Say(Said::RenameFailedWithCause, {std::strerror(code)});
    }
#endif
}

std::string RefusalReason(NameRefusal refusal) {
    switch (refusal) {
        case NameRefusal::Separator:
            return Say(Said::Separator);
        case NameRefusal::ControlCharacter:
            return Say(Said::ControlCharacter);
        case NameRefusal::InvisibleCharacter:
            return Say(Said::InvisibleCharacter);
        case NameRefusal::DeviceName:
            return Say(Said::DeviceName);
        case NameRefusal::Colon:
            return Say(Said::Colon);
        case NameRefusal::ChangedSinceLogged:
            return Say(Said::ChangedSinceLogged);
        case NameRefusal::ChangedSinceInterrupted:
            return Say(Said::ChangedSinceInterrupted);
        case NameRefusal::Unreadable:
            return Say(Said::Unreadable);
        case NameRefusal::Hidden:
            break;
    }
    return Say(Said::Hidden);
}

// A failed file is explained by its refusal if it has one, otherwise by the rename's result. For
// any other status the text tells what recovery did, and is empty when there was none.
std::string OutcomeReason(const FileOutcome& outcome) {
    if (outcome.status == FileOutcome::Status::Failed) {
        if (outcome.refusal) return RefusalReason(*outcome.refusal);
        std::string reason = RenameReason(outcome.rename, outcome.newName.value_or(""));
        // The file may still lie under another name after the failure; that name is added so that
        // the user can find it.
        if (!outcome.rename.leftUnder.empty()) {
            reason += "; " + Say(Said::LeftUnder, {outcome.rename.leftUnder});
        }
        return reason;
    }
    switch (outcome.recovery) {
        case FileOutcome::Recovery::None:
            break;
        case FileOutcome::Recovery::Finished:
            return Say(Said::RenameFinished, {outcome.newName.value_or("")});
        case FileOutcome::Recovery::Back:
            return Say(Said::RenameTakenBack, {outcome.newName.value_or("")});
        case FileOutcome::Recovery::Removed:
            return Say(Said::LeftoverRemoved);
    }
    return {};
}

std::string RunActionName(platform::RunAction action) {
    switch (action) {
        case platform::RunAction::Transliterate:
            return Say(Said::ActionTransliterate);
        case platform::RunAction::FromTags:
            return Say(Said::ActionFromTags);
        case platform::RunAction::Undo:
            return Say(Said::ActionUndo);
        case platform::RunAction::Unknown:
            break;
    }
    return Say(Said::ActionUnknown);
}

std::string StartedText(std::int64_t ns) {
    // Whole seconds are enough for the format below: 1'700'000'000'999'999'999 ns becomes
    // 1'700'000'000 s, the fraction being cut off, not rounded.
    const std::time_t seconds = static_cast<std::time_t>(ns / 1'000'000'000);
    std::tm local{};
#ifdef _WIN32
    // The two platforms differ in argument order and in how they report failure; either way a time
    // that cannot be converted gives an empty string.
    if (localtime_s(&local, &seconds) != 0) return {};
#else
    if (localtime_r(&seconds, &local) == nullptr) return {};
#endif
    char text[32];
    // A four-digit year makes 19 characters plus the terminator, well within the buffer. strftime
    // returns 0 if the text does not fit, which also gives an empty string.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

std::string RunIdsText(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) {
        if (!text.empty()) text += ", ";
        text += id;
    }
    return text;
}

// The states are not exclusive: a run can be interrupted, undone by later runs and itself an undo,
// so the parts are collected first and then joined with "; ".
std::string RunStateText(const JournaledRun& run) {
    std::vector<std::string> parts;
    if (run.going) parts.push_back(Say(Said::RunGoing));
    if (run.interrupted) parts.push_back(Say(Said::RunInterrupted));
    if (!run.undoneBy.empty()) {
        const std::string by = RunIdsText(run.undoneBy);
        // With 10 files renamed, takenBack at 7 reads as partly undone and at 10 as undone.
        parts.push_back(run.takenBack < run.renamed ? Say(Said::RunPartlyUndoneBy, {by})
                                                    : Say(Said::RunUndoneBy, {by}));
    }
    if (!run.undoes.empty()) parts.push_back(Say(Said::RunUndoes, {RunIdsText(run.undoes)}));
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += "; ";
        text += part;
    }
    return text;
}

std::string RunAtPositionText(std::size_t position, const JournaledRun& run) {
    std::string text =
        Say(Said::RunAtPosition,
            {std::to_string(position), run.id, RunActionName(run.action), StartedText(run.startedNs),
             std::to_string(run.renamed), std::to_string(run.atNewNames)});
    if (const std::string state = RunStateText(run); !state.empty()) text += "; " + state;
    return text;
}

// Empty only when the plan is ready or its verdict is outside the enum. With lastRun set, a run
// that renamed nothing and one already undone share one text that names no id.
std::string UndoRefusalText(const UndoPlan& plan, bool lastRun) {
    using Verdict = UndoPlan::Verdict;
    switch (plan.verdict) {
        case Verdict::Ready:
            return {};
        case Verdict::NoRunToUndo:
            return Say(Said::NoRunToUndo);
        case Verdict::NoSuchRun:
            return Say(Said::NoSuchRun, {plan.id});
        case Verdict::Unreadable:
            return JournalProblemText(plan.problem);
        case Verdict::Going:
            // Names the run that stands in the way, which the plan keeps apart from the id asked
            // for.
            return Say(Said::RunStillGoing, {plan.blocking});
        case Verdict::FolderUnavailable:
            return Say(Said::RunFolderUnavailable, {plan.id, plan.folder});
        case Verdict::RenamedNothing:
            if (lastRun) return Say(Said::NothingToUndo);
            return Say(Said::RunRenamedNothing, {plan.id});
        case Verdict::AlreadyUndone:
            if (lastRun) return Say(Said::NothingToUndo);
            return Say(Said::RunAlreadyUndone, {plan.id, RunIdsText(plan.run.undoneBy)});
    }
    return {};
}

std::string LaterRunsText(const UndoPlan& plan) {
    return Say(Said::LaterRunsFirst, {plan.id, RunIdsText(plan.later)});
}

// Splits a failure into a group text, meant to be equal for files with the same cause, and the
// file's own line, which starts as its old name. The status is not checked here, so callers pass
// failed outcomes.
ReportedFailure ReportFailure(const FileOutcome& outcome) {
    ReportedFailure failure{{}, outcome.oldName};
    if (outcome.folderFailure) {
        failure.group = FolderFailureText(*outcome.folderFailure);
    } else if (outcome.refusal) {
        failure.group = RefusalReason(*outcome.refusal);
    } else {
        const std::string newName = outcome.newName.value_or("");
        switch (outcome.rename.status) {
            case platform::RenameStatus::Taken:
                // RenameReason would put the new name into the text and give each file a group of
                // its own; the group stays nameless and the line carries both names.
                failure.group = Say(Said::TakenGroup);
                failure.line = Say(Said::ReportNameAsked, {outcome.oldName, newName});
                break;
            case platform::RenameStatus::NameNotAllowed:
                failure.group = Say(Said::NameNotAllowedGroup);
                failure.line = Say(Said::ReportNameAsked, {outcome.oldName, newName});
                break;
            case platform::RenameStatus::NameTooLong:
                // RenameReason's text holds the byte count, which differs from name to name, so a
                // text without it is used here.
                failure.group = Say(Said::NameTooLongGroup);
                break;
            default:
                // The rest name none of the file's names: each groups as it reads.
                failure.group = RenameReason(outcome.rename, newName);
                break;
        }
        if (!outcome.rename.leftUnder.empty()) {
            // Goes on the line, not into the group, since this name too belongs to one file.
            failure.line += "; " + Say(Said::LeftUnder, {outcome.rename.leftUnder});
        }
    }
    return failure;
}

std::string SummaryText(const RunSummary& summary) {
    std::string text;
    if (summary.interrupted) text.append(TextOf(Said::Interrupted)).append(" ");
    if (summary.dryRun) text.append(TextOf(Said::DryRunNote)).append(" ");
    const std::string renamed = std::to_string(summary.renamed);
    const std::string failed = std::to_string(summary.failed);
    // An undo summary has two marks and no count of unchanged files, while the ordinary one has
    // three, so each branch passes its own list of values.
    if (summary.undo) {
        text += Say(summary.dryRun ? Said::DryRunUndoSummary : Said::UndoSummary,
                    {renamed, failed});
    } else {
        text += Say(summary.dryRun ? Said::DryRunSummary : Said::Summary,
                    {renamed, std::to_string(summary.unchanged), failed});
    }
    return text;
}

}  // namespace quillow::frontend
