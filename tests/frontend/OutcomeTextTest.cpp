// What each outcome says: the window's box and the reason quillow-cli prints.
#include <gtest/gtest.h>

#include <cerrno>

#include "frontend/OutcomeText.h"
#include "frontend/WindowRunView.h"

using namespace quillow;
using namespace quillow::frontend;

// `OutcomeReason` and `OutcomeBox` are checked on the same rows, because the box has to repeat the
// reason word for word as its last sentence.
TEST(OutcomeText, EachOutcomeSaysItsReasonAndFailuresGetTheBox) {
    using S = FileOutcome::Status;
    using R = platform::RenameStatus;
    using Recovery = FileOutcome::Recovery;
    // The outcomes are filled by position, so a field added in the middle of `FileOutcome` shifts
    // these rows; those with a `Recovery` spell out `{}` for the fields before it. With `R::Other`
    // the system's error code picks the reason, which is why the numbers differ by platform: a
    // busy file is EBUSY on one side and 32 on the other. A Windows code without words of its own
    // is shown as a number, as 1117 is, and code 0 gives the general text. The 300-byte name is
    // replaced by its length.
    const struct {
        FileOutcome outcome;
        const char* reason;
    } rows[] = {
        {{"ё.mp3", "yo.mp3", S::Renamed, {R::Renamed, 0}}, ""},
        {{"a.mp3", "a.mp3", S::Unchanged, {R::Renamed, 0}}, ""},
        {{"ж.mp3", "j.mp3", S::Failed, {R::Taken, EEXIST}}, "имя «j.mp3» уже занято"},
        {{"ж.mp3", "j.mp3", S::Failed, {R::SourceGone, ENOENT}}, "файл не найден"},
        {{"ж.mp3", "j?.mp3", S::Failed, {R::NameNotAllowed, EINVAL}},
         "имя «j?.mp3» недопустимо в этой файловой системе"},
        {{"ж.mp3", std::string(300, 'x'), S::Failed, {R::NameTooLong, ENAMETOOLONG}},
         "новое имя слишком длинное (300 байт)"},
        {{"ж.mp3", "j.mp3", S::Failed, {R::NoPermission, EACCES}}, "нет прав на переименование"},
        {{"ж.mp3", "j.mp3", S::Failed, {R::ReadOnlyFileSystem, EROFS}},
         "файловая система доступна только для чтения"},
        {{"ж.mp3", "j.mp3", S::Failed, {R::Other, 0}}, "переименование не удалось"},
#ifndef _WIN32
        {{"ж.mp3", "j.mp3", S::Failed, {R::Other, EBUSY}}, "файл занят другой программой"},
        {{"ж.mp3", "j.mp3", S::Failed, {R::Other, ENOSPC}}, "нет места на диске"},
        {{"ж.mp3", "j.mp3", S::Failed, {R::Other, EIO}}, "ошибка ввода-вывода"},
#else
        {{"ж.mp3", "j.mp3", S::Failed, {R::Other, 32}}, "файл занят другой программой"},
        {{"ж.mp3", "j.mp3", S::Failed, {R::Other, 112}}, "нет места на диске"},
        {{"ж.mp3", "j.mp3", S::Failed, {R::Other, 1117}},
         "переименование не удалось (код ошибки Windows 1117)"},
#endif
        {{"x.mp3", std::nullopt, S::Failed, {}, NameRefusal::Separator},
         "имя из тэгов содержит разделитель папок"},
        {{"x.mp3", std::nullopt, S::Failed, {}, NameRefusal::ControlCharacter},
         "имя из тэгов содержит управляющий символ"},
        {{"Ъ.mp3", std::nullopt, S::Failed, {}, NameRefusal::Hidden},
         "новое имя начинается с точки: файл стал бы скрытым"},
        {{"a.mp3.quillow-rename", "a.mp3", S::Renamed, {R::Renamed, 0}, {}, {}, Recovery::Finished},
         "прерванное переименование завершено: «a.mp3»"},
        {{"a.mp3.quillow-rename", std::nullopt, S::Unchanged, {R::Renamed, 0}, {}, {},
          Recovery::Removed},
         "остаток прерванного переименования удалён"},
        {{"a.mp3.quillow-rename", "a.mp3", S::Failed, {R::Taken, EEXIST}, {}, {}, Recovery::Finished},
         "имя «a.mp3» уже занято"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        // A failure outranks a recovery: the last row is marked `Recovery::Finished`, yet its
        // reason is the taken name.
        EXPECT_EQ(OutcomeReason(row.outcome), row.reason);
        const auto box = OutcomeBox(row.outcome);
        // The status decides on the box, not the reason. A finished or removed leftover has a
        // reason to print but gets no box.
        ASSERT_EQ(box.has_value(), row.outcome.status == FileOutcome::Status::Failed);
        if (!box) continue;
        // The written text, then the cause in quillow-cli's words.
        EXPECT_EQ(box->text, "Файл " + row.outcome.oldName +
                                 " невозможно переименовать. Возможно это вызвано тем, что он "
                                 "открыт каким-либо приложением и(или) недоступен для записи.\n"
                                 "Причина: " + row.reason + ".");
        EXPECT_EQ(box->caption, row.outcome.oldName + " - ошибка переименования файла.");
    }
}

// A failure the engine found every file of the folder would meet: its box
// names the folder's cause; a run that does not start gets one box of its
// own, naming the journal and why.
TEST(OutcomeText, AFolderWideFailureGetsTheFoldersCause) {
    // Keeps the text of each box in the order shown, so both the number of boxes and their wording
    // can be checked.
    class Boxes : public WindowRunView {
    public:
        std::vector<std::string> texts;
        void SetStatusText(const std::string&) override {}
        void SetProgress(int) override {}
        void SetStatusVisible(bool) override {}
        void ShowError(const std::string& text, const std::string&) override {
            texts.push_back(text);
        }
        int AskTagVersion(const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&, const TagRoles&) override {
            return 2;
        }
    };
    using S = FileOutcome::Status;
    using R = platform::RenameStatus;
    FileOutcome readOnly{"а.mp3", "a.mp3", S::Failed, {R::ReadOnlyFileSystem, EROFS}};
    // Marks the failure as one of the whole folder. The cause is worded as for a single file, with
    // the words that renaming was stopped added to it.
    readOnly.folderFailure = FolderFailure{FolderFailure::Cause::ReadOnly, {}};
    const FileOutcome taken{"б.mp3", "b.mp3", S::Failed, {R::Taken, EEXIST}};

    Boxes view;
    // Five calls follow and four boxes are expected: the second `readOnly` outcome adds none,
    // since the folder's cause was already shown in this run. The failure of `taken` before it
    // belongs to one file and does not use up that box.
    view.BeginRun("/music");
    view.FileDone(taken);
    view.FileDone(readOnly);
    view.FileDone(readOnly);  // a file already in hand when the run ended
    view.RunRefused({FolderFailure::Cause::JournalUnavailable, "/home/u/.local/state/quillow/journal: Read-only file system"});
    // Unlike `RunRefused`, this run goes ahead without its journal. The box therefore warns that
    // it cannot be undone and that files needing a temporary name are left as they are, where the
    // refused run's box says that nothing was started.
    view.RunNotRecorded("/home/u/.local/state/quillow/journal: Permission denied");
    // Stops the test on a wrong count, because the checks below index all four texts.
    ASSERT_EQ(view.texts.size(), 4u);
    EXPECT_NE(view.texts[0].find("Причина: имя «b.mp3» уже занято."), std::string::npos);
    EXPECT_NE(view.texts[1].find("Причина: файловая система доступна только для чтения, "
                                 "переименование остановлено."),
              std::string::npos);
    EXPECT_EQ(view.texts[2],
              "Журнал Quillow недоступен: /home/u/.local/state/quillow/journal: Read-only file "
              "system.\nВ этой папке без него переименовать нельзя, переименование не начато.");
    EXPECT_EQ(view.texts[3],
              "Журнал Quillow недоступен: /home/u/.local/state/quillow/journal: Permission "
              "denied.\nЭтот запуск не записывается: отменить его будет нельзя, а файлы, которым "
              "нужно временное имя, не переименовываются.");
}

TEST(OutcomeText, RunTexts) {
    // The two spaces after the colon belong to the text.
    EXPECT_EQ(StatusText(3, 12), "Файлов:  3/12");
    EXPECT_EQ(StatusText(0, 0), "Файлов:  0/0");
    // A value is inserted as it is, never read as a placeholder itself.
    EXPECT_EQ(Say(Said::NothingMatches, {"%s%d"}), "ни один файл не подходит под «*.%s%d»");
    EXPECT_EQ(Say(Said::RenameBoxCaption, {"100%d.mp3"}),
              "100%d.mp3 - ошибка переименования файла.");

    // The three counts are renamed, unchanged and failed; the flags after them mark a trial run,
    // an undo and an interrupted run. An undo leaves out the unchanged count: {2, 0, 1, false,
    // true} speaks of 2 names restored and 1 error only.
    const struct {
        RunSummary summary;
        const char* text;
    } summaries[] = {
        {{3, 1, 2}, "Переименовано: 3, без изменений: 1, с ошибкой: 2"},
        {{3, 1, 0, true}, "Пробный прогон, ничего не изменено. Было бы переименовано: 3, без "
                          "изменений: 1, с ошибкой: 0"},
        {{2, 0, 1, false, true}, "Возвращено прежних имён: 2, с ошибкой: 1"},
        {{2, 0, 0, true, true, true},
         "Прервано. Пробный прогон, ничего не изменено. Было бы возвращено прежних имён: 2, с "
         "ошибкой: 0"},
    };
    // With all three flags set the parts keep a fixed order: the interruption first, then the
    // trial run notice, then the counts in the undo's "would be" wording.
    for (const auto& row : summaries) EXPECT_EQ(SummaryText(row.summary), row.text);
}
