#pragma once
// The remembered extension list of the main window: its items, the rules of
// the extension box (sixteen typed characters, completion, add-when-not-in-
// list, the fixed entry for every audio file below the items) and its stored
// text, with the store behind an interface so that each window toolkit keeps
// it where its system keeps settings.
//
// Texts are UTF-8; "character" means one code point (a byte that is not part
// of valid UTF-8 counts as one character).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileSelection.h"

namespace quillow::frontend {

// Where the list is kept: the value "Extensions" under the key
// "Software\Brantmere\Quillow\1.1" of the user's settings.
inline constexpr std::string_view kSettingsOrganization = "Brantmere";
inline constexpr std::string_view kSettingsApplication = "Quillow";
inline constexpr std::string_view kSettingsGroup = "1.1";
inline constexpr std::string_view kSettingsKey = "Software\\Brantmere\\Quillow\\1.1";
inline constexpr std::string_view kExtensionsValueName = "Extensions";

// The items of the window layout: "mp3", "wma", "wav", then "flac", "ogg",
// "opus", "m4a".
std::vector<std::string> LayoutExtensions();

// The usual extensions of the containers the tag readers know, lower case:
// what a folder browser shows of a folder's files.
std::vector<std::string_view> AudioFileExtensions();

// The fixed entry below the items: every audio file of the folder, as its
// content says, whatever its extension. Never stored, never a mask.
inline constexpr std::string_view kAllAudioEntry = "все аудиофайлы";
// Whether the box's text is that entry (letter case ignored).
bool IsAllAudioEntry(std::string_view boxText);
// The files a run takes for the box's text, taken as it is.
FileSelection RunSelection(const std::string& boxText);

// One item per line; a line ends at CR LF, CR or LF. The end of the text
// ends the last line, so a final line end adds no empty item, while an empty
// line inside the text is an empty item. The text ends at its first zero byte.
std::vector<std::string> ParseExtensionText(std::string_view text);
// Every item followed by CR LF.
std::string FormatExtensionText(const std::vector<std::string>& items);

// The messages of the store, each with the value name put in.
std::string InvalidDataTypeMessage();  // "Invalid data type for 'Extensions'"
std::string FailedToGetDataMessage();  // "Failed to get data for 'Extensions'"
std::string FailedToSetDataMessage();  // "Failed to set data for 'Extensions'"

// ---------------------------------------------------------------- the store

// What reading the stored value gave.
struct StoredValue {
    enum class Status {
        Text,         // a string value: `text` holds it (may be empty)
        Missing,      // no settings, no key, or no value
        InvalidType,  // a value that is not a string
        Unreadable,   // the value exists but its data could not be read
    };
    Status status = Status::Missing;
    std::string text;
};

// What writing the value gave.
enum class StoreWrite {
    Written,
    NotOpened,  // the settings could not be opened or created for writing
    Failed,     // opened, but writing the value failed
};

// The place the list text is kept: QSettings for the Qt window, the registry
// for the Windows window, memory in tests.
class ExtensionStore {
public:
    virtual ~ExtensionStore() = default;
    virtual StoredValue Read() = 0;
    virtual StoreWrite Write(const std::string& text) = 0;
};

// ---------------------------------------------------------------- the list

// The box's items and the loading and storing of them. A window keeps one,
// shows its items and reports the box's events to it.
class ExtensionList {
public:
    ExtensionList();  // the layout items

    // The items, as stored and typed.
    const std::vector<std::string>& Items() const { return items_; }
    // What the box lists: the items, then the fixed entry (kAllAudioEntry),
    // whose index is therefore Items().size().
    std::vector<std::string> Entries() const;

    // Loading when the window is first shown: the stored text replaces the
    // items unless nothing (or an empty text) is stored; each layout item
    // the stored ones lack (letter case ignored) is appended after them, so
    // that a list stored by an older version offers them too. Returns the
    // message for the error box when the value is not a string or cannot be
    // read; the layout items then stay. The box shows the first layout item
    // ("mp3") afterwards whatever was loaded.
    std::optional<std::string> Load(ExtensionStore& store);

    // Storing when the window closes: every item followed by CR LF. Returns
    // the message for the error box when writing failed. Nothing is written
    // (and nothing reported) when the stored value could not be read at
    // load: the user's stored list is kept rather than replaced by ours.
    std::optional<std::string> Store(ExtensionStore& store) const;

    // The box lost the focus to another control of the window with `text`.
    struct Leave {
        enum class Action { Nothing, Select, Append };
        Action action = Action::Nothing;
        std::size_t index = 0;  // the item to select (Select)
    };
    // Nothing for an empty text; Select the entry equal to the text apart
    // from letter case (the fixed one too); otherwise Append, after which
    // the text is the last item (at `index`, just above the fixed entry).
    Leave LeaveBox(const std::string& text);

    // Index of the first item that equals `text` apart from letter case.
    std::optional<std::size_t> FindItem(std::string_view text) const;
    // Index of the first entry, in list order, that begins with `typed`
    // apart from letter case (completion); none for an empty text.
    std::optional<std::size_t> CompletionItem(std::string_view typed) const;

    void Append(const std::string& item) { items_.push_back(item); }

private:
    std::vector<std::string> items_;
    bool keepStored_ = false;
};

// ---------------------------------------------------------------- typing

// At most sixteen characters are typed or pasted into the box.
inline constexpr std::size_t kExtensionMaxLength = 16;

// Number of characters of `text`.
std::size_t CharacterCount(std::string_view text);

// Whether one more typed character is taken: the text is shorter than the
// limit or part of it is highlighted (the character replaces that part).
// A refused character beeps.
bool AcceptsTypedCharacter(std::size_t textLength, std::size_t highlightedLength);

// The box's text after an edit that may have made it longer than the limit
// (a paste): its first sixteen characters, and whether it was cut (a beep).
struct LimitedText {
    std::string text;
    bool cut = false;
};
LimitedText LimitExtensionText(std::string_view text);

}  // namespace quillow::frontend
