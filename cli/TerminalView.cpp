#include "cli/TerminalView.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "frontend/WindowRules.h"

namespace quillow::cli {

namespace {

constexpr const char* kProgram = "quillow-cli";

std::string Quoted(const std::string& text) { return "«" + text + "»"; }

// The stamp's members of a log record.
std::string StampMembers(const platform::FileStamp& stamp) {
    std::string members = ", \"size\": " + std::to_string(stamp.size) +
                          ", \"mtime\": " + std::to_string(stamp.modified);
    if (stamp.inode) members += ", \"inode\": " + std::to_string(*stamp.inode);
    return members;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string FailureReason(const platform::RenameResult& result, const std::string& newName) {
    using platform::RenameStatus;
    switch (result.status) {
        case RenameStatus::Renamed:
            return {};
        case RenameStatus::Taken:
            return "имя " + Quoted(newName) + " уже занято";
        case RenameStatus::SourceGone:
            return "файл не найден";
        case RenameStatus::NameNotAllowed:
            return "имя " + Quoted(newName) + " недопустимо в этой файловой системе";
        case RenameStatus::NameTooLong:
            return "новое имя слишком длинное (" + std::to_string(newName.size()) + " байт)";
        case RenameStatus::NoPermission:
            return "нет прав на переименование";
        case RenameStatus::ReadOnlyFileSystem:
            return "файловая система доступна только для чтения";
        case RenameStatus::Other:
            break;
    }
    const int code = result.systemCode;
#ifdef _WIN32
    switch (code) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "файл занят другой программой";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "нет места на диске";
        case 0:
            return "переименование не удалось";
        default:
            return "переименование не удалось (код ошибки Windows " + std::to_string(code) + ")";
    }
#else
    switch (code) {
        case EBUSY:
        case ETXTBSY:
            return "файл занят другой программой";
        case ENOSPC:
            return "нет места на диске";
        case EIO:
            return "ошибка ввода-вывода";
        case 0:
            return "переименование не удалось";
        default:
            return "переименование не удалось: " + std::string(std::strerror(code));
    }
#endif
}

std::string RefusalReason(NameRefusal refusal) {
    switch (refusal) {
        case NameRefusal::Separator:
            return "имя из тэгов содержит разделитель папок";
        case NameRefusal::ControlCharacter:
            return "имя из тэгов содержит управляющий символ";
        case NameRefusal::DeviceName:
            return "новое имя в Windows означает устройство (CON, PRN, AUX, NUL, COM, LPT)";
        case NameRefusal::Colon:
            return "имя из тэгов содержит двоеточие, недопустимое в Windows";
        case NameRefusal::Hidden:
            break;
    }
    return "новое имя начинается с точки: файл стал бы скрытым";
}

TerminalView::TerminalView(const Options& options, TagVersionChoice tagVersion, Streams streams,
                           std::string folder)
    : verbose_(options.verbose),
      json_(options.json),
      dryRun_(options.dryRun),
      fromTags_(options.command == Command::Run && options.mode == RunMode::FromTags),
      tagVersion_(tagVersion),
      streams_(streams),
      folder_(std::move(folder)) {}

void TerminalView::FileDone(const FileOutcome& outcome) {
    FileReport report{outcome.oldName, outcome.newName, FileStatus::Failed, {}, outcome.tag};
    switch (outcome.result) {
        case FileOutcome::Result::Renamed:
            report.status = FileStatus::Renamed;
            break;
        case FileOutcome::Result::Unchanged:
            report.status = FileStatus::Unchanged;
            break;
        case FileOutcome::Result::Failed:
            report.error = outcome.refusal
                               ? RefusalReason(*outcome.refusal)
                               : FailureReason(outcome.rename, outcome.newName.value_or(""));
            break;
    }
    Report(report);
}

void TerminalView::LeftoverRecovered(const platform::LeftoverRecovery& recovery) {
    // One line each on standard error; a failed one counts as a failed file,
    // the window's box for it (ShowError) means nothing here.
    const bool terminal = streams_.errIsTerminal;
    std::string what;
    if (!recovery.result.ok()) {
        ++failed_;
        what = FailureReason(recovery.result, recovery.newName);
    } else if (recovery.newName.empty()) {
        what = "остаток прерванного переименования удалён";
    } else {
        what = "прерванное переименование завершено: " + Quoted(recovery.newName);
    }
    WriteLine(streams_.err, std::string(kProgram) + ": " + Shown(recovery.leftover, terminal) +
                                ": " + Shown(what, terminal));
}

void TerminalView::UnknownLeftovers(const std::vector<std::string>& names) {
    // Told, not counted: nothing was tried on them.
    const bool terminal = streams_.errIsTerminal;
    for (const std::string& name : names) {
        WriteLine(streams_.err,
                  std::string(kProgram) + ": " + Shown(name, terminal) +
                      ": остаток прерванного переименования, неизвестный журналу этого "
                      "компьютера; не тронут");
    }
}

std::string TerminalView::JsonRecord(const FileReport& report, bool withFolder,
                                     bool forTerminal) const {
    const auto json = [forTerminal](const std::string& text) {
        return JsonString(text, forTerminal);
    };
    const char* statusText = report.status == FileStatus::Renamed     ? "renamed"
                             : report.status == FileStatus::Unchanged ? "unchanged"
                                                                      : "failed";
    std::string record = "{\"old\": " + json(report.oldName) +
                         ", \"new\": " + (report.newName ? json(*report.newName) : "null") +
                         ", \"status\": \"" + statusText + "\", \"error\": " +
                         (report.status == FileStatus::Failed ? json(report.error) : "null");
    // From tags: the tag that named the file, or null.
    if (fromTags_) {
        record += ", \"tag\": " +
                  (report.tag ? "\"" + std::string(TagKindName(*report.tag)) + "\"" : "null");
    }
    if (dryRun_) record += ", \"dry_run\": true";
    if (withFolder) record += ", \"folder\": " + json(folder_);
    return record + "}";
}

void TerminalView::Report(const FileReport& report) {
    switch (report.status) {
        case FileStatus::Renamed:
            ++renamed_;
            break;
        case FileStatus::Unchanged:
            ++unchanged_;
            break;
        case FileStatus::Failed:
            ++failed_;
            break;
    }
    if (report.status == FileStatus::Failed) {
        WriteLine(streams_.err, std::string(kProgram) + ": " +
                                    Shown(report.oldName, streams_.errIsTerminal) + ": " +
                                    Shown(report.error, streams_.errIsTerminal));
    }
    if (json_) {
        WriteLine(streams_.out, JsonRecord(report, false, streams_.outIsTerminal));
    } else if (verbose_ && report.status == FileStatus::Renamed) {
        WriteLine(streams_.out, Shown(report.oldName, streams_.outIsTerminal) + " -> " +
                                    Shown(*report.newName, streams_.outIsTerminal));
    }
    // The log is what an undo reads: only a real run's renames matter to it,
    // but every file is written, as --json does. An undo's log records its
    // own renames, so that it can be undone in turn.
    if (streams_.log != nullptr) {
        std::string record = JsonRecord(report, true);
        if (startedStamp_ && report.status == FileStatus::Renamed) {
            record.pop_back();
            record += StampMembers(*startedStamp_) + "}";
        }
        WriteLog(record);
    }
    startedStamp_.reset();
}

void TerminalView::RenameStarting(const std::string& oldPath, const std::string& newPath) {
    startedStamp_.reset();
    if (streams_.log == nullptr || dryRun_) return;
    const std::string oldName = NamePart(oldPath);
    const std::string newName = NamePart(newPath);
    if (oldName == newName) return;
    startedStamp_ = platform::StampOf(oldPath);
    // Without a stamp there is no file to rename, and nothing to undo.
    if (!startedStamp_) return;
    WriteLog("{\"old\": " + JsonString(oldName) + ", \"new\": " + JsonString(newName) +
             ", \"status\": \"pending\", \"error\": null, \"folder\": " + JsonString(folder_) +
             StampMembers(*startedStamp_) + "}");
}

void TerminalView::WriteLog(const std::string& record) {
    const std::string line = record + "\n";
    std::fwrite(line.data(), 1, line.size(), streams_.log);
    std::fflush(streams_.log);  // kept whatever ends the process later
}

void TerminalView::Note(const std::string& text) {
    WriteLine(streams_.err, std::string(kProgram) + ": " + Shown(text, streams_.errIsTerminal));
}

void TerminalView::Finish(bool interrupted) {
    if (interrupted) {
        ClearProgress();
    } else if (progressDrawn_) {
        // The last status stays on the screen, as the window leaves it.
        std::fputs("\n", streams_.err);
        progressDrawn_ = false;
    }
    std::fflush(streams_.out);
    // On a terminal, and for a dry run that would otherwise say nothing of
    // what it found.
    const bool quietDryRun = dryRun_ && !verbose_ && !json_;
    if (streams_.errIsTerminal || quietDryRun || interrupted) {
        std::string summary = interrupted ? "Прервано. " : "";
        if (dryRun_) summary += "Пробный прогон, ничего не изменено. ";
        if (undo_) {
            summary +=
                (dryRun_ ? "Было бы возвращено прежних имён: " : "Возвращено прежних имён: ") +
                std::to_string(renamed_);
        } else {
            summary += (dryRun_ ? "Было бы переименовано: " : "Переименовано: ") +
                       std::to_string(renamed_) + ", без изменений: " + std::to_string(unchanged_);
        }
        summary += ", с ошибкой: " + std::to_string(failed_) + "\n";
        std::fwrite(summary.data(), 1, summary.size(), streams_.err);
    }
    if (dryRun_ && rulesAssumed_) {
        std::fputs(
            "Файловая система папки не определена: имена проверены по самым строгим правилам "
            "(FAT и exFAT).\n",
            streams_.err);
    }
    std::fflush(streams_.err);
}

void TerminalView::WriteLine(std::FILE* stream, const std::string& line) {
    ClearProgress();
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    // Standard output and standard error keep their order when they go to
    // the same place.
    std::fflush(stream);
    DrawProgress();
}

void TerminalView::SetStatusText(const std::string& text) { statusText_ = text; }

void TerminalView::SetProgress(int percent) {
    percent_ = std::clamp(percent, 0, 100);
    DrawProgress();
}

void TerminalView::SetStatusVisible(bool visible) {
    // Shown from the next progress value on: the engine makes the status
    // visible just before it sets the counted total.
    statusVisible_ = visible;
    if (!visible) ClearProgress();
}

void TerminalView::DrawProgress() {
    if (!streams_.errIsTerminal || !statusVisible_) return;
    const std::string line = "\r" + statusText_ + "  " + std::to_string(percent_) + "%\x1b[K";
    std::fwrite(line.data(), 1, line.size(), streams_.err);
    std::fflush(streams_.err);
    progressDrawn_ = true;
}

void TerminalView::ClearProgress() {
    if (!progressDrawn_) return;
    std::fputs("\r\x1b[K", streams_.err);
    std::fflush(streams_.err);
    progressDrawn_ = false;
}

bool TerminalView::ReadAnswer(std::string& answer) {
    answer.clear();
    bool any = false;
#ifndef _WIN32
    // Byte by byte from the descriptor, so that a stop signal ends the wait
    // (poll is never restarted after a signal) and nothing stays buffered.
    const int fd = ::fileno(streams_.in);
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) {
            if (errno == EINTR && !StopRequested()) continue;
            return false;
        }
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR && !StopRequested()) continue;
        if (got <= 0) return any;
        any = true;
        if (c == '\n') return true;
        answer += c;
    }
#else
    int c = 0;
    while ((c = std::fgetc(streams_.in)) != EOF) {
        any = true;
        if (c == '\n') return true;
        answer += static_cast<char>(c);
    }
    return any;
#endif
}

int TerminalView::AskTagVersion(const std::string& fileName, const std::string& artist1,
                                const std::string& title1, const std::string& artist2,
                                const std::string& title2, const TagRoles& roles) {
    if (tagVersion_ == TagVersionChoice::Always1) return 1;
    if (tagVersion_ != TagVersionChoice::Ask) return 2;

    ClearProgress();
    const auto shown = [this](const std::string& text) {
        return Shown(text, streams_.questionIsTerminal);
    };
    // The window's texts: its introduction on two lines (the last line break
    // joins "данного" and "файла."), each choice named as the window names it.
    const frontend::QuestionTexts texts =
        frontend::MakeQuestionTexts(fileName, artist1, title1, artist2, title2, roles);
    std::string intro = texts.intro;
    if (const std::size_t lastBreak = intro.rfind('\n'); lastBreak != std::string::npos)
        intro[lastBreak] = ' ';
    const auto choice = [](std::string_view text) {
        // "  ID3-тэги, версия 1.x: " -> "ID3-тэги, версия 1.x:"
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t last = text.find_last_not_of(' ');
        return std::string(text.substr(first, last - first + 1));
    };
    std::string question =
        shown(fileName) + "\n" + intro + "\n" + "  1) " + choice(texts.choice1) + "\n" +
        "       Исполнитель:     " + shown(artist1) + "\n" + "       Название:           " +
        shown(title1) + "\n" + "  2) " + choice(texts.choice2) + "\n" +
        "       Исполнитель:     " + shown(artist2) + "\n" + "       Название:           " +
        shown(title2) + "\n";
    std::fwrite(question.data(), 1, question.size(), streams_.question);
    int version = 2;
    for (;;) {
        std::fputs("Версия (1 или 2, Enter — 2): ", streams_.question);
        std::fflush(streams_.question);
        std::string answer;
        const bool read = ReadAnswer(answer);
        // A scripted answer is not echoed by a terminal: show it, so the
        // transcript reads as a dialogue.
        if (!streams_.inIsTerminal) {
            const std::string echo = shown(answer) + "\n";
            std::fwrite(echo.data(), 1, echo.size(), streams_.question);
        }
        if (StopRequested()) break;
        if (!read) {
            // No more input: the dialog's default.
            if (streams_.inIsTerminal) std::fputs("\n", streams_.question);
            break;
        }
        answer = Trimmed(answer);
        if (answer.empty() || answer == "2") break;
        if (answer == "1") {
            version = 1;
            break;
        }
        std::fputs("Ответьте 1 или 2.\n", streams_.question);
    }
    std::fflush(streams_.question);
    DrawProgress();
    return version;
}

}  // namespace quillow::cli
