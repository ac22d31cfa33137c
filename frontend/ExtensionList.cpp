/*
 * Keeps the extension box's items in memory and converts them to and from the text an
 * ExtensionStore holds. Load has to run before Store, because it both brings in the stored items
 * and notes whether the stored text was unreadable, in which case Store leaves it alone. LeaveBox
 * can lengthen the list between the two. Indexes given out count the items first and then the
 * fixed entry, and the typing limits count decoded characters, not bytes.
 */
#include "frontend/ExtensionList.h"

#include "platform/NameFolding.h"
#include "platform/Utf8.h"

namespace quillow::frontend {

namespace {

std::string WithValueName(std::string_view before) {
    std::string text(before);
    text += kExtensionsValueName;
    text += '\'';
    return text;
}

// Length of the character at text[i]; a byte outside valid UTF-8 is one.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const platform::Utf8Char one = platform::DecodeUtf8At(text, i);
    return one.valid ? one.length : 1;
}

}  // namespace

std::vector<std::string> LayoutExtensions() {
    return {"mp3", "wma", "wav", "flac", "ogg", "opus", "m4a"};
}

std::vector<std::string_view> AudioFileExtensions() {
    return {"mp3", "mp2", "flac", "ogg", "oga", "opus", "spx", "m4a", "m4b",
            "wma", "wav", "aiff", "aif", "aifc", "ape", "wv",  "mpc"};
}

bool IsAllAudioEntry(std::string_view boxText) {
    return platform::SameNameIgnoringCase(boxText, kAllAudioEntry);
}

// Only the fixed entry selects by content; other text, even empty or with spaces in it, goes to
// ByExtension unchanged.
FileSelection RunSelection(const std::string& boxText) {
    return IsAllAudioEntry(boxText) ? FileSelection::AudioFiles()
                                    : FileSelection::ByExtension(boxText);
}

std::vector<std::string> ParseExtensionText(std::string_view text) {
    if (const auto zero = text.find('\0'); zero != std::string_view::npos) {
        text = text.substr(0, zero);
    }
    std::vector<std::string> items;
    // `start` is the first byte of the line being read. "a\r\n\r\nb" gives "a", an empty item and
    // "b": the CR ends the line and the LF after it is skipped, or each CR LF would add an empty
    // item of its own.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        items.emplace_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        items.emplace_back(text.substr(start));
    }
    return items;
}

std::string FormatExtensionText(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += item;
        text += "\r\n";
    }
    return text;
}

std::string InvalidDataTypeMessage() { return WithValueName("Invalid data type for '"); }

std::string FailedToGetDataMessage() { return WithValueName("Failed to get data for '"); }

std::string FailedToSetDataMessage() { return WithValueName("Failed to set data for '"); }

// ---------------------------------------------------------------- the list

ExtensionList::ExtensionList() : items_(LayoutExtensions()) {}

std::optional<std::string> ExtensionList::Load(ExtensionStore& store) {
    const StoredValue stored = store.Read();
    switch (stored.status) {
        case StoredValue::Status::Missing:
            return std::nullopt;
        case StoredValue::Status::InvalidType:
            return InvalidDataTypeMessage();
        case StoredValue::Status::Unreadable:
            // Nothing sets this back, so Store writes nothing for the rest of the object's life.
            // After InvalidType the flag is not set, and Store writes its text over that value.
            keepStored_ = true;
            return FailedToGetDataMessage();
        case StoredValue::Status::Text:
            break;
    }
    std::vector<std::string> items = ParseExtensionText(stored.text);
    // The fixed entry is no item: one stored by hand is not kept.
    std::erase_if(items, [](const std::string& item) { return IsAllAudioEntry(item); });
    // Also reached when the fixed entry was the only line stored. items_ has not been touched yet,
    // so the items from before the call stay.
    if (items.empty()) {
        return std::nullopt;
    }
    items_ = std::move(items);
    // Has to follow the assignment, as FindItem searches items_. Stored "MP3" and "ape" become
    // "MP3", "ape", "wma", "wav", "flac", "ogg", "opus", "m4a".
    for (const std::string& item : LayoutExtensions()) {
        if (!FindItem(item)) {
            items_.push_back(item);
        }
    }
    return std::nullopt;
}

std::vector<std::string> ExtensionList::Entries() const {
    std::vector<std::string> entries = items_;
    entries.emplace_back(kAllAudioEntry);
    return entries;
}

std::optional<std::string> ExtensionList::Store(ExtensionStore& store) const {
    if (keepStored_) {
        return std::nullopt;
    }
    // NotOpened gives no message; only Failed does.
    if (store.Write(FormatExtensionText(items_)) == StoreWrite::Failed) {
        return FailedToSetDataMessage();
    }
    return std::nullopt;
}

ExtensionList::Leave ExtensionList::LeaveBox(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    if (const auto found = FindItem(text)) {
        return {Leave::Action::Select, *found};
    }
    if (IsAllAudioEntry(text)) {
        return {Leave::Action::Select, items_.size()};
    }
    // With just the seven layout items, "ape" lands at index 7 and the fixed entry moves from 7 to
    // 8, so a list taken from Entries earlier is out of date.
    items_.push_back(text);
    return {Leave::Action::Append, items_.size() - 1};
}

std::optional<std::size_t> ExtensionList::FindItem(std::string_view text) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (platform::SameNameIgnoringCase(items_[i], text)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> ExtensionList::CompletionItem(std::string_view typed) const {
    if (typed.empty()) {
        return std::nullopt;
    }
    // Both sides are folded so that a prefix matches in either case: "O" finds "ogg" at 4 in the
    // layout list, before "opus" at 5.
    const std::u32string folded = platform::FoldedUnits(typed);
    const std::vector<std::string> entries = Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (platform::FoldedUnits(entries[i]).starts_with(folded)) {
            return i;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- typing

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(text, i)) {
        ++count;
    }
    return count;
}

bool AcceptsTypedCharacter(std::size_t textLength, std::size_t highlightedLength) {
    return textLength < kExtensionMaxLength || highlightedLength > 0;
}

LimitedText LimitExtensionText(std::string_view text) {
    std::size_t end = 0;
    // `count` runs over characters and `end` over bytes: seventeen two-byte letters stop at byte
    // 32 of 34 and are reported as cut, with no letter split.
    for (std::size_t count = 0; end < text.size() && count < kExtensionMaxLength; ++count) {
        end += SequenceLength(text, end);
    }
    return {std::string(text.substr(0, end)), end < text.size()};
}

}  // namespace quillow::frontend
