#pragma once
// Every text that says what became of a file or of a run, in one table, and
// how an outcome value becomes those texts. The windows (status line, error
// box) and quillow-cli (its lines, JSON, summary) say an outcome only through
// these. To add a text: a name in Said and its row in kOutcomeTexts.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RunView.h"
#include "engine/Undo.h"

namespace quillow::frontend {

enum class Said {
    Status,          // the status line of a run
    RenameBoxText,   // the error box of a file that kept its name
    RenameBoxCaption,
    RenameBoxCause,  // the line added below the box's text
    // Why a rename failed.
    Taken,
    SourceGone,
    NameNotAllowed,
    NameTooLong,
    NoPermission,
    ReadOnlyFileSystem,
    FileBusy,
    DiskFull,
    InputOutput,
    RenameFailed,
    RenameFailedWithCause,        // the system's own words
    RenameFailedWithWindowsCode,  // the system's number
    JournalUnavailable,           // a rename that needs the journal, which cannot be written
    LeftUnder,                    // added to a cause: where the file waits
    // Why no new name was made.
    Separator,
    ControlCharacter,
    InvisibleCharacter,
    Hidden,
    DeviceName,
    Colon,
    ChangedSinceLogged,
    ChangedSinceInterrupted,
    Unreadable,
    // A leftover of an interrupted run, put right.
    LeftoverRemoved,
    RenameFinished,
    RenameTakenBack,
    UnknownLeftover,          // quillow-cli's line for each
    UnknownLeftoversBoxText,  // a window's one box for them all
    UnknownLeftoversBoxCaption,
    // A run as a whole.
    NothingMatches,
    NoAudioFiles,
    FolderReadOnly,
    FolderNotWritable,
    FolderNotSearchable,
    FolderVanished,
    JournalRequired,    // the run does not start
    JournalRequiredBoxText,
    RunNotRecorded,     // the run goes on, unrecorded
    RunNotRecordedBoxText,
    JournalProblem,     // a run file of the journal not used
    JournalLineProblem,
    JournalProblemsBoxText,
    JournalProblemsBoxCaption,
    Interrupted,
    FolderBusy,  // quillow-cli
    FolderGoneWhileWaiting,
    FolderBusyBoxText,
    FolderBusyBoxCaption,
    RulesAssumed,
    DryRunNote,
    Summary,
    DryRunSummary,
    UndoSummary,
    DryRunUndoSummary,
    // The one report at the end of a run (a window's «Итоги»).
    Stopped,          // beside the status text of a stopped run
    ReportCaption,
    ReportStopped,
    ReportRenamed,
    ReportUnchanged,
    ReportFailed,
    ReportNotReached,
    ReportNotRenamed,  // the heading of the list
    ReportNoFailure,   // the list when every file processed was renamed
    ReportCause,       // a cause and its count, heading its files
    ReportNameAsked,   // a file and the name it was to get
    // The causes a report groups files under, where the file's own words
    // name the file's new name.
    TakenGroup,
    NameNotAllowedGroup,
    NameTooLongGroup,
    NoRunToUndo,    // quillow-cli undo of a folder the journal has no run of
    NothingToUndo,  // its last run's names are back already
    // The runs of a folder's journal, as the undo lists them: the columns,
    // the actions, the states.
    RunListPosition,
    RunListId,
    RunListStarted,
    RunListAction,
    RunListRenamed,
    RunListAtNewNames,
    RunListState,
    ActionTransliterate,
    ActionFromTags,
    ActionUndo,
    ActionUnknown,
    RunGoing,
    RunInterrupted,
    RunUndoneBy,
    RunPartlyUndoneBy,
    RunUndoes,
    NoRunsInJournal,
    // The undo of one run: why not, and what it asks.
    NoSuchRun,
    NoSuchPosition,
    RunFolderUnavailable,
    RunStillGoing,
    RunRenamedNothing,
    RunAlreadyUndone,
    RunNamesBack,
    LaterRunsFirst,
    ConfirmLaterRuns,
    LaterRunsNeedYes,
    RunAtPosition,
    ConfirmRun,
    PositionNeedsTerminal,
    NotConfirmed,
};

struct SaidText {
    Said what;
    // "%d" and "%s" are filled in order by Say.
    std::string_view text;
};

// Quotes around names in texts are « and ».
inline constexpr SaidText kOutcomeTexts[] = {
    {Said::Status, "Файлов:  %d/%d"},
    {Said::RenameBoxText,
     "Файл %s невозможно переименовать. Возможно это вызвано тем, что он открыт "
     "каким-либо приложением и(или) недоступен для записи."},
    {Said::RenameBoxCaption, "%s - ошибка переименования файла."},
    {Said::RenameBoxCause, "Причина: %s."},
    {Said::Taken, "имя «%s» уже занято"},
    {Said::SourceGone, "файл не найден"},
    {Said::NameNotAllowed, "имя «%s» недопустимо в этой файловой системе"},
    {Said::NameTooLong, "новое имя слишком длинное (%d байт)"},
    {Said::NoPermission, "нет прав на переименование"},
    {Said::ReadOnlyFileSystem, "файловая система доступна только для чтения"},
    {Said::FileBusy, "файл занят другой программой"},
    {Said::DiskFull, "нет места на диске"},
    {Said::InputOutput, "ошибка ввода-вывода"},
    {Said::RenameFailed, "переименование не удалось"},
    {Said::RenameFailedWithCause, "переименование не удалось: %s"},
    {Said::RenameFailedWithWindowsCode, "переименование не удалось (код ошибки Windows %d)"},
    {Said::JournalUnavailable, "журнал Quillow недоступен: %s"},
    {Said::LeftUnder, "файл ждёт под именем «%s», его вернёт следующий запуск"},
    {Said::Separator, "имя из тэгов содержит разделитель папок"},
    {Said::ControlCharacter, "имя из тэгов содержит управляющий символ"},
    {Said::InvisibleCharacter, "имя из тэгов содержит невидимый символ или знак направления текста"},
    {Said::Hidden, "новое имя начинается с точки: файл стал бы скрытым"},
    {Said::DeviceName, "новое имя в Windows означает устройство (CON, PRN, AUX, NUL, COM, LPT)"},
    {Said::Colon, "имя из тэгов содержит двоеточие, недопустимое в Windows"},
    {Said::ChangedSinceLogged, "файл изменился после переименования и оставлен как есть"},
    {Said::ChangedSinceInterrupted,
     "файл изменился после прерванного переименования и оставлен как есть"},
    {Said::Unreadable, "нет прав на чтение"},
    {Said::LeftoverRemoved, "остаток прерванного переименования удалён"},
    {Said::RenameFinished, "прерванное переименование завершено: «%s»"},
    {Said::RenameTakenBack, "прерванное переименование отменено: возвращено прежнее имя «%s»"},
    {Said::UnknownLeftover,
     "остаток прерванного переименования, неизвестный журналу этого компьютера; не тронут"},
    {Said::UnknownLeftoversBoxText,
     "Эти файлы остались от прерванного переименования, о котором журнал Quillow на этом "
     "компьютере ничего не знает (например, оно шло на другом компьютере). Они не тронуты:%s"},
    {Said::UnknownLeftoversBoxCaption, "Quillow - чужие остатки переименования"},
    {Said::NothingMatches, "ни один файл не подходит под «*.%s»"},
    {Said::NoAudioFiles, "в папке нет аудиофайлов"},
    {Said::FolderReadOnly, "файловая система доступна только для чтения, переименование остановлено"},
    {Said::FolderNotWritable, "нет прав на запись в папку, переименование остановлено"},
    {Said::FolderNotSearchable, "нет прав на просмотр папки, переименование остановлено"},
    {Said::FolderVanished, "папка больше недоступна (%s), переименование остановлено"},
    {Said::JournalRequired,
     "журнал Quillow недоступен: %s; в этой папке без него переименовать нельзя, "
     "переименование не начато"},
    {Said::JournalRequiredBoxText,
     "Журнал Quillow недоступен: %s.\nВ этой папке без него переименовать нельзя, "
     "переименование не начато."},
    {Said::RunNotRecorded,
     "журнал Quillow недоступен: %s; этот запуск не записывается, отменить его будет нельзя"},
    {Said::RunNotRecordedBoxText,
     "Журнал Quillow недоступен: %s.\nЭтот запуск не записывается: отменить его будет нельзя, "
     "а файлы, которым нужно временное имя, не переименовываются."},
    {Said::JournalProblem, "журнал %s не прочитан: %s; по нему ничего не сделано"},
    {Said::JournalLineProblem,
     "журнал %s, строка %d: %s; запись не принята, по этому журналу ничего не сделано"},
    {Said::JournalProblemsBoxText, "Часть журнала Quillow не прочитана, по ней ничего не сделано:%s"},
    {Said::JournalProblemsBoxCaption, "Quillow - журнал"},
    {Said::Interrupted, "Прервано."},
    {Said::FolderBusy, "папка занята другим запуском Quillow"},
    {Said::FolderGoneWhileWaiting,
     "папка исчезла или перемещена, пока запуск ждал её; переименование не начато"},
    {Said::FolderBusyBoxText, "Папка занята другим запуском Quillow."},
    {Said::FolderBusyBoxCaption, "Quillow"},
    {Said::RulesAssumed,
     "Файловая система папки не определена: имена проверены по самым строгим правилам "
     "(FAT и exFAT)."},
    {Said::DryRunNote, "Пробный прогон, ничего не изменено."},
    {Said::Summary, "Переименовано: %d, без изменений: %d, с ошибкой: %d"},
    {Said::DryRunSummary, "Было бы переименовано: %d, без изменений: %d, с ошибкой: %d"},
    {Said::UndoSummary, "Возвращено прежних имён: %d, с ошибкой: %d"},
    {Said::DryRunUndoSummary, "Было бы возвращено прежних имён: %d, с ошибкой: %d"},
    {Said::Stopped, "остановлено"},
    {Said::ReportCaption, "Итоги"},
    {Said::ReportStopped, "Запуск остановлен."},
    {Said::ReportRenamed, "Переименовано: %d"},
    {Said::ReportUnchanged, "Уже с нужным именем: %d"},
    {Said::ReportFailed, "С ошибкой: %d"},
    {Said::ReportNotReached, "Не обработано: %d"},
    {Said::ReportNotRenamed, "Не переименованы:"},
    {Said::ReportNoFailure, "Ни одного файла с ошибкой."},
    {Said::ReportCause, "%s — %d:"},
    {Said::ReportNameAsked, "%s → «%s»"},
    {Said::TakenGroup, "новое имя уже занято"},
    {Said::NameNotAllowedGroup, "новое имя недопустимо в этой файловой системе"},
    {Said::NameTooLongGroup, "новое имя слишком длинное"},
    {Said::NoRunToUndo, "в журнале Quillow нет переименований в этой папке"},
    {Said::NothingToUndo,
     "нечего отменять: прежние имена последнего запуска в этой папке уже возвращены"},
    {Said::RunListPosition, "№"},
    {Said::RunListId, "Код"},
    {Said::RunListStarted, "Начат"},
    {Said::RunListAction, "Действие"},
    {Said::RunListRenamed, "Переименовано"},
    {Said::RunListAtNewNames, "На новых именах"},
    {Said::RunListState, "Состояние"},
    {Said::ActionTransliterate, "транслитерация"},
    {Said::ActionFromTags, "имена из тэгов"},
    {Said::ActionUndo, "отмена"},
    {Said::ActionUnknown, "—"},
    {Said::RunGoing, "идёт сейчас"},
    {Said::RunInterrupted, "не завершён"},
    {Said::RunUndoneBy, "отменён (%s)"},
    {Said::RunPartlyUndoneBy, "отменён частично (%s)"},
    {Said::RunUndoes, "отменяет %s"},
    {Said::NoRunsInJournal, "в журнале Quillow нет запусков в этой папке"},
    {Said::NoSuchRun, "в журнале Quillow нет запуска %s в этой папке"},
    {Said::NoSuchPosition, "в журнале Quillow нет запуска № %s в этой папке (запусков: %s)"},
    {Said::RunFolderUnavailable, "папка запуска %s «%s» недоступна, ничего не отменено"},
    {Said::RunStillGoing, "запуск %s ещё идёт; отменить его можно, когда он закончится"},
    {Said::RunRenamedNothing, "нечего отменять: запуск %s ничего не переименовал"},
    {Said::RunAlreadyUndone, "нечего отменять: запуск %s уже отменён (%s)"},
    {Said::RunNamesBack, "нечего отменять: прежние имена запуска %s уже возвращены"},
    {Said::LaterRunsFirst,
     "файлы запуска %s потом переименовали более поздние запуски: %s; сначала будут "
     "отменены они, начиная с последнего"},
    {Said::ConfirmLaterRuns, "Отменить эти запуски? (д — да, Enter — нет): "},
    {Said::LaterRunsNeedYes,
     "без терминала отмену более поздних запусков подтверждает параметр --yes; ничего не "
     "отменено"},
    {Said::RunAtPosition,
     "№ %s — запуск %s: %s, начат %s, переименовано: %s, на новых именах: %s"},
    {Said::ConfirmRun, "Отменить этот запуск? (д — да, Enter — нет): "},
    {Said::PositionNeedsTerminal,
     "номер в списке (%s) принимается только в терминале; укажите код запуска (сейчас это %s)"},
    {Said::NotConfirmed, "ничего не отменено"},
};

// The text as the table holds it, placeholders unfilled.
constexpr std::string_view TextOf(Said what) {
    for (const SaidText& row : kOutcomeTexts) {
        if (row.what == what) return row.text;
    }
    return {};
}

// The text with its "%d" and "%s" filled, in order, by `values` (inserted as
// they are; a value is never read as a placeholder).
std::string Say(Said what, std::initializer_list<std::string_view> values = {});

// "Файлов:  %d/%d" filled with done and total.
std::string StatusText(int done, int total);

struct ErrorBoxTexts {
    std::string text;
    std::string caption;
};
// The words for a failure every file of the folder would meet (the run
// ends after it, or does not start).
std::string FolderFailureText(const FolderFailure& failure);

// The error box a window shows for an outcome: one for every file that
// failed (named by its old name), none otherwise. Below the box's text, a
// line with the cause: the folder's (outcome.folderFailure) or the file's
// own, in the words quillow-cli uses.
std::optional<ErrorBoxTexts> OutcomeBox(const FileOutcome& outcome);
// The box of a run that does not start.
ErrorBoxTexts RunRefusedBox(const FolderFailure& failure);

// The box of a run that goes on unrecorded.
ErrorBoxTexts RunNotRecordedBox(const std::string& reason);

// A run file of the journal that could not be used, in one line.
std::string JournalProblemText(const platform::JournalProblem& problem);
// The one box a window shows for them.
ErrorBoxTexts JournalProblemsBox(const std::vector<platform::JournalProblem>& problems);

// The one box a window shows after a run for the names with a run token
// this machine's journal does not know, one name a line.
ErrorBoxTexts UnknownLeftoversBox(const std::vector<std::string>& names);

// What became of the file, in words: for a failure why (the rename's cause
// or the name's refusal), for a leftover put right what was done; empty for
// a file renamed or unchanged.
std::string OutcomeReason(const FileOutcome& outcome);

// What a report says of a failed file: the cause it is grouped under, in
// words without the file's own names (so that every collision shares one
// group), and the file's line under it: its old name, with what its own
// words added (the name asked for, where the file waits).
struct ReportedFailure {
    std::string group;
    std::string line;
};
ReportedFailure ReportFailure(const FileOutcome& outcome);

// The words for a rename's cause, `newName` being the name asked for.
std::string RenameReason(const platform::RenameResult& result, const std::string& newName);
std::string RefusalReason(NameRefusal refusal);

// The undo of journaled runs (see engine/Undo.h). The name of a run's action.
std::string RunActionName(platform::RunAction action);
// When a run started, in local time: "2026-12-13 14:05:33".
std::string StartedText(std::int64_t ns);
// Ids in one text: "3f9a2c71, 0b1c2d3e".
std::string RunIdsText(const std::vector<std::string>& ids);
// What the list says of a run besides its numbers: going, interrupted,
// undone (by which undos), an undo's runs; "" when none applies.
std::string RunStateText(const JournaledRun& run);
// The run a position in the list (1 the newest) stands for, in one line.
std::string RunAtPositionText(std::size_t position, const JournaledRun& run);
// Why an undo of one run (`plan` not Ready) does nothing, in one line; the
// undo of a folder's last run says so in the words of NoRunToUndo and
// NothingToUndo. Empty for a Ready plan.
std::string UndoRefusalText(const UndoPlan& plan, bool lastRun);
// What the undo of a run that later runs changed says before it asks.
std::string LaterRunsText(const UndoPlan& plan);

// A run's closing line. Files renamed (or put back by an undo), unchanged
// and failed.
struct RunSummary {
    int renamed = 0;
    int unchanged = 0;
    int failed = 0;
    bool dryRun = false;
    bool undo = false;
    bool interrupted = false;
};
std::string SummaryText(const RunSummary& summary);

}  // namespace quillow::frontend
