/*
 * Turns plain values such as folder text, a percentage, tag texts or an error message into what
 * the windows show or hand to a run. The functions keep no state and can be called in any order;
 * the gauge's text and bar share one clamp, so they agree for out-of-range input.
 */
#include "frontend/WindowRules.h"

#include "engine/Paths.h"
#include "platform/FileSystem.h"

namespace quillow::frontend {

bool StartButtonEnabled(const std::string& folderText) { return platform::IsDirectory(folderText); }

RunFolder FolderForRun(const std::string& folderText) {
    RunFolder run{folderText, std::nullopt};
    // The strip edits run.folder in place: "/music/" gives "/music" in both fields, while "/"
    // leaves an empty folder and no new box text.
    if (StripTrailingSeparator(run.folder) && !run.folder.empty()) {
        run.newBoxText = run.folder;
    }
    return run;
}

int ClampPercent(int percent) { return percent < 0 ? 0 : (percent > 100 ? 100 : percent); }

std::string GaugeText(int percent) { return std::to_string(ClampPercent(percent)) + " %"; }

// Multiplying first keeps the fraction: 150 at 33 gives 4950 / 100 = 49, whereas 33 / 100 would
// already be 0.
int GaugeBarWidth(int innerWidth, int percent) { return innerWidth * ClampPercent(percent) / 100; }

std::string_view TagChoiceText(TagKind kind) {
    switch (kind) {
        case TagKind::Id3v1:
            return "  ID3-тэги, версия 1.x: ";
        case TagKind::Id3v2:
            return "  ID3-тэги, версия 2.x: ";
        case TagKind::Ape:
            return "  APE-тэги: ";
        case TagKind::RiffInfo:
            return "  RIFF INFO: ";
        case TagKind::AiffText:
            return "  AIFF NAME/AUTH: ";
        case TagKind::Vorbis:
            return "  тэги Vorbis: ";
        case TagKind::Mp4:
            return "  тэги MP4: ";
        case TagKind::Asf:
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
    // Initializers follow the member order of QuestionTexts; all are strings, so a swapped pair
    // would still compile.
    return {std::string(fileName),
            line(kArtistPrefix, artist1),
            line(kTitlePrefix, title1),
            line(kArtistPrefix, artist2),
            line(kTitlePrefix, title2),
            std::string(roles.mp3 ? kMp3QuestionIntro : kTagQuestionIntro),
            std::string(TagChoiceText(roles.version1)),
            std::string(TagChoiceText(roles.version2))};
}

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
