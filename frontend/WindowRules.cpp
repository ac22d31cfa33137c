/*
 * Turns raw window input into the values a window shows or hands to a run: folder texts, gauge
 * figures, question lines and the error message. The functions keep no state; the folder checks
 * ask the file system afresh on each call, so an answer can change between calls.
 * CleanedFolderText repairs what was typed or pasted, and FolderForRun then derives the run's
 * folder from the box text.
 */
#include "frontend/WindowRules.h"

#include "engine/Paths.h"
#include "platform/FileSystem.h"
#include "platform/NameFolding.h"

namespace quillow::frontend {

bool StartButtonEnabled(const std::string& folderText) { return platform::IsDirectory(folderText); }

std::optional<std::string> CleanedFolderText(const std::string& folderText) {
    std::string cleaned = folderText;
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one. Quotes stay when the quoted text itself names a directory.
    if (cleaned.size() >= 2 && cleaned.front() == '"' && cleaned.back() == '"' &&
        !platform::IsDirectory(folderText)) {
        cleaned = cleaned.substr(1, cleaned.size() - 2);
    }
#ifdef _WIN32
    // Only a last name that keeps a character of its own: "." and ".." stay.
    const std::size_t nameStart = cleaned.find_last_of("\\/:") + 1;
    std::size_t end = cleaned.size();
    // The scan stops at nameStart, which is 0 when no separator is found, because npos + 1 wraps
    // around. "C:\music. " shrinks to "C:\music", while for "C:\.." the scan eats the whole name
    // and the resize below is skipped.
    while (end > nameStart && (cleaned[end - 1] == ' ' || cleaned[end - 1] == '.')) {
        --end;
    }
    if (end > nameStart) {
        cleaned.resize(end);
    }
#endif
    if (cleaned == folderText || !platform::IsDirectory(cleaned)) {
        return std::nullopt;
    }
    return cleaned;
}

RunFolder FolderForRun(const std::string& folderText) {
    RunFolder run{folderText, std::nullopt};
    // The strip edits run.folder in place and tells whether it removed anything. For "/" the
    // folder becomes empty, so no new box text is set.
    if (StripTrailingSeparator(run.folder) && !run.folder.empty()) {
        run.newBoxText = run.folder;
    }
    return run;
}

bool SameFolderText(const std::string& a, const std::string& b) {
#ifdef _WIN32
    return platform::SameNameIgnoringCase(a, b);
#else
    return a == b;
#endif
}

int ClampPercent(int percent) { return percent < 0 ? 0 : (percent > 100 ? 100 : percent); }

std::string GaugeText(int percent) { return std::to_string(ClampPercent(percent)) + " %"; }

// Multiplying before dividing keeps the precision: width 150 at 33 percent gives 4950 / 100 = 49.
// The product has to fit an int.
int GaugeBarWidth(int innerWidth, int percent) { return innerWidth * ClampPercent(percent) / 100; }

std::string_view TagChoiceText(tags::TagKind kind) {
    switch (kind) {
        case tags::TagKind::Id3v1:
            return "  ID3-тэги, версия 1.x: ";
        case tags::TagKind::Id3v2:
            return "  ID3-тэги, версия 2.x: ";
        case tags::TagKind::Ape:
            return "  APE-тэги: ";
        case tags::TagKind::RiffInfo:
            return "  RIFF INFO: ";
        case tags::TagKind::AiffText:
            return "  AIFF NAME/AUTH: ";
        case tags::TagKind::Vorbis:
            return "  тэги Vorbis: ";
        case tags::TagKind::Mp4:
            return "  тэги MP4: ";
        case tags::TagKind::Asf:
            return "  тэги ASF: ";
    }
    return "";
}

QuestionTexts MakeQuestionTexts(std::string_view fileName, std::string_view artist1,
                                std::string_view title1, std::string_view artist2,
                                std::string_view title2, const TagRoles& roles) {
    auto line = [](std::string_view prefix, std::string_view text) {
        std::string result(prefix);
        result += text;
        return result;
    };
    return {std::string(fileName),
            line(kArtistPrefix, artist1),
            line(kTitlePrefix, title1),
            line(kArtistPrefix, artist2),
            line(kTitlePrefix, title2),
            std::string(roles.mp3 ? kMp3QuestionIntro : kTagQuestionIntro),
            std::string(TagChoiceText(roles.version1)),
            std::string(TagChoiceText(roles.version2))};
}

// The cast to unsigned matters where char is signed: a UTF-8 byte such as 0xBE would otherwise be
// negative, compare below "." and lose its full stop.
std::string ErrorBoxText(std::string_view message) {
    // Bytes of a multi-byte character are all above "."; so is every letter
    // of the code page the rule was made for.
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.') {
        return std::string(message);
    }
    std::string text(message);
    text += '.';
    return text;
}

}  // namespace quillow::frontend
