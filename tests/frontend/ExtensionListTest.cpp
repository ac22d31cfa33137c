/*
 * Checks the extension list behind an editable box, from its stored text to what typing does to
 * it. `Load` merges a stored text with the layout's items, `LeaveBox` may add to them and `Store`
 * writes them back as one text. The tests go through a MemoryExtensionStore, whose `value` is what
 * `Load` gets and whose `written` collects what `Store` hands over. The entry «все аудиофайлы»
 * stands after the items in `Entries()`, so its index equals `Items().size()` and moves as items
 * are added.
 */
#include "frontend/ExtensionList.h"

#include <gtest/gtest.h>

#include "support/MemoryExtensionStore.h"

namespace quillow::frontend {
namespace {

using Items = std::vector<std::string>;
using test::MemoryExtensionStore;

TEST(ExtensionTextTest, ParsesEveryLineEndAndFormatsWithCrLf) {
    struct Case {
        std::string text;
        Items items;
    };
    // A line end closes an item, and "\r\n" counts as one: "\n\n" is two empty items, while
    // "ogg\r\n" has no empty item after it. Text after the last line end is still an item. The
    // zero byte case needs its explicit length, since a string built from the bare literal would
    // stop at "ogg" and test nothing.
    const Case cases[] = {
        {"mp3\r\nwma\r\nwav\r\n", {"mp3", "wma", "wav"}},
        {"ogg\r\n", {"ogg"}},
        {"mp3\r\n\r\nwav", {"mp3", "", "wav"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
        {"\n\n", {"", ""}},
        {"", {}},
        {std::string("mp3\r\nogg\0wma\r\n", 13), {"mp3", "ogg"}},  // ends at its zero byte
        {"flac\r\nMP3\r\nmp3", {"flac", "MP3", "mp3"}},            // no item refused
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseExtensionText(c.text), c.items) << testing::PrintToString(c.text);
    }
    EXPECT_EQ(FormatExtensionText({"mp3", "wma", "wav"}), "mp3\r\nwma\r\nwav\r\n");
    // Each item gets its own line end, the last one too, so an empty item is a bare "\r\n" and
    // parsing the result gives the same items back.
    EXPECT_EQ(FormatExtensionText({"", "ogg"}), "\r\nogg\r\n");
    EXPECT_EQ(FormatExtensionText({}), "");
}

// The order matters to the tests below: "wav" at index 2 and the first appended item at index 7
// both follow from these seven.
const Items kLayout = {"mp3", "wma", "wav", "flac", "ogg", "opus", "m4a"};

// A stored list replaces the layout's, which adds only the items it lacks
// (letter case ignored) after the stored ones: a list an older version
// stored comes back as it was, and offers the newer items too.
TEST(ExtensionListTest, LoadReplacesTheLayoutItemsOnlyWithAStoredText) {
    struct Case {
        StoredValue stored;
        Items items;
        std::optional<std::string> message;
    };
    using S = StoredValue::Status;
    // In the "MP3, empty, aac, Flac, mp3" case the stored items stay as they are, the empty one
    // and the repeat included. The layout's mp3 and flac are then already there, so only wma, wav,
    // ogg, opus and m4a follow. An empty stored text counts as no list, and both failures keep the
    // layout items and return a message.
    const Case cases[] = {
        {{S::Missing, ""}, kLayout, std::nullopt},
        {{S::Text, ""}, kLayout, std::nullopt},
        {{S::Text, "mp3\r\nwma\r\nwav\r\n"}, kLayout, std::nullopt},
        {{S::Text, "ogg\r\n"}, {"ogg", "mp3", "wma", "wav", "flac", "opus", "m4a"}, std::nullopt},
        {{S::Text, "MP3\r\n\r\naac\r\nFlac\r\nmp3\r\n"},
         {"MP3", "", "aac", "Flac", "mp3", "wma", "wav", "ogg", "opus", "m4a"},
         std::nullopt},
        {{S::Text, "все аудиофайлы\r\n"}, kLayout, std::nullopt},  // the fixed entry is no item
        {{S::InvalidType, ""}, kLayout, "Invalid data type for 'Extensions'"},
        {{S::Unreadable, ""}, kLayout, "Failed to get data for 'Extensions'"},
    };
    for (const Case& c : cases) {
        MemoryExtensionStore store;
        store.value = c.stored;
        ExtensionList list;
        EXPECT_EQ(list.Load(store), c.message) << c.stored.text;
        EXPECT_EQ(list.Items(), c.items) << c.stored.text;
    }
}

TEST(ExtensionListTest, StoreWritesEveryItemAndReportsAFailedWrite) {
    MemoryExtensionStore store;
    ExtensionList list;
    ASSERT_EQ(list.Load(store), std::nullopt);
    EXPECT_EQ(list.Store(store), std::nullopt);
    // One element: the whole list goes out as a single text in a single write.
    EXPECT_EQ(store.written, Items{"mp3\r\nwma\r\nwav\r\nflac\r\nogg\r\nopus\r\nm4a\r\n"});

    store.writeResult = StoreWrite::NotOpened;  // quietly nothing
    EXPECT_EQ(list.Store(store), std::nullopt);
    store.writeResult = StoreWrite::Failed;
    EXPECT_EQ(list.Store(store), "Failed to set data for 'Extensions'");
}

TEST(ExtensionListTest, AValueThatCouldNotBeReadIsNeverReplacedAtClose) {
    MemoryExtensionStore store;
    store.value = {StoredValue::Status::Unreadable, ""};
    ExtensionList list;
    ASSERT_TRUE(list.Load(store).has_value());
    list.LeaveBox("ogg");
    // The failed load left the layout items in the list, so there would be text to write. `Store`
    // writes none of it and returns no message either.
    EXPECT_EQ(list.Store(store), std::nullopt);
    EXPECT_TRUE(store.written.empty());
}

TEST(ExtensionListTest, LeavingTheBoxSelectsAnItemIgnoringCaseOrAppendsTheText) {
    using A = ExtensionList::Leave::Action;
    // No `Load` here: a new list already holds the layout items.
    ExtensionList list;
    EXPECT_EQ(list.LeaveBox("").action, A::Nothing);
    const auto wav = list.LeaveBox("WAV");
    EXPECT_EQ(wav.action, A::Select);
    EXPECT_EQ(wav.index, 2u);
    // The trailing space is kept and compared, so "Ogg " is not the layout's "ogg" and is
    // appended.
    const auto ogg = list.LeaveBox("Ogg ");
    EXPECT_EQ(ogg.action, A::Append);
    EXPECT_EQ(ogg.index, 7u);
    EXPECT_EQ(list.Items().back(), "Ogg ");
    EXPECT_EQ(list.LeaveBox("OGG ").action, A::Select);  // never two that differ in case
    EXPECT_EQ(list.LeaveBox("ОГГ").action, A::Append);
    EXPECT_EQ(list.LeaveBox("огг").action, A::Select);  // Cyrillic case too
    // The fixed entry below the items is selected, never added or stored.
    const auto all = list.LeaveBox("Все аудиофайлы");
    // By now two texts were appended to the seven items, so the index is 9.
    EXPECT_EQ(all.action, A::Select);
    EXPECT_EQ(all.index, list.Items().size());
    EXPECT_EQ(list.Entries().back(), "все аудиофайлы");
    EXPECT_EQ(list.Entries().size(), list.Items().size() + 1);
    MemoryExtensionStore store;
    list.Store(store);
    EXPECT_EQ(store.written.back().find("аудио"), std::string::npos);
}

TEST(ExtensionListTest, TheFixedEntryTakesEveryAudioFileAndIsNoMask) {
    EXPECT_TRUE(RunSelection("все аудиофайлы").audio);
    EXPECT_TRUE(RunSelection("ВСЕ АУДИОФАЙЛЫ").audio);
    const FileSelection flac = RunSelection("flac");
    EXPECT_FALSE(flac.audio);
    EXPECT_EQ(flac.extension, "flac");
    // The whole text has to match the fixed entry; its first word is taken as an extension.
    EXPECT_FALSE(RunSelection("все").audio);
}

TEST(ExtensionListTest, CompletionTakesTheFirstItemInListOrder) {
    MemoryExtensionStore store;
    store.value = {StoredValue::Status::Text, "mp3\r\nwma\r\nwav\r\nflac\r\n"};
    ExtensionList list;
    list.Load(store);
    // "w" fits both wma and wav, and the earlier one wins; "WA" rules out wma. An empty text would
    // fit every item, so it completes to nothing.
    EXPECT_EQ(list.CompletionItem("w"), 1u);
    EXPECT_EQ(list.CompletionItem("WA"), 2u);
    EXPECT_EQ(list.CompletionItem("f"), 3u);
    EXPECT_EQ(list.CompletionItem("o"), 4u);                    // appended after the stored items
    EXPECT_EQ(list.CompletionItem("вс"), list.Items().size());  // the fixed entry
    EXPECT_EQ(list.CompletionItem("x"), std::nullopt);
    EXPECT_EQ(list.CompletionItem(""), std::nullopt);
}

TEST(ExtensionTypingTest, SixteenCharactersTypedOrPasted) {
    // The arguments are the characters present and how many of them are highlighted. With 16
    // present and 2 highlighted, 14 remain and there is room for one more.
    EXPECT_TRUE(AcceptsTypedCharacter(15, 0));
    EXPECT_FALSE(AcceptsTypedCharacter(16, 0));
    EXPECT_TRUE(AcceptsTypedCharacter(16, 2));  // replaces the highlighted part

    struct Case {
        std::string text;
        std::string limited;
        bool cut;
    };
    // The Cyrillic case has 18 characters in 30 bytes; its first 16 characters take 27 bytes, so a
    // cut at 16 bytes would lose valid text. In the stray byte case 15 letters and 0xff make 16,
    // and 0xfe is dropped.
    const Case cases[] = {
        {"flac", "flac", false},
        {"abcdefghijklmnop", "abcdefghijklmnop", false},
        {"abcdefghijklmnopq", "abcdefghijklmnop", true},
        {"мп3мп3мп3мп3мп3мп3", "мп3мп3мп3мп3мп3м", true},  // characters, not bytes
        {std::string(15, 'a') + "\xff\xfe", std::string(15, 'a') + "\xff",
         true},  // a stray byte is one
        {"", "", false},
    };
    for (const Case& c : cases) {
        const LimitedText limited = LimitExtensionText(c.text);
        EXPECT_EQ(limited.text, c.limited) << c.text;
        EXPECT_EQ(limited.cut, c.cut) << c.text;
    }
    EXPECT_EQ(CharacterCount("мп3"), 3u);
}

}  // namespace
}  // namespace quillow::frontend
