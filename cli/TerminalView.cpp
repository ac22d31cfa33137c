#include "cli/TerminalView.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/Json.h"
#include "engine/Engine.h"
#include "engine/Paths.h"

namespace quillow::cli {

namespace {

constexpr const char* kProgram = "quillow-cli";

std::string Quoted(const std::string& text) {
    return "«" + text + "»";
}

// Tag texts come from the files: control characters are shown as "?" so
// that they cannot move the cursor or rewrite the terminal's screen.
std::string Printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return shown;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string FailureReason(int error, const std::string& newName) {
    switch (error) {
        case EEXIST:
        case ENOTEMPTY:
            return "имя " + Quoted(newName) + " уже занято";
        case ENOENT:
            return "файл не найден";
        case EACCES:
        case EPERM:
            return "нет прав на переименование";
        case EROFS:
            return "файловая система доступна только для чтения";
        case ENAMETOOLONG:
            return "новое имя слишком длинное (" + std::to_string(newName.size()) + " байт)";
        case EINVAL:
        case EILSEQ:
            return "имя " + Quoted(newName) + " недопустимо в этой файловой системе";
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
            return "переименование не удалось: " + std::string(std::strerror(error));
    }
}

TerminalView::TerminalView(const Options& options, TagVersionChoice tagVersion, Streams streams)
    : verbose_(options.verbose),
      json_(options.json),
      tagVersion_(tagVersion),
      streams_(streams) {}

void TerminalView::OnRename(const RenameRecord& record) {
    // The engine reports a failed rename before it asks for the next one;
    // should it not, the failure is still told.
    ReportPendingFailure();
    if (!record.ok) {
        pendingFailure_ = record;
        return;
    }
    if (!json_ && !verbose_) return;  // a success is told only in these two
    const std::string oldName = NamePart(record.oldPath);
    const std::string newName = NamePart(record.newPath);
    Report(oldName, newName, oldName == newName ? Status::Unchanged : Status::Renamed, {});
}

void TerminalView::ShowError(const std::string& /*text*/, const std::string& caption) {
    // The engine names the file only in the box's texts; the caption is the
    // file name followed by a fixed suffix.
    const std::string suffix = RenameErrorCaption("");
    std::string fileName = caption;
    if (caption.size() >= suffix.size() &&
        caption.compare(caption.size() - suffix.size(), suffix.size(), suffix) == 0) {
        fileName = caption.substr(0, caption.size() - suffix.size());
    }
    if (pendingFailure_ && NamePart(pendingFailure_->oldPath) == fileName) {
        ReportPendingFailure();
        return;
    }
    ReportPendingFailure();
    Report(fileName, std::nullopt, Status::Failed, "файл невозможно переименовать");
}

void TerminalView::RefuseName(const std::string& fileName, NameRefusal reason) {
    // No rename was asked for: the engine refused the new name.
    ReportPendingFailure();
    const char* why = reason == NameRefusal::Separator          ? "имя из тэгов содержит разделитель папок"
                      : reason == NameRefusal::ControlCharacter ? "имя из тэгов содержит управляющий символ"
                                                                : "новое имя начинается с точки: файл стал бы скрытым";
    Report(fileName, std::nullopt, Status::Failed, why);
}

void TerminalView::ReportPendingFailure() {
    if (!pendingFailure_) return;
    const RenameRecord record = *pendingFailure_;
    pendingFailure_.reset();
    const std::string newName = NamePart(record.newPath);
    Report(NamePart(record.oldPath), newName, Status::Failed, FailureReason(record.error, newName));
}

void TerminalView::Report(const std::string& oldName, const std::optional<std::string>& newName,
                          Status status, const std::string& error) {
    if (status == Status::Failed) {
        ++failures_;
        WriteLine(streams_.err, std::string(kProgram) + ": " + oldName + ": " + error);
    }
    if (json_) {
        const char* statusText = status == Status::Renamed     ? "renamed"
                                 : status == Status::Unchanged ? "unchanged"
                                                               : "failed";
        WriteLine(streams_.out, "{\"old\": " + JsonString(oldName) +
                                    ", \"new\": " + (newName ? JsonString(*newName) : "null") +
                                    ", \"status\": \"" + statusText + "\", \"error\": " +
                                    (status == Status::Failed ? JsonString(error) : "null") + "}");
    } else if (verbose_ && status == Status::Renamed) {
        WriteLine(streams_.out, oldName + " -> " + *newName);
    }
}

void TerminalView::Finish() {
    ReportPendingFailure();
    if (progressDrawn_) {
        // The last status stays on the screen, as the window leaves it.
        std::fputs("\n", streams_.err);
        std::fflush(streams_.err);
        progressDrawn_ = false;
    }
    std::fflush(streams_.out);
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

void TerminalView::SetStatusText(const std::string& text) {
    statusText_ = text;
}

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
    const std::string line =
        "\r" + statusText_ + "  " + std::to_string(percent_) + "%\x1b[K";
    std::fwrite(line.data(), 1, line.size(), streams_.err);
    std::fflush(streams_.err);
    progressDrawn_ = true;
}

void TerminalView::ClearProgress() {
    if (!progressDrawn_) return;
    std::fputs("\r\x1b[K", streams_.err);
    progressDrawn_ = false;
}

bool TerminalView::ReadAnswer(std::string& answer) {
    answer.clear();
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(streams_.in)) != EOF) {
        any = true;
        if (c == '\n') return true;
        answer += static_cast<char>(c);
    }
    return any;
}

int TerminalView::AskTagVersion(const std::string& fileName, const std::string& artist1,
                                const std::string& title1, const std::string& artist2,
                                const std::string& title2) {
    if (tagVersion_ == TagVersionChoice::Always1) return 1;
    if (tagVersion_ != TagVersionChoice::Ask) return 2;

    ClearProgress();
    std::string question = fileName + "\n" +
                           "У данного MP3-файла включены ID3-тэги 1-й и 2-й версий.\n"
                           "Выберите версию ID3-тэгов для переименования данного файла.\n"
                           "  1) ID3-тэги, версия 1.x:\n"
                           "       Исполнитель:     " + Printable(artist1) + "\n" +
                           "       Название:           " + Printable(title1) + "\n" +
                           "  2) ID3-тэги, версия 2.x:\n"
                           "       Исполнитель:     " + Printable(artist2) + "\n" +
                           "       Название:           " + Printable(title2) + "\n";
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
            std::fputs((Printable(answer) + "\n").c_str(), streams_.question);
        }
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
