#pragma once
// The two windows as data: for each window its caption, size and font, and
// each control's role, kind, place, texts, colours and font, in creation
// order (a later control lies above an earlier one). Each toolkit builds its
// controls from these tables, so the windows cannot drift apart.
//
// Places are in pixels at 96 dots per inch within the client area; a width
// or height of 0 means the control takes the size of its text.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/OutcomeText.h"

namespace quillow::frontend {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(Color, Color) = default;
};

// A colour the toolkit takes from the system instead of the table's value.
enum class SystemColor { None, Highlight };

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(Rect, Rect) = default;
};

// Tahoma at this height in pixels; where the system lacks it, DejaVu Sans
// narrowed to about Tahoma's width (kFallbackStretch percent).
struct Font {
    int pixelSize = 11;
    bool bold = false;
    bool underline = false;
};
inline constexpr std::string_view kFontFamily = "Tahoma";
inline constexpr std::string_view kFallbackFontFamily = "DejaVu Sans";
inline constexpr int kFallbackStretch = 88;

// The colours of the layout.
inline constexpr Color kPanelYellow{233, 220, 63};
inline constexpr Color kPanelRing{251, 242, 191};
inline constexpr Color kButtonFace{55, 173, 244};
inline constexpr Color kButtonBorder{255, 255, 255};
inline constexpr Color kButtonDisabledText{190, 225, 250};  // fades into the face
inline constexpr Color kGaugeBar{65, 158, 243};
inline constexpr Color kGaugeBorder{128, 128, 128};
inline constexpr Color kGaugeBackground{255, 255, 255};
inline constexpr Color kWindowWhite{255, 255, 255};  // labels over the blue picture
inline constexpr Color kWindowText{0, 0, 0};         // labels on the yellow panel
inline constexpr Color kVisitedLink{128, 0, 128};
inline constexpr Color kWindowFace{240, 240, 240};  // hidden under panel and picture
inline constexpr Color kEtchShadow{160, 160, 160};
inline constexpr Color kEtchLight{255, 255, 255};
inline constexpr Color kRadioRim{120, 120, 120};
inline constexpr Color kRadioFace{255, 255, 255};
inline constexpr Color kRadioDisabledFace{230, 230, 230};
inline constexpr Color kRadioMark{20, 20, 20};
inline constexpr int kRadioMarkSize = 13;

enum class ControlKind {
    FilledRectangle,   // decoration: `fill`
    EllipseOutline,    // decoration: `fill` is the outline, `penWidth` wide, touching the edges
    EtchedLineLeft,    // decoration: a vertical etched line at the left edge
    EtchedLineBottom,  // decoration: a horizontal etched line at the bottom edge
    TiledBackground,   // the background picture repeated from the area's top left
    Label,             // plain text, top left aligned, never wrapped
    ClickLabel,        // a label whose click selects `buddy`
    LinkLabel,         // underlined; a click opens kContactLink
    Picture,           // the program icon
    Gauge,             // progress 0..100 with its "N %" text
    Radio,             // radio button; `text` right of its mark (none: mark only)
    CheckBox,          // check box; `text` right of its square
    FolderEdit,        // edit box with a browse button (folder glyph), Ctrl+O browses;
                       // the button is the next tab stop after the box
    Button,            // flat push button: face `fill`, white border; Space or Enter press it
    ExtensionBox,      // editable drop-down list of extensions
    ErrorIcon,         // the system's error (stop) sign, as a message box shows it
    TextList,          // read-only text of many lines, scrolled, selected and copied
                       // from the keyboard
};

// What a control is for. Toolkits find controls by role; the Qt window names
// each control after its role (`name` below), decorations stay unnamed.
enum class Role {
    Decoration,
    Background,
    // main window
    TransliterateLabel,
    TagsLabel,
    FolderCaption,
    ActionCaption,
    ProgressGauge,
    StatusLabel,
    StatusNote,
    DescriptionLabel,
    ContactLink,
    ProgramNameLabel,
    IconPicture,
    ExtensionCaption,
    TransliterateChoice,
    TagsChoice,
    FolderEdit,
    StartButton,
    ExtensionBox,
    // tag version dialog
    IntroLabel,
    FileNameLabel,
    Artist1Label,
    Title1Label,
    Artist2Label,
    Title2Label,
    Version1Choice,
    Version2Choice,
    ApplyToAllChoice,
    OkButton,
    // the box of a file that kept its name
    FailureIcon,
    FailureText,
    HideRestChoice,
    StopButton,
    // the report at the end of a run
    TotalsLabel,
    DetailsHeading,
    DetailsList,
};

struct Control {
    Role role = Role::Decoration;
    ControlKind kind = ControlKind::Label;
    std::string_view name{};  // the object name ("" for decorations)
    Rect place{};
    std::string_view text{};  // lines separated by "\n"
    Font font{};
    Color textColor = kWindowWhite;
    SystemColor systemTextColor = SystemColor::None;
    Color fill{};  // shape fill or outline, button face, gauge bar
    int penWidth = 0;
    bool hidden = false;            // hidden at start
    bool disabled = false;          // disabled at start
    bool checked = false;           // radio selected at start
    // A caption's control: the radio a ClickLabel selects, the box a
    // caption's accelerator moves the focus to.
    Role buddy = Role::Decoration;
    // The letter of `text` drawn underlined (its first occurrence): Alt and
    // that letter act on `buddy` when there is one, else on the control.
    std::string_view accelerator{};
    // Place in the Tab order, 0 first; -1 for none. The two radio buttons of
    // a pair share their place: the pair is one tab stop (its selected button).
    int tabOrder = -1;
    // A push button: Enter presses it when it has the focus, as Space does.
    bool enterPresses = true;
    // A label whose text wraps at its place's width (long words too) and
    // ends in "…" where it passes its place's height.
    bool wraps = false;
};

// `text` as both toolkits draw a marked text: "&" before the first
// occurrence of the accelerator's letter (none when the text lacks it), any
// "&" of the text doubled.
std::string MarkAccelerator(std::string_view text, std::string_view accelerator);
// A control's own text so marked.
std::string MarkedText(const Control& control);

struct WindowLayout {
    std::string_view caption;
    int clientWidth = 0;
    int clientHeight = 0;
    Font font{};
    Color textColor = kWindowWhite;
    Color face = kWindowFace;
    std::span<const Control> controls;

    // The control of that role; the layout holds every role it is asked for
    // (asking for a role it lacks is a programming error and aborts).
    const Control& Find(Role role) const;
    // The controls reached with Tab, in order (both buttons of a radio pair).
    std::vector<const Control*> TabOrder() const;
    // The controls that carry an accelerator.
    std::vector<const Control*> Accelerators() const;
};

// The letter the Russian layout (ЙЦУКЕН) puts on a key of the letter block,
// the key named by its PC scan code (set 1, as Windows and evdev give it:
// Q's key is 0x10) or by the letter the US layout puts on it ('g' on П's
// key); empty for any other key. So an accelerator's key is found by its
// place, whichever layout is on.
std::string_view RussianLetterOnKey(int scanCode);
std::string_view RussianLetterOnLatinKey(char32_t latin);

// The control whose accelerator is `typed` (one character, UTF-8, letter
// case ignored) or, failing that, the Russian letter on the key that typed
// it (by `scanCode`, or by `typed` as a US layout letter when the scan code
// is 0); null when none.
const Control* FindAccelerator(const WindowLayout& layout, std::string_view typed, int scanCode);

const WindowLayout& MainWindowLayout();
const WindowLayout& QuestionLayout();
// The box for a file that kept its name: the error box's texts, «Не
// показывать для остальных файлов», OK and «Остановить».
const WindowLayout& FailureBoxLayout();
// «Итоги»: the totals and the files not renamed, by cause.
const WindowLayout& ReportLayout();

// Texts of the main window that a run or the window itself sets.
inline constexpr std::string_view kMainWindowCaption = "Quillow 1.1";
inline constexpr std::string_view kStatusLayoutText = TextOf(Said::Status);
// The question's lines before the first question.
inline constexpr std::string_view kQuestionCaption = "Версия ID3-тэгов";

}  // namespace quillow::frontend
