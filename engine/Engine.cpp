#include "engine/Engine.h"

#include <algorithm>
#include <string_view>

#include "engine/Paths.h"
#include "engine/Transliteration.h"
#include "platform/HiddenNames.h"
#include "tags/ID3v1.h"
#include "tags/ID3v2.h"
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

namespace {

FileOutcome RecoveryOutcome(const platform::LeftoverRecovery& recovery) {
    FileOutcome outcome{recovery.leftover, std::nullopt, FileOutcome::Status::Failed,
                        recovery.result};
    if (!recovery.newName.empty()) outcome.newName = recovery.newName;
    outcome.recovery = outcome.newName ? FileOutcome::Recovery::Finished
                                       : FileOutcome::Recovery::Removed;
    if (recovery.result.ok()) {
        outcome.status =
            outcome.newName ? FileOutcome::Status::Renamed : FileOutcome::Status::Unchanged;
    }
    return outcome;
}

}  // namespace

Engine::Engine(RunView& view, FolderAccess& folder, Id3v1Reader& id3v1, Id3v2Reader& id3v2)
    : view_(view), folder_(folder), id3v1_(id3v1), id3v2_(id3v2) {}

void Engine::RunBatch(const std::string& folderText, const std::string& extension, RunMode mode) {
    currentExtension_ = extension;
    int done = 0;
    int total = 0;
    UpdateRunStatus(done, total);
    for (const platform::LeftoverRecovery& recovery :
         folder_.RecoverLeftovers(folderText, currentExtension_)) {
        view_.FileDone(RecoveryOutcome(recovery));
    }
    total = folder_.CountFolderFiles(folderText, currentExtension_);
    // Fixed for the whole run: a renamed file is never visited again.
    const std::vector<std::string> names = folder_.ListFolderFiles(folderText, "*." + extension);
    view_.SetStatusVisible(true);
    UpdateRunStatus(done, total);
    // From tags, the readers' bytes of the files after the current one are
    // read ahead once reads are seen to wait for the disk; each file's turn
    // is a visit, so that both readers share one opening of the file.
    std::optional<TagReadAhead> ahead;
    if (mode == RunMode::FromTags) {
        ahead.emplace(
            names.size(), [&](std::size_t i) { return JoinFolderAndName(folderText, names[i]); },
            readAheadStart_);
    }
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
        if (view_.StopRequested()) break;
    }
    if (done == 0) view_.SetStatusVisible(false);
}

void Engine::UpdateRunStatus(int done, int total) {
    view_.ShowProgress(done, total);
}

void Engine::RenameOrReport(const std::string& oldPath, const std::string& newPath) {
    view_.FileDone(RenameFile(folder_, oldPath, newPath));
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
                     const std::string& runExtension, const std::string& oldName) {
    const std::string_view a = UpToZero(artist);
    const std::string_view t = UpToZero(title);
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
    TagName result;
    std::string& name = result.name;
    name.reserve(a.size() + 3 + t.size() + dotAndExtension.size());
    name.append(a).append(" - ").append(t).append(dotAndExtension);
    if (std::any_of(name.begin(), name.end(), IsSeparator)) {
        result.refusal = NameRefusal::Separator;
    } else if (std::any_of(name.begin(), name.end(), IsControl)) {
        result.refusal = NameRefusal::ControlCharacter;
    } else if (WouldHide(name, oldName)) {
        result.refusal = NameRefusal::Hidden;
    }
    return result;
}

void Engine::TransliterateAndRename(const std::string& fullPath) {
    const std::string fileName = NamePart(fullPath);
    const std::string newName = Transliterate(fileName);
    // "Ъ.mp3" gives ".mp3": the file would vanish from view and from later runs.
    if (WouldHide(newName, fileName)) {
        view_.FileDone(
            {fileName, std::nullopt, FileOutcome::Status::Failed, {}, NameRefusal::Hidden});
        return;
    }
    RenameOrReport(fullPath, FolderPart(fullPath) + newName);
}

void Engine::RenameFromTags(const std::string& fullPath) {
    const std::string fileName = NamePart(fullPath);
    // Both reads happen whatever the first gave. A tag whose artist and title
    // are both empty would give the name " - .ext", losing the old one: it
    // counts as absent.
    const auto present = [](bool read, bool exists, const std::string& artist,
                            const std::string& title) {
        return read && exists && !(UpToZero(artist).empty() && UpToZero(title).empty());
    };
    const bool read1 = id3v1_.ReadFromFile(fullPath);
    const bool v1 = present(read1, id3v1_.Exists(), id3v1_.Artist(), id3v1_.Title());
    const bool read2 = id3v2_.ReadFromFile(fullPath);
    bool v2 = present(read2, id3v2_.Exists(), id3v2_.Artist(), id3v2_.Title());

    // Compared as the texts would enter the name, so that both answers to a
    // question never give the same name.
    if (v1 && v2 && UpToZero(id3v1_.Artist()) == UpToZero(id3v2_.Artist()) &&
        UpToZero(id3v1_.Title()) == UpToZero(id3v2_.Title())) {
        v2 = false;
    }
    int version = 0;
    if (v1 && v2) {
        version = view_.AskTagVersion(fileName, id3v1_.Artist(), id3v1_.Title(), id3v2_.Artist(),
                                      id3v2_.Title()) == 1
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
    if (version != 0) {
        const std::string& artist = version == 1 ? id3v1_.Artist() : id3v2_.Artist();
        const std::string& title = version == 1 ? id3v1_.Title() : id3v2_.Title();
        newName = NameFromTags(artist, title, currentExtension_, fileName);
    }
    // A tag text such as "../x" must not move the file out of its folder.
    if (!newName.ok()) {
        view_.FileDone({fileName, std::nullopt, FileOutcome::Status::Failed, {}, newName.refusal});
        return;
    }
    RenameOrReport(fullPath, FolderPart(fullPath) + newName.name);
}

}  // namespace quillow
