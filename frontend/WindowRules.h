#pragma once
// The rules of the two windows that do not depend on a toolkit: when the
// start button is enabled, the folder a run is given, the gauge's text, the
// question's lines and the error box's text.
#include <optional>
#include <string>
#include <string_view>

#include "engine/RunView.h"

namespace quillow::frontend {

// The application's title: the caption of its error box and message boxes.
inline constexpr std::string_view kApplicationTitle = "Quillow";

// ---------------------------------------------------------------- main window

// The start button is enabled exactly while the folder text, taken as it is
// (nothing trimmed), names an existing directory (links followed). Never
// reports an error: what cannot be examined is no directory.
bool StartButtonEnabled(const std::string& folderText);

// A folder text that does not name a folder as it stands but does once its
// surrounding double quotes are dropped (a path copied from a file manager
// carries them), or on Windows also its trailing spaces and dots (which the
// system ignores when it looks the folder up, so the start button would be
// enabled for a folder that the run cannot list): the cleaned text, for the
// box. None when the text stays as it is.
std::optional<std::string> CleanedFolderText(const std::string& folderText);

// What a run is given for the folder text of the box.
struct RunFolder {
    // The folder text handed to the run: one trailing separator removed
    // ("/music/" runs on "/music", the root "/" on "").
    std::string folder;
    // The new text of the folder box when the run changes it (a trailing
    // separator removed); none when the box keeps its text (the root keeps "/").
    std::optional<std::string> newBoxText;
};
RunFolder FolderForRun(const std::string& folderText);

// Whether two folder texts, as FolderForRun gives them, name the same
// folder as far as the text tells: letter case ignored on Windows, byte for
// byte elsewhere.
bool SameFolderText(const std::string& a, const std::string& b);

// The gauge: the value clamped to 0..100, its text "N %" and the width of its
// bar within an inner width.
int ClampPercent(int percent);
std::string GaugeText(int percent);              // the clamped value, " %"
int GaugeBarWidth(int innerWidth, int percent);  // innerWidth * clamped / 100

// ---------------------------------------------------------------- question

inline constexpr std::string_view kArtistPrefix = "Исполнитель:     ";    // five spaces
inline constexpr std::string_view kTitlePrefix = "Название:           ";  // eleven spaces

// The question's introduction (three lines) for an MP3's two ID3 tags, and
// for the two tags of any other file.
inline constexpr std::string_view kMp3QuestionIntro =
    "У данного MP3-файла включены ID3-тэги 1-й и 2-й версий.\n"
    "Выберите версию ID3-тэгов для переименования данного\n"
    "файла.";
inline constexpr std::string_view kTagQuestionIntro =
    "У данного файла есть два тэга с разными данными.\n"
    "Выберите тэг для переименования данного\n"
    "файла.";

// The choice that names a tag of `kind` (two spaces before, one after), such
// as "  ID3-тэги, версия 1.x: " or "  тэги Vorbis: ".
std::string_view TagChoiceText(tags::TagKind kind);

// The lines of the tag version question; tag texts are put behind the
// prefixes unchanged. The introduction and the two choices name the tags
// `roles` says (an MP3's by default).
struct QuestionTexts {
    std::string fileName;
    std::string artist1;
    std::string title1;
    std::string artist2;
    std::string title2;
    std::string intro;
    std::string choice1;
    std::string choice2;
};
QuestionTexts MakeQuestionTexts(std::string_view fileName, std::string_view artist1,
                                std::string_view title1, std::string_view artist2,
                                std::string_view title2, const TagRoles& roles = {});

// The answer of a closed question: 1 when version 1 is selected, otherwise 2,
// however the dialog was closed.
inline int QuestionAnswer(bool version1Selected) { return version1Selected ? 1 : 2; }

// A line that does not fit ends in this sign instead of a half-cut letter.
inline constexpr std::string_view kEllipsis = "…";

// ---------------------------------------------------------------- error box

// The message an error box shows for an error that escaped a handler: "." is
// appended unless the last character is "." or one that sorts before it
// (so "... 'Extensions'" ends with its apostrophe). Empty stays empty.
std::string ErrorBoxText(std::string_view message);

// ---------------------------------------------------------------- folder browser

inline constexpr std::string_view kBrowseTitle = "Выберите папку с файлами";
inline constexpr std::string_view kOkText = "ОК";  // Cyrillic letters
inline constexpr std::string_view kCancelText = "Отмена";

// The maker's contact address and the link the contact label opens.
inline constexpr std::string_view kContactAddress = "info@quillow.example";
inline constexpr std::string_view kContactLink = "mailto:info@quillow.example";

}  // namespace quillow::frontend
