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

#include "cli/FolderEntries.h"
#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "engine/Paths.h"
#include "frontend/Percent.h"
#include "frontend/OutcomeText.h"
#include "frontend/WindowRules.h"

namespace quillow::cli {

namespace {

constexpr const char* kProgram = "quillow-cli";

// The stamp's members of a log record. Windows logs keep the system's own
// time (100 ns since 1601), as they always have.
std::string StampMembers(const platform::FileStamp& stamp) {
#ifdef _WIN32
    const std::int64_t mtime = platform::FiletimeFromNs(stamp.modifiedNs);
#else
    const std::int64_t mtime = stamp.modifiedNs;
#endif
    std::string members =
        ", \"size\": " + std::to_string(stamp.size) + ", \"mtime\": " + std::to_string(mtime);
    if (stamp.inodeKept) members += ", \"inode\": " + std::to_string(stamp.inode);
    return members;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

TerminalView::TerminalView(const Options& options, TagVersionChoice tagVersion, Streams streams,
                           std::string folder)
    : verbose_(options.verbose),
      json_(options.json),
      dryRun_(options.dryRun),
      fromTags_(options.command == Command::Run && options.mode == RunMode::FromTags),
      tagVersion_(tagVersion),
      streams_(streams),
      folder_(std::move(folder)),
      extension_(options.extension),
      audio_(options.audio) {}

void TerminalView::FileDone(const FileOutcome& outcome) {
    using Status = FileOutcome::Status;
    const std::string reason = frontend::OutcomeReason(outcome);
    const auto line = [&](const std::string& text) {
        return std::string(kProgram) + ": " + Shown(outcome.oldName, streams_.errIsTerminal) +
               ": " + Shown(text, streams_.errIsTerminal);
    };
    // A failure that would hit every file of the folder is said once, for
    // the folder, and ends the run.
    const bool folderFailure = outcome.folderFailure.has_value();
    if (folderFailure) {
        folderFailed_ = true;
        WriteLine(streams_.err, std::string(kProgram) + ": " +
                                    Shown(folder_, streams_.errIsTerminal) + ": " +
                                    Shown(frontend::FolderFailureText(*outcome.folderFailure),
                                          streams_.errIsTerminal));
    }
    if (outcome.recovery != FileOutcome::Recovery::None) {
        // A leftover is no file of the run: one line on standard error, and a
        // failed one counts as a failed file.
        if (outcome.status == Status::Failed) ++failed_;
        WriteLine(streams_.err, line(reason));
        return;
    }
    switch (outcome.status) {
        case Status::Renamed:
            ++renamed_;
            break;
        case Status::Unchanged:
            ++unchanged_;
            break;
        case Status::Failed:
            ++failed_;
            if (!folderFailure) WriteLine(streams_.err, line(reason));
            break;
    }
    if (json_) {
        WriteLine(streams_.out, JsonRecord(outcome, false, streams_.outIsTerminal));
    } else if (verbose_ && outcome.status == Status::Renamed) {
        WriteLine(streams_.out, Shown(outcome.oldName, streams_.outIsTerminal) + " -> " +
                                    Shown(*outcome.newName, streams_.outIsTerminal));
    }
    // The log is what an undo reads: only a real run's renames matter to it,
    // but every file is written, as --json does. An undo's log records its
    // own renames, so that it can be undone in turn.
    if (streams_.log != nullptr) {
        std::string record = JsonRecord(outcome, true);
        const bool announced = startedStamp_ && startedName_ == outcome.oldName;
        if (announced && outcome.status == Status::Renamed) {
            record.pop_back();
            record += StampMembers(*startedStamp_) + "}";
        } else if (announced && !outcome.rename.leftUnder.empty()) {
            // Neither at its new name nor back: an undo takes it as a rename
            // that may have happened (the next run finishes it).
            record.pop_back();
            record += ", \"left_under\": " + JsonString(outcome.rename.leftUnder) +
                      StampMembers(*startedStamp_) + "}";
        }
        WriteLog(record);
    }
    startedStamp_.reset();
}

void TerminalView::RunRefused(const FolderFailure& failure) {
    refused_ = true;
    WriteLine(streams_.err, std::string(kProgram) + ": " + Shown(folder_, streams_.errIsTerminal) +
                                ": " +
                                Shown(frontend::FolderFailureText(failure), streams_.errIsTerminal));
}

void TerminalView::RunNotRecorded(const std::string& reason) {
    WriteLine(streams_.err, std::string(kProgram) + ": " +
                                Shown(frontend::Say(frontend::Said::RunNotRecorded, {reason}),
                                      streams_.errIsTerminal));
}

void TerminalView::JournalProblems(const std::vector<platform::JournalProblem>& problems) {
    for (const platform::JournalProblem& problem : problems) {
        WriteLine(streams_.err, std::string(kProgram) + ": " +
                                    Shown(frontend::JournalProblemText(problem),
                                          streams_.errIsTerminal));
    }
}

void TerminalView::UnknownLeftovers(const std::vector<std::string>& names) {
    // Told, not counted: nothing was tried on them.
    const bool terminal = streams_.errIsTerminal;
    for (const std::string& name : names) {
        WriteLine(streams_.err, std::string(kProgram) + ": " + Shown(name, terminal) + ": " +
                                    frontend::Say(frontend::Said::UnknownLeftover));
    }
}

void TerminalView::Announced(const platform::JournalStep& step) {
    // The putting right of a leftover, or a name moved aside, is no rename
    // of the run's own: not for an undo to take back.
    if (streams_.log == nullptr || dryRun_ || !platform::IsOwnRename(step)) return;
    startedName_ = step.oldName;
    startedStamp_ = step.stamp;
    WriteLog("{\"old\": " + JsonString(step.oldName) + ", \"new\": " + JsonString(step.newName) +
             ", \"status\": \"pending\", \"error\": null, \"folder\": " + JsonString(folder_) +
             StampMembers(step.stamp) + "}");
}

void TerminalView::WriteLog(const std::string& record) {
    const std::string line = record + "\n";
    std::fwrite(line.data(), 1, line.size(), streams_.log);
    std::fflush(streams_.log);  // kept whatever ends the process later
}

void TerminalView::Note(const std::string& text) {
    WriteLine(streams_.err, std::string(kProgram) + ": " + Shown(text, streams_.errIsTerminal));
}

std::string TerminalView::JsonRecord(const FileOutcome& outcome, bool withFolder,
                                     bool forTerminal) const {
    using Status = FileOutcome::Status;
    const auto json = [forTerminal](const std::string& text) {
        return JsonString(text, forTerminal);
    };
    const char* statusText = outcome.status == Status::Renamed     ? "renamed"
                             : outcome.status == Status::Unchanged ? "unchanged"
                                                                   : "failed";
    std::string record =
        "{\"old\": " + json(outcome.oldName) +
        ", \"new\": " + (outcome.newName ? json(*outcome.newName) : "null") +
        ", \"status\": \"" + statusText + "\", \"error\": " +
        (outcome.status == Status::Failed ? json(frontend::OutcomeReason(outcome)) : "null");
    // From tags: the tag that named the file, or null.
    if (fromTags_) {
        record += ", \"tag\": ";
        if (outcome.tag) {
            record += '"';
            record += tags::TagKindName(*outcome.tag);
            record += '"';
        } else {
            record += "null";
        }
    }
    // What the name options changed, by the options' names.
    if (outcome.changes.Any()) {
        std::string changes;
        const auto add = [&changes](bool done, const char* option) {
            if (!done) return;
            if (!changes.empty()) changes += ", ";
            changes += '"';
            changes += option;
            changes += '"';
        };
        add(outcome.changes.replaced, "replace");
        add(outcome.changes.shortened, "shorten");
        add(outcome.changes.numbered, "number");
        add(outcome.changes.onePart, "skip-empty");
        record += ", \"changes\": [" + changes + "]";
    }
    if (dryRun_) record += ", \"dry_run\": true";
    if (withFolder) record += ", \"folder\": " + json(folder_);
    return record + "}";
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
    // A run that found nothing to do says so, wherever its output goes; a
    // run that did not start has said why.
    if (!interrupted && !undo_ && !refused_ && done_ == 0) {
        const std::string nothing =
            audio_ ? frontend::Say(frontend::Said::NoAudioFiles)
                   : frontend::Say(frontend::Said::NothingMatches, {extension_});
        WriteLine(streams_.err,
                  std::string(kProgram) + ": " + Shown(nothing, streams_.errIsTerminal));
    }
    // On a terminal, and for a dry run that would otherwise say nothing of
    // what it found.
    const bool quietDryRun = dryRun_ && !verbose_ && !json_;
    if (streams_.errIsTerminal || quietDryRun || interrupted) {
        const std::string summary =
            frontend::SummaryText({renamed_, unchanged_, failed_, dryRun_, undo_, interrupted}) +
            "\n";
        std::fwrite(summary.data(), 1, summary.size(), streams_.err);
    }
    if (dryRun_ && rulesAssumed_) {
        const std::string note = frontend::Say(frontend::Said::RulesAssumed) + "\n";
        std::fwrite(note.data(), 1, note.size(), streams_.err);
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

void TerminalView::ShowProgress(int done, int total) {
    done_ = done;
    total_ = total;
    DrawProgress();
}

void TerminalView::SetStatusVisible(bool visible) {
    // Shown from the next progress value on: the engine makes the status
    // visible just before it sets the counted total.
    statusVisible_ = visible;
    if (!visible) ClearProgress();
}

void TerminalView::DrawProgress() {
    // Made only here: a run whose standard error is no terminal draws nothing.
    if (!streams_.errIsTerminal || !statusVisible_) return;
    const std::string text =
        frontend::StatusText(done_, total_) + "  " +
        std::to_string(std::clamp(frontend::RunPercent(done_, total_), 0, 100)) + "%";
    std::string line = "\r" + text;
    if (streams_.errTakesEscapes) {
        line += "\x1b[K";
    } else if (Columns(text) < progressColumns_) {
        line.append(progressColumns_ - Columns(text), ' ');
    }
    progressColumns_ = Columns(text);
    std::fwrite(line.data(), 1, line.size(), streams_.err);
    std::fflush(streams_.err);
    progressDrawn_ = true;
}

void TerminalView::ClearProgress() {
    if (!progressDrawn_) return;
    if (streams_.errTakesEscapes) {
        std::fputs("\r\x1b[K", streams_.err);
    } else {
        std::string blank(progressColumns_ + 2, ' ');
        blank.front() = '\r';
        blank.back() = '\r';
        std::fwrite(blank.data(), 1, blank.size(), streams_.err);
    }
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

bool TerminalView::Confirm(const std::string& text, const std::string& question) {
    ClearProgress();
    if (!text.empty()) {
        const std::string line = Shown(text, streams_.questionIsTerminal) + "\n";
        std::fwrite(line.data(), 1, line.size(), streams_.question);
    }
    std::fwrite(question.data(), 1, question.size(), streams_.question);
    std::fflush(streams_.question);
    std::string answer;
    const bool read = ReadAnswer(answer);
    if (!streams_.inIsTerminal) {
        const std::string echo = Shown(answer, streams_.questionIsTerminal) + "\n";
        std::fwrite(echo.data(), 1, echo.size(), streams_.question);
    } else if (!read) {
        std::fputs("\n", streams_.question);
    }
    std::fflush(streams_.question);
    answer = Trimmed(answer);
    for (const char* yes : {"д", "да", "Д", "Да", "ДА", "y", "yes", "Y", "Yes", "YES"}) {
        if (answer == yes) return !StopRequested();
    }
    return false;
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
    // The two labels end in the same column, whatever bytes their letters take.
    std::string artist = "Исполнитель:";
    std::string title = "Название:";
    const std::size_t width = std::max(Columns(artist), Columns(title)) + 1;
    artist.append(width - Columns(artist), ' ');
    title.append(width - Columns(title), ' ');
    const std::string indent = "       ";
    std::string question = shown(fileName) + "\n" + intro + "\n" + "  1) " +
                           choice(texts.choice1) + "\n" + indent + artist + shown(artist1) +
                           "\n" + indent + title + shown(title1) + "\n" + "  2) " +
                           choice(texts.choice2) + "\n" + indent + artist + shown(artist2) +
                           "\n" + indent + title + shown(title2) + "\n";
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
