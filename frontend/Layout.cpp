/*
 * Describes four windows as constant tables of controls and answers questions about them: which
 * control has a role, in what order Tab visits them, and which one a typed key reaches. Each
 * WindowLayout refers to its table instead of owning a copy, so the pointers and references handed
 * out stay valid for the life of the program. Labels carry the accelerators of controls without a
 * caption and point to them by `buddy`. FindAccelerator matches a key against those letters, also
 * when the keyboard is not switched to Russian, while MarkAccelerator writes the same letter into
 * the caption for display.
 */
#include "frontend/Layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "frontend/WindowRules.h"
#include "platform/NameFolding.h"

namespace quillow::frontend {

namespace {

// The tables below share these fonts, so a change of size here reaches texts in all four windows,
// whose places are fixed numbers and do not grow with the font.
constexpr Font kWindowFont{11};
constexpr Font kBold{11, true};
constexpr Font kSmall{9};

// The order of entries matters: Find and FindAccelerator take the first match, and controls with
// equal tabOrder are visited in table order, here transliterateChoice before tagsChoice.
// Accelerators have to differ within a window apart from letter case, or the later one is never
// reached by its letter. The folder box, the extension box, the start button and the lines between
// them share the right edge 393 (133 + 260, or 284 + 109), so one cannot be widened alone.
constexpr std::array kMainControls{
    // The yellow panel on the left with three rings, the blue picture right
    // of it and the etched line at the panel's edge.
    Control{
        .kind = ControlKind::FilledRectangle, .place = {-8, -8, 121, 310}, .fill = kPanelYellow},
    Control{.kind = ControlKind::EllipseOutline,
            .place = {40, 227, 169, 129},
            .fill = kPanelRing,
            .penWidth = 10},
    Control{.kind = ControlKind::EllipseOutline,
            .place = {20, 209, 193, 150},
            .fill = kPanelRing,
            .penWidth = 10},
    Control{.kind = ControlKind::EllipseOutline,
            .place = {57, 240, 169, 129},
            .fill = kPanelRing,
            .penWidth = 10},
    Control{.role = Role::Background,
            .kind = ControlKind::TiledBackground,
            .name = "background",
            .place = {114, 0, 306, 298}},
    Control{.kind = ControlKind::EtchedLineLeft, .place = {112, -8, 50, 303}},
    Control{.role = Role::TransliterateLabel,
            .kind = ControlKind::ClickLabel,
            .name = "transliterateLabel",
            .place = {168, 127, 195, 39},
            .text = "Преобразовать русские имена файлов\n"
                    "в английскую форму. \n"
                    "Например:  ветер.mp3 -> veter.mp3.",
            .font = kWindowFont,
            .buddy = Role::TransliterateChoice,
            .accelerator = "р"},
    Control{.role = Role::TagsLabel,
            .kind = ControlKind::ClickLabel,
            .name = "tagsLabel",
            .place = {168, 178, 207, 39},
            .text = "Переименовать файлы в соответствии \n"
                    "с данными, содержащимися в ID3-тэгах.\n"
                    "Например:  Artist - Title.mp3.",
            .font = kWindowFont,
            .buddy = Role::TagsChoice,
            .accelerator = "е"},
    Control{.role = Role::FolderCaption,
            .kind = ControlKind::Label,
            .name = "folderCaption",
            .place = {133, 11, 101, 13},
            .text = "Папка с файлами:",
            .font = kBold,
            .buddy = Role::FolderEdit,
            .accelerator = "П"},
    Control{.role = Role::ActionCaption,
            .kind = ControlKind::Label,
            .name = "actionCaption",
            .place = {133, 104, 59, 13},
            .text = "Действие:",
            .font = kBold},
    Control{.role = Role::ProgressGauge,
            .kind = ControlKind::Gauge,
            .name = "progressGauge",
            .place = {5, 252, 101, 24},
            .font = kSmall,
            .fill = kGaugeBar,
            .hidden = true},
    Control{.kind = ControlKind::EtchedLineBottom, .place = {133, 83, 260, 10}},
    Control{.kind = ControlKind::EtchedLineBottom, .place = {133, 223, 260, 10}},
    Control{.role = Role::StatusLabel,
            .kind = ControlKind::Label,
            .name = "statusLabel",
            .place = {6, 237, 0, 0},
            .text = kStatusLayoutText,
            .font = kSmall,
            .textColor = kWindowText,
            .hidden = true},
    // What the counter alone does not say (no file matched, the run was
    // stopped), in the panel's free space right above it, its lines
    // wrapped within the panel and ending on the counter's line above.
    Control{.role = Role::StatusNote,
            .kind = ControlKind::Label,
            .name = "statusNote",
            .place = {6, 196, 100, 40},
            .font = kSmall,
            .textColor = kWindowText,
            .hidden = true},
    Control{.role = Role::DescriptionLabel,
            .kind = ControlKind::Label,
            .name = "descriptionLabel",
            .place = {7, 82, 97, 88},
            .text = "Файловая утилита, \n"
                    "предназначенная для\n"
                    "преобразования имен\n"
                    "MP3-файлов.\n"
                    "\n"
                    "© 2026 Brantmere.\n"
                    "Все права\n"
                    "защищены.",
            .font = kSmall,
            .textColor = kWindowText},
    Control{.role = Role::ContactLink,
            .kind = ControlKind::LinkLabel,
            .name = "contactLink",
            .place = {7, 180, 76, 11},
            .text = kContactAddress,
            .font = {9, false, true},
            .textColor = {0, 120, 215},
            .systemTextColor = SystemColor::Highlight},
    Control{.role = Role::ProgramNameLabel,
            .kind = ControlKind::Label,
            .name = "programNameLabel",
            .place = {7, 49, 71, 22},
            .text = "Quillow\n1.1",
            .font = {9, true},
            .textColor = kWindowText},
    Control{.role = Role::IconPicture,
            .kind = ControlKind::Picture,
            .name = "iconPicture",
            .place = {7, 9, 32, 32}},
    Control{.role = Role::ExtensionCaption,
            .kind = ControlKind::Label,
            .name = "extensionCaption",
            .place = {133, 63, 134, 13},
            .text = "Файлы с расширением: ",
            .font = kBold,
            .buddy = Role::ExtensionBox,
            .accelerator = "Ф"},
    Control{.role = Role::TransliterateChoice,
            .kind = ControlKind::Radio,
            .name = "transliterateChoice",
            .place = {133, 121, 17, 25},
            .checked = true,
            .tabOrder = 0},
    Control{.role = Role::TagsChoice,
            .kind = ControlKind::Radio,
            .name = "tagsChoice",
            .place = {133, 172, 17, 25},
            .tabOrder = 0},
    Control{.role = Role::FolderEdit,
            .kind = ControlKind::FolderEdit,
            .name = "folderEdit",
            .place = {133, 29, 260, 21},
            .text = "Обзор...",
            .font = kWindowFont,
            .textColor = kWindowText,
            .tabOrder = 1},
    Control{.role = Role::StartButton,
            .kind = ControlKind::Button,
            .name = "startButton",
            .place = {133, 251, 260, 26},
            .text = "Запустить",
            .font = kWindowFont,
            .fill = kButtonFace,
            .disabled = true,
            .accelerator = "З",
            .tabOrder = 3},
    Control{.role = Role::ExtensionBox,
            .kind = ControlKind::ExtensionBox,
            .name = "extensionBox",
            .place = {284, 58, 109, 21},
            .font = kWindowFont,
            .textColor = kWindowText,
            .tabOrder = 2},
};

// The two versions are equal blocks 64 pixels apart: the choices at 82 and 146, the artists at 107
// and 171, the titles at 125 and 189. Moving one line of a block means moving its twin too. The
// digits serve as accelerators here and are matched as typed, since the key table holds no digits.
constexpr std::array kQuestionControls{
    Control{.role = Role::Background,
            .kind = ControlKind::TiledBackground,
            .name = "background",
            .place = {0, 0, 330, 292}},
    Control{.role = Role::IntroLabel,
            .kind = ControlKind::Label,
            .name = "introLabel",
            .place = {15, 35, 302, 39},
            .text = "У данного MP3-файла включены ID3-тэги 1-й и 2-й версий.\n"
                    "Выберите версию ID3-тэгов для переименования данного\n"
                    "файла.",
            .font = kWindowFont},
    Control{.role = Role::FileNameLabel,
            .kind = ControlKind::Label,
            .name = "fileNameLabel",
            .place = {15, 10, 0, 0},
            .text = "Skazka.mp3",
            .font = {15, true}},
    Control{.role = Role::Artist1Label,
            .kind = ControlKind::Label,
            .name = "artist1Label",
            .place = {35, 107, 0, 0},
            .text = "Исполнитель:",
            .font = kWindowFont},
    Control{.role = Role::Title1Label,
            .kind = ControlKind::Label,
            .name = "title1Label",
            .place = {35, 125, 0, 0},
            .text = "Название:",
            .font = kWindowFont},
    Control{.role = Role::Artist2Label,
            .kind = ControlKind::Label,
            .name = "artist2Label",
            .place = {35, 171, 0, 0},
            .text = "Исполнитель:",
            .font = kWindowFont},
    Control{.role = Role::Title2Label,
            .kind = ControlKind::Label,
            .name = "title2Label",
            .place = {35, 189, 0, 0},
            .text = "Название:",
            .font = kWindowFont},
    // 18 pixels lower than written, with the OK button and the dialog's
    // foot: room for "apply to all files" on a line of its own.
    Control{.kind = ControlKind::EtchedLineBottom, .place = {12, 220, 306, 18}},
    Control{.role = Role::Version1Choice,
            .kind = ControlKind::Radio,
            .name = "version1Choice",
            .place = {12, 82, 165, 25},
            .text = "  ID3-тэги, версия 1.x: ",
            .font = kBold,
            .accelerator = "1",
            .tabOrder = 0},
    Control{.role = Role::Version2Choice,
            .kind = ControlKind::Radio,
            .name = "version2Choice",
            .place = {12, 146, 171, 25},
            .text = "  ID3-тэги, версия 2.x: ",
            .font = kBold,
            .checked = true,
            .accelerator = "2",
            .tabOrder = 0},
    // Its own line under the second version's, 18 pixels down as the lines
    // of a version are; unchecked at every opening.
    Control{.role = Role::ApplyToAllChoice,
            .kind = ControlKind::CheckBox,
            .name = "applyToAllChoice",
            .place = {12, 205, 300, 18},
            .text = "Применить ко всем файлам",
            .font = kWindowFont,
            .accelerator = "П",
            .tabOrder = 1},
    // No default key: Enter does not press it, Space does.
    Control{.role = Role::OkButton,
            .kind = ControlKind::Button,
            .name = "okButton",
            .place = {128, 253, 75, 26},
            .text = "OK",
            .font = kWindowFont,
            .fill = kButtonFace,
            .tabOrder = 2,
            .enterPresses = false},
};

// Laid out as the question is: the blue picture, white texts, flat buttons.
constexpr std::array kFailureBoxControls{
    Control{.role = Role::Background,
            .kind = ControlKind::TiledBackground,
            .name = "background",
            .place = {0, 0, 420, 192}},
    Control{.role = Role::FailureIcon,
            .kind = ControlKind::ErrorIcon,
            .name = "failureIcon",
            .place = {16, 16, 32, 32}},
    Control{.role = Role::FailureText,
            .kind = ControlKind::Label,
            .name = "failureText",
            .place = {60, 16, 344, 92},
            .font = kWindowFont,
            .wraps = true},
    Control{.role = Role::HideRestChoice,
            .kind = ControlKind::CheckBox,
            .name = "hideRestChoice",
            .place = {58, 112, 346, 18},
            .text = "Не показывать для остальных файлов",
            .font = kWindowFont,
            .accelerator = "Н",
            .tabOrder = 0},
    Control{.kind = ControlKind::EtchedLineBottom, .place = {12, 124, 396, 18}},
    // OK first: Enter and Esc mean OK, as a message box's do.
    Control{.role = Role::OkButton,
            .kind = ControlKind::Button,
            .name = "okButton",
            .place = {216, 152, 90, 26},
            .text = "OK",
            .font = kWindowFont,
            .fill = kButtonFace,
            .tabOrder = 1},
    Control{.role = Role::StopButton,
            .kind = ControlKind::Button,
            .name = "stopButton",
            .place = {314, 152, 90, 26},
            .text = "Остановить",
            .font = kWindowFont,
            .fill = kButtonFace,
            .accelerator = "О",
            .tabOrder = 2},
};

// OK has tabOrder 0 and so comes before the list, although it stands last in the table. The list
// has no caption of its own; detailsHeading carries the accelerator and leads to it by `buddy`.
// The button is centred: (460 - 90) / 2 = 185, which has to be worked out again if the window's
// width changes.
constexpr std::array kReportControls{
    Control{.role = Role::Background,
            .kind = ControlKind::TiledBackground,
            .name = "background",
            .place = {0, 0, 460, 360}},
    Control{.role = Role::TotalsLabel,
            .kind = ControlKind::Label,
            .name = "totalsLabel",
            .place = {16, 12, 428, 70},
            .font = kWindowFont},
    Control{.role = Role::DetailsHeading,
            .kind = ControlKind::Label,
            .name = "detailsHeading",
            .place = {16, 88, 200, 14},
            .text = TextOf(Said::ReportNotRenamed),
            .font = kBold,
            .buddy = Role::DetailsList,
            .accelerator = "Н"},
    Control{.role = Role::DetailsList,
            .kind = ControlKind::TextList,
            .name = "detailsList",
            .place = {16, 106, 428, 200},
            .font = kWindowFont,
            .textColor = kWindowText,
            .tabOrder = 1},
    Control{.kind = ControlKind::EtchedLineBottom, .place = {12, 304, 436, 10}},
    Control{.role = Role::OkButton,
            .kind = ControlKind::Button,
            .name = "okButton",
            .place = {185, 322, 90, 26},
            .text = "OK",
            .font = kWindowFont,
            .fill = kButtonFace,
            .tabOrder = 0},
};

// The size is that of the window, not of its contents: the background reaches 114 + 306 = 420
// across and 298 down, past the 413 by 292 given here, so no gap shows at the right or the bottom.
constexpr WindowLayout kMainLayout{kMainWindowCaption, 413,         292,          kWindowFont,
                                   kWindowWhite,       kWindowFace, kMainControls};
// The size equals the Background control's 330 by 292 in the table; enlarging the window alone
// would leave a strip the picture does not cover.
constexpr WindowLayout kQuestionLayout{
    kQuestionCaption, 330, 292, kWindowFont, kWindowWhite, kWindowFace, kQuestionControls};

}  // namespace

// The role has to be in this layout: asking one window for a control of another ends the program.
// Where several controls share a role, the first in the table is returned.
const Control& WindowLayout::Find(Role role) const {
    for (const Control& control : controls) {
        if (control.role == role) {
            return control;
        }
    }
    // There is no control to refer to and the return type is a reference, so a missing role cannot
    // be reported to the caller.
    std::abort();
}

// The pointers lead into the layout's own table, so they can be compared with the address of what
// Find returns. The table itself is not reordered.
std::vector<const Control*> WindowLayout::TabOrder() const {
    std::vector<const Control*> order;
    for (const Control& control : controls) {
        // Zero is a real position, the first one; a negative tabOrder keeps a control out of the
        // chain.
        if (control.tabOrder >= 0) {
            order.push_back(&control);
        }
    }
    // The table is not in tab order: in the main window startButton (3) stands before extensionBox
    // (2). The sort has to be stable because both radio buttons there have 0, and a plain sort
    // could swap them.
    std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
        return a->tabOrder < b->tabOrder;
    });
    return order;
}

// Lists the controls that carry a letter themselves, in table order. For a captionless control
// this is its label, not the control: the folder box is represented by folderCaption.
std::vector<const Control*> WindowLayout::Accelerators() const {
    std::vector<const Control*> marked;
    for (const Control& control : controls) {
        if (!control.accelerator.empty()) {
            marked.push_back(&control);
        }
    }
    return marked;
}

namespace {

// The letter block of a PC keyboard: each key's scan code, the US layout's
// letter and the Russian layout's.
struct KeyLetters {
    // 0 must not appear as a key's code, because FindAccelerator takes 0 to mean that no scan code
    // is known.
    int scanCode;
    // Letters are held in lower case; RussianLetterOnLatinKey lowers its argument to match and
    // would not find a capital stored here.
    char latin;
    // A string and not a char, since a Russian letter takes two bytes in UTF-8.
    std::string_view russian;
};
// 33 rows, one for each letter of the Russian alphabet. The codes have gaps, so the table is
// searched and not indexed: 0x1B is followed by 0x1E, and 0x29 by 0x2C.
constexpr KeyLetters kLetterKeys[] = {
    {0x10, 'q', "й"}, {0x11, 'w', "ц"}, {0x12, 'e', "у"},  {0x13, 'r', "к"}, {0x14, 't', "е"},
    {0x15, 'y', "н"}, {0x16, 'u', "г"}, {0x17, 'i', "ш"},  {0x18, 'o', "щ"}, {0x19, 'p', "з"},
    {0x1A, '[', "х"}, {0x1B, ']', "ъ"}, {0x1E, 'a', "ф"},  {0x1F, 's', "ы"}, {0x20, 'd', "в"},
    {0x21, 'f', "а"}, {0x22, 'g', "п"}, {0x23, 'h', "р"},  {0x24, 'j', "о"}, {0x25, 'k', "л"},
    {0x26, 'l', "д"}, {0x27, ';', "ж"}, {0x28, '\'', "э"}, {0x29, '`', "ё"}, {0x2C, 'z', "я"},
    {0x2D, 'x', "ч"}, {0x2E, 'c', "с"}, {0x2F, 'v', "м"},  {0x30, 'b', "и"}, {0x31, 'n', "т"},
    {0x32, 'm', "ь"}, {0x33, ',', "б"}, {0x34, '.', "ю"},
};

}  // namespace

// Goes by the key's position, so the result is the same whatever layout is active: 0x23 gives "р"
// whether the key types "h" or "р".
std::string_view RussianLetterOnKey(int scanCode) {
    for (const KeyLetters& key : kLetterKeys) {
        if (key.scanCode == scanCode) {
            return key.russian;
        }
    }
    // An empty view means that the key has no Russian letter; FindAccelerator's search treats it
    // as no match.
    return {};
}

// The way from a character to a key when no scan code is at hand. It assumes the US layout: 'P' is
// lowered to 'p' and gives "з".
std::string_view RussianLetterOnLatinKey(char32_t latin) {
    if (latin >= 'A' && latin <= 'Z') {
        // Only A to Z are folded. '[' gives "х", but '{', typed on the same key with Shift, is in
        // no row and gives nothing.
        latin += 'a' - 'A';
    }
    for (const KeyLetters& key : kLetterKeys) {
        // The two types differ, so the char is widened by way of unsigned char; a direct cast
        // could turn a negative char into a huge code.
        if (static_cast<char32_t>(static_cast<unsigned char>(key.latin)) == latin) {
            return key.russian;
        }
    }
    return {};
}

// Tries the typed character first, then the Russian letter on the same key. In the main window "р"
// matches transliterateLabel at once, while "h" with scan code 0x23 matches nothing as typed and
// reaches the same label through the table. The result may be a label, and the caller then has to
// follow its `buddy` to the control meant. Null means that the key is no accelerator in this
// layout.
const Control* FindAccelerator(const WindowLayout& layout, std::string_view typed, int scanCode) {
    const std::vector<const Control*> marked = layout.Accelerators();
    const auto find = [&](std::string_view letter) -> const Control* {
        for (const Control* control : marked) {
            // The empty check covers keys without a Russian letter and an empty `typed`. Letter
            // case is ignored, so "п" finds the "П" of folderCaption.
            if (!letter.empty() && platform::SameNameIgnoringCase(control->accelerator, letter)) {
                return control;
            }
        }
        return nullptr;
    };
    // The typed character goes first so that an accelerator which is not a Russian letter, such as
    // "1" in the question, is found as well.
    if (const Control* control = find(typed)) {
        return control;
    }
    // A known scan code decides alone: if its letter is no accelerator, the answer is null and the
    // Latin table is not tried.
    if (scanCode != 0) {
        return find(RussianLetterOnKey(scanCode));
    }
    // One byte means an ASCII character here, as a Russian letter has two and has already been
    // tried as typed. The size check also keeps typed[0] from being read when `typed` is empty.
    return typed.size() == 1 ? find(RussianLetterOnLatinKey(static_cast<unsigned char>(typed[0])))
                             : nullptr;
}

// Builds a caption in the form where "&" marks the letter after it and "&&" stands for a plain
// ampersand, as Windows and Qt read it. "Запустить" with "З" becomes "&Запустить", and "A&B" with
// "B" becomes "A&&&B": two for the plain ampersand, one for the mark.
std::string MarkAccelerator(std::string_view text, std::string_view accelerator) {
    // Searching for an empty string would succeed at 0 and mark the first letter, hence the npos.
    // The search heeds letter case, unlike FindAccelerator, so a table has to write the
    // accelerator as it stands in the caption: "р" for "Преобразовать", which marks its second
    // letter. If it is not found, no mark is added.
    const std::size_t at = accelerator.empty() ? std::string_view::npos : text.find(accelerator);
    std::string marked;
    // Going byte by byte does not split letters: "&" is ASCII and never occurs inside a longer
    // UTF-8 sequence, and a match of a whole letter begins at its first byte.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == at) {
            marked += '&';
        }
        if (text[i] == '&') {
            marked += '&';
        }
        marked += text[i];
    }
    return marked;
}

// For display only. FindAccelerator and the accessible names work on the unmarked fields.
std::string MarkedText(const Control& control) {
    return MarkAccelerator(control.text, control.accelerator);
}

const WindowLayout& MainWindowLayout() { return kMainLayout; }

const WindowLayout& QuestionLayout() { return kQuestionLayout; }

// The caption is left empty in the layout, so the window has to set it at each opening. The size
// equals the Background control's 420 by 192 in kFailureBoxControls, and the two have to change
// together.
const WindowLayout& FailureBoxLayout() {
    // The caption is each file's own.
    static constexpr WindowLayout layout{
        {}, 420, 192, kWindowFont, kWindowWhite, kWindowFace, kFailureBoxControls};
    return layout;
}

const WindowLayout& ReportLayout() {
    // The layout is a compile-time constant, so TextOf has to stay usable in constant expressions;
    // a caption looked up at run time would not compile here.
    static constexpr WindowLayout layout{TextOf(Said::ReportCaption),
                                         460,
                                         360,
                                         kWindowFont,
                                         kWindowWhite,
                                         kWindowFace,
                                         kReportControls};
    return layout;
}

}  // namespace quillow::frontend
