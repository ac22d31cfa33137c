#include "engine/Engine.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "engine/Paths.h"
#include "engine/Transliteration.h"
#include "platform/DeviceNames.h"
#include "platform/HiddenNames.h"
#include "platform/ByteSource.h"
#include "platform/UnicodeClasses.h"
#include "platform/Utf8.h"
#include "tags/FileTags.h"
#include "tags/TagReadAhead.h"

namespace quillow {

FileOutcome RenameFile(FolderAccess& folder, const std::string& oldPath,
                       const std::string& newPath) {
    FileOutcome outcome{NamePart(oldPath), NamePart(newPath), FileOutcome::Status::Failed,
                        folder.RenameNoReplace(oldPath, newPath)};
    if (outcome.rename.ok()) {
        outcome.status = outcome.oldName == *outcome.newName ? FileOutcome::Status::Unchanged
                                                             : FileOutcome::Status::Renamed;
    }
    return outcome;
}

FileOutcome RecoveryOutcome(const platform::LeftoverRecovery& recovery) {
    FileOutcome outcome{recovery.leftover, std::nullopt, FileOutcome::Status::Failed,
                        recovery.result};
    if (!recovery.newName.empty()) outcome.newName = recovery.newName;
    outcome.recovery = !outcome.newName ? FileOutcome::Recovery::Removed
                       : recovery.back  ? FileOutcome::Recovery::Back
                                        : FileOutcome::Recovery::Finished;
    if (recovery.changed) {
        outcome.rename = {};
        outcome.refusal = NameRefusal::ChangedSinceInterrupted;
        return outcome;
    }
    if (recovery.result.ok()) {
        outcome.status =
            outcome.newName ? FileOutcome::Status::Renamed : FileOutcome::Status::Unchanged;
    }
    return outcome;
}


Engine::Engine(RunView& view, FolderAccess& folder) : view_(view), folder_(folder) {}

void Engine::RunBatch(const std::string& folderText, const FileSelection& files, RunMode mode,
                      const NameOptions& options) {
    options_ = options;
    rules_.reset();
    currentExtension_ = files.extension;
    int done = 0;
    int total = 0;
    UpdateRunStatus(done, total);
    std::vector<std::string> unknown;
    for (const platform::LeftoverRecovery& recovery :
         folder_.RecoverLeftovers(folderText, currentExtension_, mode)) {
        if (recovery.unknown) {
            unknown.push_back(recovery.leftover);
            continue;
        }
        view_.FileDone(RecoveryOutcome(recovery));
    }
    if (const std::vector<platform::JournalProblem> problems = folder_.JournalProblems();
        !problems.empty()) {
        view_.JournalProblems(problems);
    }
    if (const std::optional<FolderFailure> refused = folder_.FailureBeforeRun(folderText)) {
        folder_.EndRun();
        view_.SetStatusVisible(false);
        view_.RunRefused(*refused);
        if (!unknown.empty()) view_.UnknownLeftovers(unknown);
        return;
    }
    if (const std::string unrecorded = folder_.UnrecordedBecause(); !unrecorded.empty()) {
        view_.RunNotRecorded(unrecorded);
    }
    // Fixed for the whole run: a renamed file is never visited again.
    std::vector<std::string> names;
    if (files.audio) {
        // Every file, whatever its name, whose content is audio; the count
        // is of those.
        names = KeepAudioFiles(folderText, folder_.ListFolderFiles(folderText, "*"),
                               [this] { return view_.StopRequested(); });
        total = static_cast<int>(std::min<std::size_t>(names.size(), INT_MAX));
    } else {
        total = folder_.CountFolderFiles(folderText, currentExtension_);
        names = folder_.ListFolderFiles(folderText, "*." + currentExtension_);
    }
    view_.SetStatusVisible(true);
    UpdateRunStatus(done, total);
    // From tags, the readers' bytes of the files after the current one are
    // read ahead once reads are seen to wait for the disk; each file's turn
    // is a visit, so that both readers share one opening of the file.
    std::optional<tags::TagReadAhead> ahead;
    if (mode == RunMode::FromTags) {
        ahead.emplace(
            names.size(), [&](std::size_t i) { return JoinFolderAndName(folderText, names[i]); },
            readAheadStart_, folderText);
    }
    runFolder_ = folderText;
    folderFailed_ = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string fullPath = JoinFolderAndName(folderText, names[i]);
        if (mode == RunMode::Transliterate) {
            TransliterateAndRename(fullPath);
        } else {
            const platform::FileVisit visit(*ahead, i, fullPath);
            RenameFromTags(fullPath);
        }
        ++done;
        UpdateRunStatus(done, total);
        // A failure every file of the folder would meet was told once, for
        // the folder: the run ends there.
        if (folderFailed_ || view_.StopRequested()) break;
    }
    folder_.EndRun();
    if (done == 0) view_.SetStatusVisible(false);
    if (!unknown.empty()) view_.UnknownLeftovers(unknown);
}

void Engine::Report(FileOutcome outcome) {
    if (outcome.status == FileOutcome::Status::Failed && !folderFailed_) {
        outcome.folderFailure = folder_.FolderWideFailure(runFolder_, outcome);
        folderFailed_ = outcome.folderFailure.has_value();
    }
    view_.FileDone(outcome);
}

void Engine::UpdateRunStatus(int done, int total) {
    view_.ShowProgress(done, total);
}

void Engine::RenameOrReport(const std::string& oldPath, const std::string& newPath,
                            std::optional<tags::TagKind> tag, NameChanges changes) {
    FileOutcome outcome = RenameFile(folder_, oldPath, newPath);
    outcome.tag = tag;
    outcome.changes = changes;
    Report(std::move(outcome));
}

const platform::NamingRules& Engine::RulesFor(const std::string& fullPath) {
    static const platform::NamingRules kDefaults;
    if (!options_.replace && !options_.shorten) return kDefaults;
    if (!rules_) {
        std::string folder = FolderPart(fullPath);
        StripTrailingSeparator(folder);
        rules_ = folder_.NamingRulesOf(folder, NamePart(fullPath));
    }
    return *rules_;
}

void Engine::RenameToParts(const std::string& fullPath, NameParts parts, NameChanges changes,
                           std::optional<tags::TagKind> tag) {
    const std::string folder = FolderPart(fullPath);
    const platform::NamingRules& rules = RulesFor(fullPath);
    bool shortened = false;
    std::string name = ComposeName(parts, rules, options_.shorten, shortened);
    int number = 1;
    const auto next = [&] {
        parts.number = NumberSuffix(++number);
        shortened = false;
        name = ComposeName(parts, rules, options_.shorten, shortened);
    };
    FileOutcome outcome;
    for (;;) {
        // The first name no other entry holds. The no-replace rename stays
        // the judge: one taken meanwhile fails, and the next number is tried.
        while (options_.number && number < kMaxNumber && folder_.NameTaken(fullPath, folder + name))
            next();
        outcome = RenameFile(folder_, fullPath, folder + name);
        if (!options_.number || outcome.rename.status != platform::RenameStatus::Taken ||
            number >= kMaxNumber) {
            break;
        }
        next();
    }
    changes.shortened = changes.shortened || shortened;
    changes.numbered = number > 1;
    outcome.tag = tag;
    outcome.changes = changes;
    Report(std::move(outcome));
}

namespace {

// A text used in a name ends at its first zero character, as it did when
// names were zero-terminated; the extension still follows.
std::string_view UpToZero(const std::string& text) {
    return std::string_view(text).substr(0, text.find('\0'));
}

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// U+0001..U+001F and U+007F, each one byte in UTF-8 and in any name's bytes.
bool IsControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x01 && b <= 0x1F) || b == 0x7F;
}

// A C0 control, DEL, or a C1 control (U+0080..U+009F, C2 80..C2 9F in
// UTF-8), which terminals obey as they do ESC: U+009B opens a sequence.
bool HoldsControl(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (IsControl(name[i])) return true;
        if (static_cast<unsigned char>(name[i]) == 0xC2 && i + 1 < name.size() &&
            static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(name[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// A character that makes the name read as another: "Ария\u202E3pm.exe.mp3"
// shows as ending in ".exe" in a file manager.
bool HoldsInvisible(std::string_view name) {
    for (std::size_t i = 0; i < name.size();) {
        const platform::Utf8Char one = platform::DecodeUtf8At(name, i);
        if (one.valid && platform::IsInvisibleFormat(one.code)) return true;
        i += one.length;
    }
    return false;
}

// What Windows would make of the name other than a file of this folder.
std::optional<NameRefusal> WindowsRefusal(const std::string& name) {
    if (!platform::DeviceNamesReserved()) return std::nullopt;
    if (name.find(':') != std::string::npos) return NameRefusal::Colon;
    if (platform::IsDeviceName(name)) return NameRefusal::DeviceName;
    return std::nullopt;
}

bool HoldsPattern(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

// Whether the new name would hide a file that is visible now (a file
// already hidden does not vanish by keeping its dot).
bool WouldHide(const std::string& newName, const std::string& oldName) {
    const auto dotted = [](const std::string& name) {
        return !name.empty() && name.front() == '.';
    };
    return platform::LeadingDotHidesFile() && dotted(newName) && !dotted(oldName);
}

}  // namespace

TagName NameFromTags(const std::string& artist, const std::string& title,
                     const std::string& runExtension, const std::string& oldName,
                     const NameOptions& options, const platform::NamingRules& rules) {
    TagName result;
    std::string a(UpToZero(artist));
    std::string t(UpToZero(title));
    if (options.replace) {
        a = ReplaceRefused(a, rules, result.changes.replaced);
        t = ReplaceRefused(t, rules, result.changes.replaced);
    }
    // A pattern is how the run took its files, never a name's ending: the
    // file's own extension stays.
    std::string_view dotAndExtension;
    std::string ownSuffix;
    if (HoldsPattern(runExtension)) {
        const std::size_t dot = oldName.rfind('.');
        if (dot != std::string::npos) dotAndExtension = std::string_view(oldName).substr(dot);
    } else {
        ownSuffix = "." + runExtension;
        dotAndExtension = ownSuffix;
    }
    NameParts& parts = result.parts;
    parts.dotExtension = std::string(dotAndExtension);
    if (options.skipEmpty && a.empty() != t.empty()) {
        parts.first = a.empty() ? t : a;
        result.changes.onePart = true;
    } else {
        parts.first = a;
        parts.second = t;
        parts.twoParts = true;
    }
    std::string& name = result.name;
    name = ComposeName(parts, rules, options.shorten, result.changes.shortened);
    if (std::any_of(name.begin(), name.end(), IsSeparator)) {
        result.refusal = NameRefusal::Separator;
    } else if (HoldsControl(name)) {
        result.refusal = NameRefusal::ControlCharacter;
    } else if (HoldsInvisible(name)) {
        result.refusal = NameRefusal::InvisibleCharacter;
    } else if (WouldHide(name, oldName)) {
        result.refusal = NameRefusal::Hidden;
    } else {
        result.refusal = WindowsRefusal(name);
    }
    return result;
}

void Engine::TransliterateAndRename(const std::string& fullPath) {
    const std::string fileName = NamePart(fullPath);
    const std::string newName = Transliterate(fileName, options_.scheme);
    // "Ъ.mp3" gives ".mp3": the file would vanish from view and from later
    // runs; "НУЛ.mp3" gives "NUL.mp3", a device on Windows.
    std::optional<NameRefusal> refusal;
    if (WouldHide(newName, fileName)) {
        refusal = NameRefusal::Hidden;
    } else if (newName != fileName) {
        refusal = WindowsRefusal(newName);
    }
    if (refusal) {
        Report({fileName, std::nullopt, FileOutcome::Status::Failed, {}, refusal});
        return;
    }
    // Numbered and cut before the extension, as a name from tags is.
    NameParts parts;
    const std::size_t dot = newName.rfind('.');
    parts.first = newName.substr(0, dot == 0 ? std::string::npos : dot);
    if (dot != 0 && dot != std::string::npos) parts.dotExtension = newName.substr(dot);
    RenameToParts(fullPath, std::move(parts), {}, std::nullopt);
}

void Engine::RenameFromTags(const std::string& fullPath) {
    const std::string fileName = NamePart(fullPath);
    // Every tag is read from one opening of the file, closed again before the
    // rename (Windows does not rename a file held open). A file that cannot
    // be read carries no tag.
    tags::FileTags fileTags;
    {
        platform::FileSource source;
        if (source.Open(fullPath)) {
            fileTags = tags::ReadFileTags(source, options_.charset);
        } else if (platform::ReadRefused(fullPath)) {
            // Its tags are unknown, not absent: the file is not named "as it is".
            Report({fileName, std::nullopt, FileOutcome::Status::Failed, {},
                    NameRefusal::Unreadable});
            return;
        }
    }
    // A tag whose artist and title are both empty would give the name
    // " - .ext", losing the old one: it counts as absent.
    const auto present = [](const tags::TagTexts& tag) {
        return tag.present && !(UpToZero(tag.artist).empty() && UpToZero(tag.title).empty());
    };
    const tags::TagTexts& tag1 = fileTags.version1;
    const tags::TagTexts& tag2 = fileTags.version2;
    const bool v1 = present(tag1);
    bool v2 = present(tag2);

    // Compared as the texts would enter the name, so that both answers to a
    // question never give the same name.
    if (v1 && v2 && UpToZero(tag1.artist) == UpToZero(tag2.artist) &&
        UpToZero(tag1.title) == UpToZero(tag2.title)) {
        v2 = false;
    }
    int version = 0;
    if (v1 && v2) {
        // The user may take a while: meanwhile no opening of ours keeps another
        // program from renaming or deleting the file (Windows).
        (void)platform::LeaveBeforeRename(fullPath);
        // An MP3's two ID3 tags keep the question's own wording.
        const TagRoles roles{fileTags.kind1, fileTags.kind2,
                             fileTags.container == tags::Container::Mpeg &&
                                 fileTags.kind1 == tags::TagKind::Id3v1 &&
                                 fileTags.kind2 == tags::TagKind::Id3v2};
        version = view_.AskTagVersion(fileName, tag1.artist, tag1.title, tag2.artist, tag2.title,
                                      roles) == 1
                      ? 1
                      : 2;
        // Stopped while the question was open: the answer is not the user's.
        if (view_.StopRequested()) return;
    } else if (v1) {
        version = 1;
    } else if (v2) {
        version = 2;
    }

    TagName newName{fileName, std::nullopt};
    std::optional<tags::TagKind> namedBy;
    if (version != 0) {
        namedBy = version == 1 ? fileTags.kind1 : fileTags.kind2;
        const tags::TagTexts& tag = version == 1 ? tag1 : tag2;
        newName = NameFromTags(tag.artist, tag.title, currentExtension_, fileName, options_,
                               RulesFor(fullPath));
    }
    // A tag text such as "../x" must not move the file out of its folder.
    if (!newName.ok()) {
        Report({fileName, std::nullopt, FileOutcome::Status::Failed, {}, newName.refusal, namedBy});
        return;
    }
    if (version == 0) {
        RenameOrReport(fullPath, fullPath);
        return;
    }
    RenameToParts(fullPath, std::move(newName.parts), newName.changes, namedBy);
}

}  // namespace quillow
